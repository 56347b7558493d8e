#include "platform/transaction.h"

namespace sql {

Transaction::Transaction(Connection& connection, Kind kind) : cn_(connection) {
    if (cn_.inTransaction()) {
        joined_ = true;
        return;
    }
    cn_.beginTrans(kind == Kind::Immediate);
}

Transaction::~Transaction() {
    rollback();
}

void Transaction::commit() {
    if (joined_ || done_) return;
    cn_.commitTrans();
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
