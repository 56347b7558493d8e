#pragma once

#include "platform/database/database.h"

// A transaction for the length of a scope: rolled back when the scope is left
// without commit(), so a failure half-way through leaves nothing behind.
// When the connection is already inside a transaction the guard joins it: its
// commit() and its end do nothing, and the caller's transaction decides.
namespace sql {

class Transaction {
public:
    enum class Kind {
        Deferred,
        // SQLite takes its write lock at the start instead of at the first write,
        // so that what is read inside the transaction cannot change before it is
        // written back (other servers get the same from SELECT … FOR UPDATE).
        // SQLite's wait for a busy file favours newcomers, so a workstation
        // whose wait ran out tries again, up to the connection's lock wait in all.
        Immediate,
    };

    explicit Transaction(Connection& connection, Kind kind = Kind::Deferred);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Throws Failure when the server refuses; the destructor then rolls back.
    void commit();
    // Ends it now instead of at the end of the scope (never throws).
    void rollback() noexcept;

    // True when the guard joined the caller's transaction instead of opening one.
    bool joined() const { return joined_; }

private:
    Connection& cn_;
    bool joined_ = false;
    bool done_ = false;
};

} // namespace sql
