/*
 * Tests connecting the suite. It covers dialectKey and SetDBType setting the dialect globals, and
 * InitGCNT reading the stored string and the scrambled password. It also covers SetINIGCNT and
 * InitINIgCNT reading the settings file and asking for a password, the ConnectADO, ConnectADB,
 * ConnectMDB and ConnectSQL helpers with their quiet or boxed failures, ShowADOErrors, and
 * reopening a shared connection whose backend ended. ConnectTest runs on each suite database and
 * records program ends in endCodes instead of exiting. ServerConnectTest runs on PostgreSQL with
 * login roles of its own. Passwords must never reach a box or the error log.
 */
#include "db/connect.h"

#include "app/settings.h"
#include "app/shutdown.h"
#include "app/signon.h"
#include "db/literals.h"
#include "platform/database/database_private.h"
#include "testing/db/suite_fixture.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <gtest/gtest.h>

using testing_support::SuiteDbTest;

namespace {

// A key is the provider's first seven characters in upper case, unless the connection string names
// postgresql further in, as the SQLOLEDB case with a postgresql host shows. The ODBC provider
// counts as PG_SQL.
TEST(Dialect, KeysAndGlobalsForEachProvider) {
    struct Case {
        const char* provider;
        const char* cntStr;
        const char* key;
        const char* dbType;
        const char* nowFunc;
        const char* dateQuote;
        const char* identity;
    } cases[] = {
        {"SQLOLEDB.1", "Provider=SQLOLEDB;Data Source=s", "SQLOLED", "MS_SQL", "getDate()", "'",
         " SELECT @@IDENTITY AS 'NewRNo' "},
        {"MSDAORA.1", "Provider=MSDAORA;Data Source=t", "MSDAORA", "ORACLE", "SYSDATE", "TO_DATE",
         " SELECT @@IDENTITY AS 'NewRNo' "},
        {"MSDASQL.1", "DSN=x", "MSDASQL", "PG_SQL", "now()", "'", " SELECT lastval() AS NewRNo "},
        {"Microsoft.Jet.OLEDB.4.0", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb", "MICROSO", "ACCESS",
         "now()", "#", " SELECT @@IDENTITY AS 'NewRNo' "},
        {"SQLOLEDB.1", "Provider=SQLOLEDB;Data Source=postgresql-host", "POSTGRE", "PG_SQL", "now()", "'",
         " SELECT lastval() AS NewRNo "},
        {"PostgreSQL", "Provider=PostgreSQL;Data Source=h", "POSTGRE", "PG_SQL", "now()", "'",
         " SELECT lastval() AS NewRNo "},
        {"SQLite", "Provider=SQLite;Data Source=/x.db", "SQLITE", "SQLITE",
         "strftime('%Y/%m/%d %H:%M:%S','now','localtime')", "'", " SELECT last_insert_rowid() AS NewRNo "},
        {"SQLNCLI11", "Provider=SQLNCLI11;Data Source=s", "SQLNCLI", "SQL_DB", "getDate()", "'",
         " SELECT @@IDENTITY AS 'NewRNo' "},
        // only position 2 or later counts
        {"Other", "PostgreSQL", "OTHER", "SQL_DB", "getDate()", "'", " SELECT @@IDENTITY AS 'NewRNo' "},
    };
    // SetDBType needs a connection, so a throwaway SQLite file provides one; the same connection
    // serves every case.
    QTemporaryDir dir;
    auto cn = std::make_shared<sql::Connection>();
    cn->openCreating("Provider=SQLite;Data Source=" + dir.filePath("d.db"));
    for (const auto& c : cases) {
        const QString key = dialectKey(c.provider, c.cntStr);
        EXPECT_EQ(key, c.key) << c.provider;
        SetDBType(cn, key);
        EXPECT_EQ(gvDBType, c.dbType) << c.provider;
        EXPECT_EQ(gvNowFunc, c.nowFunc) << c.provider;
        EXPECT_EQ(gvLikeChar, "%") << c.provider;
        EXPECT_EQ(gvDateQuote, c.dateQuote) << c.provider;
        EXPECT_EQ(gvIdentitySQL, c.identity) << c.provider;
        // the texts are copies of the dialect the statements ask
        ASSERT_TRUE(gDialect.has_value()) << c.provider;
        EXPECT_EQ(QLatin1String(gDialect->forms().dbType), c.dbType) << c.provider;
    }
}

// Without a connection, SetDBType reports under its label and leaves the globals as they were.
TEST(Dialect, SetDBTypeWithoutConnectionReportsAndKeepsGlobals) {
    testing_support::TempInstall install;
    testing_support::RecordingDialogs boxes;
    resetGlobals();
    gvErrFile = install.log() + "/MTL630.ERR";
    gvDBType = "MS_SQL";
    SetDBType();
    EXPECT_EQ(gvDBType, "MS_SQL");
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.lastText().contains("(basADODB_SetDBType)"));
}

class ConnectTest : public SuiteDbTest {
protected:
    void SetUp() override {
        SuiteDbTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return; // no database to work on
        // Ending the program would stop the test run, so the code passed to the end handler is
        // recorded instead.
        setEndProgramHandler([this](int code) { endCodes.append(code); });
    }
    void TearDown() override {
        setEndProgramHandler({});
        SuiteDbTest::TearDown();
    }
    // Stores the connection string and the scrambled password as the menu program does.
    void storeConnection(const QString& key, const QString& cs, const QString& password) {
        store::SaveSetting(kAppSys, kSectionKv, kKeyApId, key);
        store::SaveSetting(kAppOrb, kSectionCntStr, key, cs);
        store::SaveSetting(kAppOrb, kSectionDbPwd, key, Encrypt(password, scrambleKey()));
    }
    void writeGcnt(const QString& cs) { WriteIni(gvIniFile, "PARAM", "GCNT", cs); }
    QList<int> endCodes;
};

// The now function must work both in a SELECT and in an INSERT. After two inserts, the identity
// statement must give the newest RNo, which equals MAX(RNo).
TEST_P(ConnectTest, ActiveConnectionSetsTheDialectThatTheServerUnderstands) {
    auto rs = gCnn->execute("SELECT " + gvNowFunc + " AS Now1");
    EXPECT_FALSE(rs->text("Now1").isEmpty());
    long n = 0;
    gCnn->execute("INSERT INTO xxPARAM (ParamID, ParamValue, FileDate) VALUES ('A', 'x', " + gvNowFunc + ")",
                  &n);
    gCnn->execute("INSERT INTO xxPARAM (ParamID, ParamValue, FileDate) VALUES ('B', 'y', " + gvNowFunc + ")",
                  &n);
    auto id = gCnn->execute(gvIdentitySQL);
    auto max = gCnn->execute("SELECT MAX(RNo) AS M FROM xxPARAM");
    EXPECT_EQ(id->text("NewRNo"), max->text("M"));
    EXPECT_EQ(gCnn->execute("SELECT COUNT(*) AS N FROM xxPARAM WHERE ParamID LIKE 'A" + gvLikeChar + "'")
                  ->text("N"),
              "1");
}

TEST_P(ConnectTest, InitGCNTAddsStoredPasswordAndOpens) {
    // On SQLite the password holds ";", so the appended value has to be quoted; PostgreSQL needs
    // the real password to log in.
    const QString password = isPostgres() ? pgPassword() : QString("pw;x");
    storeConnection("MTL", withoutPassword(cntStr), password);
    gCnn.reset();
    gvDBType.clear();
    EXPECT_TRUE(InitGCNT());
    ASSERT_TRUE(gCnn && gCnn->isOpen());
    EXPECT_EQ(gvDBType, isPostgres() ? "PG_SQL" : "SQLITE");
    EXPECT_EQ(gvDBPwd, password);
    // added at the end, quoted where it needs it, and read back as stored
    EXPECT_TRUE(gvCntStr.startsWith(withoutPassword(cntStr) + ";Password="));
    EXPECT_EQ(sql::parseConnectionString(gvCntStr).value("password"), password);
    EXPECT_TRUE(endCodes.isEmpty());
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// A string that already names a password is kept exactly as stored, and the stored password is not
// used.
TEST_P(ConnectTest, InitGCNTKeepsAStringThatNamesItsPassword) {
    const QString named = isPostgres() ? cntStr : cntStr + ";password=given";
    storeConnection("MTL", named, "ignored");
    gCnn.reset();
    EXPECT_TRUE(InitGCNT("MTL"));
    EXPECT_EQ(gvCntStr, named);
    EXPECT_TRUE(gCnn->isOpen());
}

// A failure ends with code 1 and shows one error box with the password masked. The error record
// also leaves it out, while gvCntStr still holds the real value.
TEST_P(ConnectTest, InitGCNTFailureShowsConnectionStringWithoutPassword) {
    storeConnection("MTL", withoutPassword(unreachable()), "WrongSecret");
    gCnn.reset();
    EXPECT_FALSE(InitGCNT());
    EXPECT_EQ(endCodes, QList<int>{1});
    ASSERT_EQ(boxes.boxes.size(), 1);
    const dlg::Box box = boxes.boxes[0];
    EXPECT_EQ(box.icon, dlg::Icon::Error);
    EXPECT_TRUE(box.text.startsWith(QString::fromUtf8("連線失敗!\r\n"))) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains("Password=****;")) << box.text.toStdString();
    EXPECT_FALSE(box.text.contains("WrongSecret"));
    EXPECT_EQ(errorRecords("ConnectADO"), 1);
    EXPECT_FALSE(errorLog().contains("WrongSecret"));
    EXPECT_TRUE(gvCntStr.contains("WrongSecret")); // the connection itself used the real value
}

// With no string stored under the key, the program ends with a fixed error box and no connection
// is opened.
TEST_P(ConnectTest, InitGCNTWithoutStoredStringEnds) {
    gCnn.reset();
    EXPECT_FALSE(InitGCNT("NOSUCHKEY"));
    EXPECT_EQ(endCodes, QList<int>{1});
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].text, QString::fromUtf8("未設定連線字串!\r\n請系統管理人員檢查主選單系統設定"));
    EXPECT_EQ(boxes.boxes[0].icon, dlg::Icon::Error);
    EXPECT_FALSE(gCnn && gCnn->isOpen());
}

// The developer-build switch makes InitGCNT use GCNT from the settings file, with no stored
// password. The stored string here is unreachable, so success proves it was ignored. A failure in
// this mode shows a box with no icon.
TEST_P(ConnectTest, InitGCNTOnTheDevelopmentHostUsesTheSettingsFile) {
    program::overrideDeveloperBuildForTesting(1);
    storeConnection("MTL", unreachable(), "x");
    writeGcnt(cntStr);
    gCnn.reset();
    EXPECT_TRUE(InitGCNT());
    EXPECT_EQ(gvCntStr, cntStr);
    EXPECT_TRUE(gvDBPwd.isEmpty());

    writeGcnt(unreachable());
    gCnn.reset();
    EXPECT_FALSE(InitGCNT());
    EXPECT_EQ(endCodes, QList<int>{1});
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].icon, dlg::Icon::None);
    EXPECT_FALSE(boxes.boxes[0].text.contains("WrongSecret"));
}

// The password is asked for in a secret input box that defaults to "xxxx" and shows the string as
// its text.
TEST_P(ConnectTest, SetINIGCNTAsksForThePasswordWithoutEcho) {
    writeGcnt(withoutPassword(cntStr));
    boxes.type(isPostgres() ? pgPassword() : "anything");
    gCnn.reset();
    EXPECT_TRUE(SetINIGCNT());
    ASSERT_EQ(boxes.boxes.size(), 1);
    const dlg::Box box = boxes.boxes[0];
    EXPECT_EQ(box.kind, dlg::Box::Kind::Input);
    EXPECT_TRUE(box.secret);
    EXPECT_EQ(box.title, QString::fromUtf8("資料庫連線密碼"));
    EXPECT_EQ(box.defaultText, "xxxx");
    EXPECT_EQ(box.text, withoutPassword(cntStr));
    EXPECT_TRUE(gCnn->isOpen());

    // InitINIgCNT asks only for SQL Server strings
    boxes.clear();
    gCnn.reset();
    EXPECT_EQ(InitINIgCNT(), !isPostgres());
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// Cancelling appends an empty password. SQLite opens anyway, but PostgreSQL refuses the empty
// password.
TEST_P(ConnectTest, SetINIGCNTCancelledGivesEmptyPassword) {
    writeGcnt(withoutPassword(cntStr));
    boxes.cancelInput();
    gCnn.reset();
    EXPECT_EQ(SetINIGCNT(), !isPostgres());
    EXPECT_TRUE(gvDBPwd.isEmpty());
    EXPECT_TRUE(gvCntStr.endsWith(";Password=;"));
}

// ConnectADO fails quietly with one error record. It still hands back a connection object,
// unopened, with a 10-second connection timeout and no command timeout.
TEST_P(ConnectTest, ConnectADOFailureIsQuietAndLeavesAnUnopenedConnection) {
    std::shared_ptr<sql::Connection> c;
    EXPECT_FALSE(ConnectADO(unreachable(), c));
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->isOpen());
    EXPECT_TRUE(boxes.boxes.isEmpty());
    EXPECT_EQ(errorRecords("ConnectADO"), 1);
    EXPECT_FALSE(errorLog().contains("WrongSecret"));
    EXPECT_EQ(c->connectionTimeout(), 10);
    EXPECT_EQ(c->commandTimeout(), 0);
}

// A failed ConnectADB leaves gCnn untouched and shows a box; a successful one replaces it.
TEST_P(ConnectTest, ConnectADBReplacesSharedConnectionOnlyOnSuccess) {
    const auto before = gCnn;
    EXPECT_FALSE(ConnectADB(unreachable()));
    EXPECT_EQ(gCnn, before);
    EXPECT_EQ(errorRecords("ConnectADB"), 1);
    EXPECT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(ConnectADB(cntStr));
    EXPECT_NE(gCnn, before);
    EXPECT_TRUE(gCnn->isOpen());
}

// A margin of one day allows for the server and the client being on different dates. A closed
// connection gives a null value, one record and one box.
TEST_P(ConnectTest, ServerDateIsTodayAndNullWhenClosed) {
    const QVariant d = GetDBServerDate();
    ASSERT_TRUE(d.toDateTime().isValid()) << d.toString().toStdString();
    EXPECT_LE(qAbs(d.toDateTime().date().daysTo(QDate::currentDate())), 1);
    gCnn->close();
    EXPECT_TRUE(GetDBServerDate().isNull());
    EXPECT_EQ(errorRecords("GetDBServerDate"), 1);
    EXPECT_EQ(boxes.boxes.size(), 1);
}

// With no errors pending, nothing is shown. The SQL State is expected to be empty on SQLite and
// 42P01 on PostgreSQL for the unknown table.
TEST_P(ConnectTest, ShowADOErrorsListsEveryErrorAndMasksPasswords) {
    ShowADOErrors(gCnn);
    EXPECT_TRUE(boxes.boxes.isEmpty());
    EXPECT_THROW(gCnn->execute("SELECT * FROM NoSuchTable"), Failure);
    ShowADOErrors(gCnn);
    ASSERT_EQ(boxes.boxes.size(), 1);
    const QString text = boxes.boxes[0].text;
    EXPECT_EQ(boxes.boxes[0].icon, dlg::Icon::Error);
    EXPECT_TRUE(text.startsWith(QString::fromUtf8("錯誤代號: "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("\r\n   說明: ")));
    EXPECT_TRUE(text.contains(QString::fromUtf8("\r\n   來源: ") + (isPostgres() ? "PostgreSQL" : "SQLite") +
                              "\r\n"));
    EXPECT_TRUE(text.contains(QString("\r\n   SQL State: ") + (isPostgres() ? "42P01" : "") + "\r\n"));
    EXPECT_TRUE(text.contains("\r\n   Native Error: "));
    EXPECT_TRUE(text.endsWith("\r\n\r\n\r\n    ADO Error Count: 1"));

    boxes.clear();
    try {
        // Injects a made-up error whose text holds a password, to check that masking also covers
        // the error description.
        sql::ConnectionInternals::raise(
            *gCnn, sql::Error{-1, "login failed for Password=TopSecret;", "x", "28000", 18456});
    } catch (const Failure&) {
    }
    ShowADOErrors(gCnn);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_FALSE(boxes.lastText().contains("TopSecret"));
    EXPECT_TRUE(boxes.lastText().contains("Native Error: 18456"));
}

TEST_P(ConnectTest, ConnectMDBOpensCatalogueStyleFilesAndReportsMissingOnes) {
    std::shared_ptr<sql::Connection> c;
    EXPECT_FALSE(ConnectMDB(install.root() + "/none.mdb", c));
    EXPECT_EQ(errorRecords("ConnectMDB"), 1);
    EXPECT_EQ(boxes.boxes.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(install.root() + "/none.mdb"));
    const QString file = install.root() + "/cat.mdb";
    createCatalogue(file, {{"A", "x"}});
    EXPECT_TRUE(ConnectMDB(file, c));
    EXPECT_FALSE(c->execute("Select * From Msg")->eof());
}

TEST_P(ConnectTest, InitGCNTOnJetStringAddsJetPassword) {
    const QString file = install.root() + "/suite.mdb";
    createCatalogue(file, {});
    storeConnection("J", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file, "jp");
    gCnn.reset();
    EXPECT_TRUE(InitGCNT("J"));
    EXPECT_EQ(gvCntStr,
              "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file + ";Jet OLEDB:Database Password=jp;");
}

// A refused port makes ConnectSQL ask Yes or No. Answering No gives false, restores the normal
// pointer, puts the server and database in the label, leaves the connection unopened with a
// 7-second timeout, and keeps the password out of the log.
TEST(ConnectSqlServer, RefusedServerAsksAndRestoresPointer) {
    testing_support::TempInstall install;
    testing_support::RecordingDialogs boxes;
    resetGlobals();
    gvErrFile = install.log() + "/MTL630.ERR";
    boxes.answer(dlg::Answer::No);
    std::shared_ptr<sql::Connection> c;
    EXPECT_FALSE(ConnectSQL("127.0.0.1,1", "ERP", "sa", "Hidden1", c));
    EXPECT_FALSE(dlg::isBusyPointer());
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].buttons, dlg::Buttons::YesNo);
    EXPECT_TRUE(boxes.lastText().contains("(ConnectSQL127.0.0.1,1-ERP)"));
    EXPECT_FALSE(big5::decode(testing_support::readAll(gvErrFile)).contains("Hidden1"));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->connectionTimeout(), 7);
    EXPECT_FALSE(c->isOpen());
}

MTL_INSTANTIATE_DB_TEST(ConnectTest);

// What only a server does: roles with passwords, backends that end.
class ServerConnectTest : public ConnectTest {
protected:
    // The shared connection is released before the test's role is dropped through the fixture's
    // own connection.
    void TearDown() override {
        gCnn.reset();
        if (!role.isEmpty() && cn && cn->isOpen()) cn->execute("DROP ROLE IF EXISTS " + role);
        ConnectTest::TearDown();
    }
    // A login role of the test's own with the password (no apostrophe in it);
    // the test's connection string for that role, without a password.
    QString loginRole(const QString& prefix, const QString& password) {
        // The process id in the name keeps the roles of concurrent runs apart.
        role = QString("%1_%2").arg(prefix).arg(QCoreApplication::applicationPid());
        cn->execute("DROP ROLE IF EXISTS " + role);
        cn->execute("CREATE ROLE " + role + " LOGIN PASSWORD '" + password + "'");
        QString cs = withoutPassword(cntStr);
        // Only the user changes; the rest of the test's string, without its password, is kept.
        cs.replace(QRegularExpression("User ID=[^;]*"), "User ID=" + role);
        return cs;
    }
    QString role;
};

TEST_P(ServerConnectTest, StoredPasswordWithSemicolonOpensTheSharedConnection) {
    const QString cs = loginRole("mtl_semi", "a;b");
    storeConnection("SEMI", cs, "a;b");
    gCnn.reset();
    EXPECT_TRUE(InitGCNT("SEMI")) << boxes.lastText().toStdString();
    ASSERT_TRUE(gCnn && gCnn->isOpen());
    EXPECT_EQ(gCnn->execute("SELECT current_user AS u")->text("u"), role);
    EXPECT_TRUE(endCodes.isEmpty());
    // Neither the whole password nor the part after ";" may show after masking, so the masking
    // must treat the quoted value as one.
    EXPECT_FALSE(sql::maskPasswords(gvCntStr).contains("a;b"));
    EXPECT_FALSE(sql::maskPasswords(gvCntStr).contains(";b"));
}

// The password typed into the box goes into the string quoted like every
// other value: a role whose password holds ";" logs in, and nothing of it
// shows once masked. InitINIgCNT asks only when the string names SQLOLE,
// here in a key the PostgreSQL driver does not read.
TEST_P(ServerConnectTest, TypedPasswordWithSemicolonLogsInAndStaysMasked) {
    const QString cs = loginRole("mtl_typed", "a;bSECRET");
    const struct {
        const char* name;
        bool (*connect)();
        QString settings;
    } cases[] = {
        {"SetINIGCNT", SetINIGCNT, cs},
        {"InitINIgCNT", InitINIgCNT, "A=SQLOLE;" + cs}, // the settings file keeps 127 bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeGcnt(c.settings);
        boxes.clear();
        boxes.type("a;bSECRET");
        gCnn.reset();
        EXPECT_TRUE(c.connect()) << boxes.lastText().toStdString();
        ASSERT_EQ(boxes.boxes.size(), 1);
        ASSERT_TRUE(gCnn && gCnn->isOpen());
        EXPECT_EQ(gCnn->execute("SELECT current_user AS u")->text("u"), role);
        EXPECT_EQ(sql::parseConnectionString(gvCntStr).value("password"), "a;bSECRET");
        EXPECT_FALSE(sql::maskPasswords(gvCntStr).contains("SECRET"))
            << sql::maskPasswords(gvCntStr).toStdString();
    }
}

// Ending the backend makes the next statement throw with a real description and marks gCnn broken.
// The statement after that reopens on a new backend, and standard_conforming_strings must be on
// again.
TEST_P(ServerConnectTest, BrokenSharedConnectionReportsWhyAndReopensOnTheNextRequest) {
    storeConnection("MTL", withoutPassword(cntStr), pgPassword());
    gCnn.reset();
    ASSERT_TRUE(InitGCNT("MTL"));
    const QString pid = gCnn->execute("SELECT pg_backend_pid() AS p")->text("p");
    cn->execute("SELECT pg_terminate_backend(" + pid + ")");
    try {
        gCnn->execute("SELECT COUNT(*) AS N FROM xxPARAM");
        ADD_FAILURE() << "the ended backend ran a statement";
    } catch (const Failure& f) {
        EXPECT_NE(f.description(), "Unspecified error");
        EXPECT_FALSE(f.description().isEmpty());
    }
    EXPECT_TRUE(gCnn->isBroken());
    // the next request finds it open again, on a new backend, with the same dialect
    auto rs = gCnn->execute("SELECT COUNT(*) AS N, pg_backend_pid() AS p FROM xxPARAM");
    EXPECT_EQ(rs->text("N"), "0");
    EXPECT_NE(rs->text("p"), pid);
    EXPECT_FALSE(gCnn->isBroken());
    EXPECT_EQ(gCnn->execute("SHOW standard_conforming_strings")->text(0), "on");
    // a connection of its own (not the shared one) stays broken, with the reason
    std::shared_ptr<sql::Connection> other;
    // A connection from ConnectADO is not reopened: each later statement fails with the
    // lost-connection description.
    ASSERT_TRUE(ConnectADO(cntStr, other));
    const QString otherPid = other->execute("SELECT pg_backend_pid() AS p")->text("p");
    cn->execute("SELECT pg_terminate_backend(" + otherPid + ")");
    EXPECT_THROW(other->execute("SELECT 1"), Failure);
    try {
        other->execute("SELECT 1");
        ADD_FAILURE() << "a lost connection ran a statement";
    } catch (const Failure& f) {
        EXPECT_TRUE(f.description().startsWith("The connection to the database was lost: "))
            << f.description().toStdString();
    }
}

MTL_INSTANTIATE_PG_TEST(ServerConnectTest);

} // namespace
