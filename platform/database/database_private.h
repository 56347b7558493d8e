#pragma once

// What only the database access layer and its own tests reach: the Qt SQL
// name behind a connection and the way a failure enters its error list.
// Every other layer works through database.h alone.

#include "platform/database/database.h"

namespace sql {

struct ConnectionInternals {
    // The name the connection is registered under in Qt SQL; a connection
    // reopened after it broke gets a new one.
    static QString qtConnectionName(const Connection& c) { return c.name_; }
    // Adds the error to the connection's list and throws it, as a failing
    // driver call would (for helpers and tests that stand in for the driver).
    [[noreturn]] static void raise(Connection& c, const Error& error) { c.raise(error); }
};

} // namespace sql
