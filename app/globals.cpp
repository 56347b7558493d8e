/*
 * Defines the shared settings, connections and message-catalogue objects, plus a per-thread
 * connection override: threadCnn answers the override when one is set and gCnn otherwise, and
 * ThreadConnection sets and restores it.
 */
#include "app/globals.h"

#include <utility>

QString gvIniFile, gvLogFile, gvErrFile;
QString gvCustName, gvCorpName, gvCalendar, gvDateSep, gvLogoFile, gvAmtFmt;
QString gvUserID, gvWorkStation, gvGrpID, gvMenuCntStr, gvDeptList;
QString gvPrompt;
thread_local QString gvSQL;
std::shared_ptr<sql::Connection> gCnn;
QString gvCntStr, gvDBPwd, gvDBType, gvNowFunc, gvLikeChar, gvDateQuote, gvIdentitySQL;
std::optional<sql::Dialect> gDialect;
std::shared_ptr<sql::Connection> gMsgCnn;
std::shared_ptr<sql::Command> gMsgCmd;
std::shared_ptr<sql::Recordset> gMsgRs;

namespace {
thread_local std::shared_ptr<sql::Connection> tOwnCnn;
}

const std::shared_ptr<sql::Connection>& threadCnn() {
    return tOwnCnn ? tOwnCnn : gCnn;
}

// std::exchange installs the new connection and keeps the one it replaced, so nested
// ThreadConnections on one thread restore each other in reverse order as they go.
ThreadConnection::ThreadConnection(std::shared_ptr<sql::Connection> connection)
    : previous_(std::exchange(tOwnCnn, std::move(connection))) {}

ThreadConnection::~ThreadConnection() {
    tOwnCnn = std::move(previous_);
}

void resetGlobals() {
    for (QString* s : {&gvIniFile,    &gvLogFile,  &gvErrFile,  &gvCustName,  &gvCorpName,    &gvCalendar,
                       &gvDateSep,    &gvLogoFile, &gvAmtFmt,   &gvUserID,    &gvWorkStation, &gvGrpID,
                       &gvMenuCntStr, &gvDeptList, &gvPrompt,   &gvSQL,       &gvCntStr,      &gvDBPwd,
                       &gvDBType,     &gvNowFunc,  &gvLikeChar, &gvDateQuote, &gvIdentitySQL})
        s->clear();
    gDialect.reset();
    // Result set first, then its command, then the connection they use.
    gMsgRs.reset();
    gMsgCmd.reset();
    gMsgCnn.reset();
    gCnn.reset();
}
