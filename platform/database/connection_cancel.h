#pragma once

// What a connection's cancel reaches from other threads, kept out of the
// public header: only the access layer's own code sees the lock.

#include "platform/core/thread_safety.h"
#include "platform/database/database.h"

#include <atomic>
#include <functional>

namespace sql {

struct Connection::Cancel {
    threadsafe::Mutex lock;
    // what cancel() calls, made on the connection's own thread when it opens
    std::function<void()> interrupt MTL_GUARDED_BY(lock);
    // what cancel() calls while a statement runs that only its own handle can stop (ODBC)
    std::function<void()> statementInterrupt MTL_GUARDED_BY(lock);
    std::atomic<bool> cancelled{false};
};

} // namespace sql
