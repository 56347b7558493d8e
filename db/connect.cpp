/*
 * Opens the shared connection gCnn, offers other ways to open a connection, and sets the dialect
 * globals that statements are built with. InitGCNT, SetINIGCNT and InitINIgCNT each fill gvCntStr
 * and open gCnn through ConnectADO, then call shareConnection. shareConnection turns on reopening
 * and runs SetDBType, which sets gvNowFunc and the other dialect globals once the connection is
 * open. Failures of opening and querying are recorded through masked, and the connection texts
 * shown to the user pass through sql::maskPasswords. executeRead is the read path that survives a
 * lost gCnn by running its statement a second time.
 */
#include "db/connect.h"

#include "app/globals.h"
#include "app/logs.h"
#include "app/settings.h"
#include "app/shutdown.h"
#include "app/signon.h"
#include "platform/core/dialogs.h"
#include "platform/core/failure.h"
#include "platform/core/program.h"
#include "platform/database/database.h"

#include <QCoreApplication>

#include <cstdlib>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Position 2 or later: the text must not start with it.
bool containsAfterFirst(const QString& text, const QString& part) {
    // The search starts at index 1, so a match at the very start is not found. "SQLOLEDB;..."
    // gives false, while "Provider=SQLOLEDB;..." gives true.
    return text.indexOf(part, 1, Qt::CaseInsensitive) >= 1;
}

// The check is case-insensitive. It also matches Jet's "Database Password=", so a string carrying
// either key counts as having a password.
bool hasPassword(const QString& cntStr) {
    return cntStr.contains(QLatin1String("Password="), Qt::CaseInsensitive);
}

// Always returns true: a failure arrives as an exception from open. The caller's pointer is
// replaced before open, so after a failure it holds the new, unopened connection.
bool openNew(const QString& connectionString, std::shared_ptr<sql::Connection>& connection,
             int connectTimeout) {
    connection = std::make_shared<sql::Connection>();
    connection->setConnectionTimeout(connectTimeout);
    connection->setCommandTimeout(0);
    connection->open(connectionString);
    return true;
}

// The failure as it may be recorded: no password in the clear.
Failure masked(const Failure& f) {
    return Failure(f.number(), sql::maskPasswords(f.description()), f.source());
}

// gCnn just opened: it serves the whole run, so a server restart must not end
// its use (it reopens with gvCntStr on the next statement); then the dialect.
void shareConnection() {
    gCnn->setReopenWhenBroken(true);
    SetDBType();
}

bool askPasswordAndConnect(bool onlyForSqlServer) {
    gvCntStr = ReadIni(gvIniFile, QStringLiteral("PARAM"), QStringLiteral("GCNT"));
    // A string that already has a password is used as it is. Otherwise InitINIgCNT asks only when
    // "SQLOLE" appears after the first character, and SetINIGCNT always asks.
    const bool ask = !hasPassword(gvCntStr) &&
                     (!onlyForSqlServer || containsAfterFirst(gvCntStr, QStringLiteral("SQLOLE")));
    if (ask) {
        const auto answer = dlg::InputBox(sql::maskPasswords(gvCntStr), QStringLiteral("資料庫連線密碼"),
                                          QStringLiteral("xxxx"), true);
        // A cancelled prompt gives an empty password, which is still appended.
        gvDBPwd = answer.value_or(QString());
        // quoted like every stored value, so that ";" and the like stay in the password
        gvCntStr += QStringLiteral(";Password=") + sql::quoteConnectionValue(gvDBPwd) + QLatin1Char(';');
    }
    if (!ConnectADO(gvCntStr, gCnn)) return false;
    shareConnection();
    return true;
}

} // namespace

QString addDBPwd(const QString& connectionString, const QString& password) {
    if (hasPassword(connectionString)) return connectionString;
    // quoted when it holds ";" or the like, so that it reads back as stored
    const QString value = sql::quoteConnectionValue(password);
    // For example, "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb" with password "pw" gets
    // ";Jet OLEDB:Database Password=pw;" added. Any other provider gets ";Password=pw;".
    if (containsAfterFirst(connectionString, QStringLiteral(".Jet.")))
        return connectionString + QStringLiteral(";Jet OLEDB:Database Password=") + value + QLatin1Char(';');
    return connectionString + QStringLiteral(";Password=") + value + QLatin1Char(';');
}

QString dialectKey(const QString& providerName, const QString& connectionString) {
    return sql::Dialect::keyOf(providerName, connectionString);
}

QString sqlConcat(const QStringList& parts) {
    // the dialect SetDBType chose; before that the shared connection's own,
    // and without one SQL Server's, for which the suite's statements are written
    if (gDialect) return gDialect->concat(parts);
    if (gCnn && gCnn->isOpen()) return gCnn->dialect().concat(parts);
    return sql::Dialect::ofDbType({}).concat(parts);
}

bool InitGCNT(const QString& appKey) {
    try {
        // On the ChkDevHost branch the string comes from the settings file, and its own password
        // is used. Otherwise both the string and the password come from the settings store.
        if (ChkDevHost()) {
            gvCntStr = ReadIni(gvIniFile, QStringLiteral("PARAM"), QStringLiteral("GCNT"));
            if (!ConnectADO(gvCntStr, gCnn)) {
                dlg::MsgBox(QStringLiteral("連線失敗!") + kCrLf + sql::maskPasswords(gvCntStr),
                            dlg::Icon::None);
                endProgram(1);
                return false;
            }
            shareConnection();
            return true;
        }
        const QString key = appKey.isEmpty() ? store::GetSetting(kAppSys, kSectionKv, kKeyApId) : appKey;
        gvCntStr = store::GetSetting(kAppOrb, kSectionCntStr, key);
        gvDBPwd = Encrypt(store::GetSetting(kAppOrb, kSectionDbPwd, key), scrambleKey());
        if (gvCntStr.isEmpty()) {
            gvPrompt = QStringLiteral("未設定連線字串!") + kCrLf +
                       QStringLiteral("請系統管理人員檢查主選單系統設定");
            dlg::MsgBox(gvPrompt, dlg::Icon::Error);
            endProgram(1);
            return false;
        }
        // addDBPwd leaves the string as it is when it already holds a password, so a stored
        // gvDBPwd is then not used.
        gvCntStr = addDBPwd(gvCntStr, gvDBPwd);
        if (!ConnectADO(gvCntStr, gCnn)) {
            gvPrompt = QStringLiteral("連線失敗!") + kCrLf + sql::maskPasswords(gvCntStr) + kCrLf;
            dlg::MsgBox(gvPrompt, dlg::Icon::Error);
            endProgram(1);
            return false;
        }
        shareConnection();
        return true;
    } catch (...) {
        // Masked, because the failure may quote gvCntStr with its password.
        WriteErr(QStringLiteral("basADODB_InitGCNT"), masked(Failure::current()));
        return false;
    }
}

void SetDBType(const std::shared_ptr<sql::Connection>& connection, const QString& key) {
    try {
        // With no connection given, gCnn is used.
        const std::shared_ptr<sql::Connection> cn = connection ? connection : gCnn;
        if (!cn || !cn->isOpen()) sql::throwNotOpen();
        const QString k = key.isEmpty() ? dialectKey(cn->provider(), cn->connectionString()) : key;
        gDialect = sql::Dialect::ofKey(k);
        // All five globals are copied from one forms record, so they always describe the same
        // dialect.
        const sql::SqlForms* d = &gDialect->forms();
        gvDBType = QLatin1String(d->dbType);
        gvNowFunc = QLatin1String(d->nowFunc);
        gvLikeChar = QLatin1String(d->likeChar);
        gvDateQuote = QLatin1String(d->dateQuote);
        gvIdentitySQL = QLatin1String(d->identitySQL);
    } catch (...) {
        WriteErr(QStringLiteral("basADODB_SetDBType"));
    }
}

bool ConnectADO(const QString& connectionString, std::shared_ptr<sql::Connection>& connection) {
    try {
        return openNew(connectionString, connection, 10);
    } catch (...) {
        WriteErrQuiet(QStringLiteral("ConnectADO"), masked(Failure::current()));
        return false;
    }
}

// Opened with an empty Jet database password and a 3-second connection time-out.
bool ConnectMDB(const QString& path, std::shared_ptr<sql::Connection>& connection) {
    try {
        return openNew(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path +
                           QStringLiteral(";Jet OLEDB:Database Password=;"),
                       connection, 3);
    } catch (...) {
        WriteErr(QStringLiteral("ConnectMDB"), masked(Failure::current()));
        return false;
    }
}

bool ConnectADB(const QString& connectionString) {
    try {
        // The new connection is opened on a local pointer and moved into gCnn only once open. A
        // failure therefore leaves gCnn as it was.
        std::shared_ptr<sql::Connection> fresh;
        openNew(connectionString, fresh, 7);
        gCnn = fresh;
        gCnn->setReopenWhenBroken(true);
        return true;
    } catch (...) {
        WriteErr(QStringLiteral("ConnectADB"), masked(Failure::current()));
        return false;
    }
}

bool ConnectSQL(const QString& server, const QString& database, const QString& userId,
                const QString& password, std::shared_ptr<sql::Connection>& connection) {
    try {
        connection = std::make_shared<sql::Connection>();
        connection->setConnectionTimeout(7);
        connection->setCommandTimeout(0);
        connection->setProvider(QStringLiteral("SQLOLEDB"));
        connection->setProperty(QStringLiteral("Data Source"), server);
        connection->setProperty(QStringLiteral("Initial Catalog"), database);
        connection->setProperty(QStringLiteral("User ID"), userId);
        connection->setProperty(QStringLiteral("Password"), password);
        // The busy pointer is shown only while open runs.
        dlg::BusyPointer busy;
        connection->open();
        return true;
    } catch (...) {
        // The pointer is set back before the failure is reported.
        dlg::setNormalPointer();
        WriteErrAsk(QStringLiteral("ConnectSQL") + server + QLatin1Char('-') + database,
                    masked(Failure::current()));
        return false;
    }
}

bool SetINIGCNT() {
    try {
        return askPasswordAndConnect(false);
    } catch (...) {
        WriteErrQuiet(QStringLiteral("basADODB_SetINIGCNT"), masked(Failure::current()));
        return false;
    }
}

bool InitINIgCNT() {
    try {
        return askPasswordAndConnect(true);
    } catch (...) {
        WriteErrQuiet(QStringLiteral("basADODB_InitINIgCNT"), masked(Failure::current()));
        return false;
    }
}

// A failed statement is run a second time only if all of three things hold: the connection is now
// broken, it reopens itself, and no transaction is open. Every other failure is rethrown as it
// was.
std::shared_ptr<sql::Recordset> executeRead(const QString& sqlText) {
    const std::shared_ptr<sql::Connection>& cn = threadCnn();
    if (!cn) sql::throwNotOpen();
    try {
        return cn->execute(sqlText);
    } catch (...) {
        // inside a transaction the loss is its owner's to report; a
        // connection that stays lost would only fail again
        if (!cn->isBroken() || !cn->reopensWhenBroken() || cn->inTransaction()) throw;
    }
    // The second attempt sits outside the try, so its failure reaches the caller.
    return cn->execute(sqlText);
}

QVariant GetDBServerDate() {
    try {
        if (!gCnn) sql::throwNotOpen();
        // The first seven letters of the provider, upper-cased, choose the query. "SQLOLEDB.1"
        // gives "SQLOLED". The "SQLITE" case needs a provider name of exactly those six letters in
        // any case.
        const QString key = gCnn->provider().left(7).toUpper();
        QString query;
        if (key == QLatin1String("SQLOLED"))
            query = QStringLiteral("Select getdate() as SysDate");
        else if (key == QLatin1String("MSDAORA"))
            query = QStringLiteral("Select SysDate From Dual");
        else if (key == QLatin1String("MICROSO"))
            query = QStringLiteral("Select Now() as SysDate");
        else if (key == QLatin1String("POSTGRE"))
            query = QStringLiteral("Select localtimestamp(0) as SysDate");
        else if (key == QLatin1String("SQLITE"))
            query = QStringLiteral("Select datetime('now','localtime') as SysDate");
        else if (key == QLatin1String("MSDASQL"))
            return program::Now();
        else
            return {};
        auto rs = gCnn->execute(query);
        if (rs->eof()) return {};
        QVariant v = rs->value(0);
        // A text result, such as SQLite's datetime(), is turned into a date when it parses in that
        // form. Otherwise the text is returned as it came.
        if (v.typeId() == QMetaType::QString) {
            const QDateTime dt = QDateTime::fromString(v.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            if (dt.isValid()) v = dt;
        }
        return v;
    } catch (...) {
        WriteErr(QStringLiteral("GetDBServerDate"), masked(Failure::current()));
        return {};
    }
}

void ShowADOErrors(const std::shared_ptr<sql::Connection>& connection) {
    try {
        if (!connection || connection->errors().isEmpty()) return;
        QString text;
        // One block per error, followed by the count.
        for (const sql::Error& e : connection->errors()) {
            text += QStringLiteral("錯誤代號: ") + QString::number(e.number) + kCrLf;
            text += QStringLiteral("   說明: ") + e.description + kCrLf;
            text += QStringLiteral("   來源: ") + e.source + kCrLf;
            text += QStringLiteral("   SQL State: ") + e.sqlState + kCrLf;
            text += QStringLiteral("   Native Error: ") + QString::number(e.nativeError) + kCrLf;
        }
        text += kCrLf + kCrLf + QStringLiteral("    ADO Error Count: ") +
                QString::number(connection->errors().size());
        dlg::MsgBox(sql::maskPasswords(text), dlg::Icon::Error);
    } catch (...) {
        // showing the errors must never raise one of its own over them
    }
}
