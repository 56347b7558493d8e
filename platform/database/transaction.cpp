/*
 * Implements the scope guard of transaction.h. A guard on a connection already in a transaction
 * only joins it. Otherwise a deferred begin runs once, while an immediate begin is retried while
 * the file is busy. Once commit() or rollback() has set done_, the destructor's rollback does
 * nothing.
 */
#include "platform/database/transaction.h"

#include "platform/core/failure.h"

#include <QDeadlineTimer>

namespace sql {
namespace {

bool fileBusy(const Connection& cn) {
    return !cn.errors().isEmpty() && cn.dialect().fileBusy(cn.errors().last().nativeError);
}

} // namespace

Transaction::Transaction(Connection& connection, Kind kind) : cn_(connection) {
    if (cn_.inTransaction()) {
        joined_ = true;
        return;
    }
    if (kind == Kind::Deferred) {
        cn_.beginTrans();
        return;
    }
    const QDeadlineTimer deadline(cn_.lockWaitLeftMs());
    for (;;) {
        try {
            cn_.beginTrans(true);
            return;
        } catch (const Failure&) {
            // Any failure other than a busy file is rethrown at once; a busy file is retried until
            // the deadline from lockWaitLeftMs() expires.
            if (!fileBusy(cn_)) throw;
            if (deadline.hasExpired()) cn_.raiseLockWait(cn_.errors().last());
        }
    }
}

Transaction::~Transaction() {
    rollback();
}

void Transaction::commit() {
    if (joined_ || done_) return;
    cn_.commitTrans();
    // Set only after commitTrans() returns, so a refused commit leaves the destructor to roll
    // back.
    done_ = true;
}

void Transaction::rollback() noexcept {
    if (joined_ || done_) return;
    done_ = true;
    if (!cn_.isOpen()) return;
    try {
        cn_.rollbackTrans();
    } catch (...) {
        // The connection is gone or the server ended the transaction itself:
        // either way nothing of it was kept.
    }
}

} // namespace sql
