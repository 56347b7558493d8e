#pragma once

// The state every module of the program shares; everything starts empty and
// lives for the whole run. The application's thread (the windows') sets it up
// and writes it. A worker thread (a long query on a connection of its own)
// reads the settings and the dialect, which nothing changes while it runs, and
// builds its statements in a gvSQL of its own (thread_local): the suite's code
// writes gvSQL before every statement, on whichever thread it runs. What else
// a worker must leave alone is in CONTRIBUTING.md, "Globals and threads".
//
// A new global that holds a database object (connection, command, result set,
// or anything keeping one alive) must be released in resetGlobals, in the
// order of use: results and commands before the connection they run on. That
// is step 2 of the program's end (app/shutdown.h); a database object left to
// static destruction would go after Qt SQL and fail there.

#include "platform/database/database_dialect.h"

#include <QString>

#include <memory>
#include <optional>

namespace sql {
class Connection;
class Command;
class Recordset;
} // namespace sql

// Settings file and logs
extern QString gvIniFile, gvLogFile, gvErrFile;
extern QString gvCustName, gvCorpName, gvCalendar, gvDateSep, gvLogoFile, gvAmtFmt;

// Identity and menu sign-on
extern QString gvUserID, gvWorkStation, gvGrpID, gvMenuCntStr, gvDeptList;

// Scratch texts: the message about to be shown (the application's thread
// alone), the statement being built (each thread its own)
extern QString gvPrompt;
extern thread_local QString gvSQL;

// Shared connection and SQL dialect
extern std::shared_ptr<sql::Connection> gCnn;
// The connection this thread's statements run on: gCnn, unless the thread
// runs a long query on a connection of its own (ThreadConnection), so that the
// window's thread keeps gCnn to itself.
const std::shared_ptr<sql::Connection>& threadCnn();
// Puts a connection in place of gCnn for the statements of the thread that
// makes it, until it goes.
class ThreadConnection {
public:
    explicit ThreadConnection(std::shared_ptr<sql::Connection> connection);
    ~ThreadConnection();
    ThreadConnection(const ThreadConnection&) = delete;
    ThreadConnection& operator=(const ThreadConnection&) = delete;

private:
    std::shared_ptr<sql::Connection> previous_;
};
extern QString gvCntStr, gvDBPwd, gvDBType, gvNowFunc, gvLikeChar, gvDateQuote, gvIdentitySQL;
// The SQL forms SetDBType chose for the statements; empty before it ran.
// gvDBType, gvNowFunc, gvLikeChar, gvDateQuote and gvIdentitySQL are its
// texts, kept for the suite's other programs: a branch on which database this
// is asks gDialect, never those texts.
extern std::optional<sql::Dialect> gDialect;

// Message catalogue
extern std::shared_ptr<sql::Connection> gMsgCnn;
extern std::shared_ptr<sql::Command> gMsgCmd;
extern std::shared_ptr<sql::Recordset> gMsgRs;

// Back to the state before start-up; for tests and tools that start over.
// Of gvSQL it empties the calling thread's.
void resetGlobals();
