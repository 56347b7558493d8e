/*
 * Exercises the database access layer through its public calls. Connection strings are read,
 * masked and translated to a Qt driver without any server. The DatabaseTest cases run the same
 * statements on each database the fixture opens, SQLite or PostgreSQL, and ServerTest and RoleTest
 * use PostgreSQL-only statements. Connection, Command and Recordset are driven together: a
 * Connection opens from a string or from properties, and Commands and Recordsets attach to a
 * shared Connection. Every refused call is checked twice, through the Failure it throws and
 * through the connection's error list, and several cases repeat over the server reached directly
 * and through its ODBC driver.
 */
#include "platform/database/database.h"
#include "platform/database/database_private.h"

#include "platform/core/failure.h"
#include "testing/database/db_fixture.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

using testing_support::DbTest;

namespace {

// ------------------------------------------------------- connection strings

TEST(ConnectionString, ParsesKeysWithoutCaseAndQuotedValues) {
    const auto m = sql::parseConnectionString("Provider=PostgreSQL; data source = 10.0.0.5 ;User "
                                              "ID=a;Password=\"p;w=\"\"x\"\"\";Initial Catalog=ERP;");
    EXPECT_EQ(m.value("provider"), "PostgreSQL");
    EXPECT_EQ(m.value("data source"), "10.0.0.5");
    EXPECT_EQ(m.value("password"), "p;w=\"x\"");
    EXPECT_EQ(m.value("initial catalog"), "ERP");
    EXPECT_EQ(m.value("user id"), "a");
}

// Masking works on any text, not just a bare connection string: a message before it, CRLF line
// ends and several lines. Each Password=, PWD= or Jet OLEDB:Database Password= value becomes four
// asterisks, whatever case the key is written in.
TEST(ConnectionString, MasksEveryPasswordForm) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Provider=SQLOLEDB;Data Source=S;User ID=sa;Password=secret;",
         "Provider=SQLOLEDB;Data Source=S;User ID=sa;Password=****;"},
        {"DSN=x;UID=u;PWD=abc", "DSN=x;UID=u;PWD=****"},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb;Jet OLEDB:Database Password=j;",
         "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb;Jet OLEDB:Database Password=****;"},
        {"password = \"a;b\";x=1", "password = ****;x=1"},
        {"連線失敗!\r\nProvider=PostgreSQL;Password=密碼\r\n",
         "連線失敗!\r\nProvider=PostgreSQL;Password=****\r\n"},
        {"Provider=SQLite;Data Source=/tmp/a.db", "Provider=SQLite;Data Source=/tmp/a.db"},
        // quoted forms are masked whole, as the reader that opens them sees them
        {"Provider=PostgreSQL;Password=\"Sec\"\"ret;tail\";User ID=u",
         "Provider=PostgreSQL;Password=****;User ID=u"},
        {"Password='it''s;more';Data Source=h", "Password=****;Data Source=h"},
        {"DSN=x;PWD={abc}}secret};UID=u", "DSN=x;PWD=****;UID=u"},
        {"Password=\"unterminated;rest", "Password=****"},
        {"login failed: Password=abc;x=1\nnext line Pwd=q",
         "login failed: Password=****;x=1\nnext line Pwd=****"},
    };
    // The whole written value is replaced, quotes or braces included, so "Sec""ret;tail" and
    // {abc}}secret} each become ****. An unterminated quote masks everything to the end of the
    // text, and a string without a password comes back unchanged.
    for (const auto& c : cases)
        EXPECT_EQ(sql::maskPasswords(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// Each value is quoted, put between two other entries, and read back. The reader must return it
// exactly and must not lose the entry that follows.
TEST(ConnectionString, QuotedValuesReadBackUnchanged) {
    // The values cover a separator, a blank at either end, both quote marks, braces, a mix of
    // these, and the empty value.
    for (const char* v : {"a;b", "plain", " lead", "trail ", "\"quoted\"", "'s", "{b}", "x\"y;z", ""}) {
        const QString value = QString::fromUtf8(v);
        const QString text =
            "Provider=PostgreSQL;Password=" + sql::quoteConnectionValue(value) + ";User ID=u";
        const auto m = sql::parseConnectionString(text);
        EXPECT_EQ(m.value("password"), value) << text.toStdString();
        EXPECT_EQ(m.value("user id"), "u") << text.toStdString();
        // The masked text must no longer hold the value. An empty value is contained in every
        // string, so for that case a control character that no case holds is searched for instead.
        EXPECT_FALSE(sql::maskPasswords(text).contains(value.isEmpty() ? QString("\x01") : value))
            << text.toStdString();
    }
    // A value with nothing in it that needs quoting is written as it stands.
    EXPECT_EQ(sql::quoteConnectionValue("plain"), "plain");
    // Inside braces }} stands for one }, so {a}}b} reads back as a}b.
    EXPECT_EQ(sql::parseConnectionString("Driver={PostgreSQL Unicode};PWD={a}}b}").value("pwd"), "a}b");
}

// Each case checks only a piece that the translated database name must contain, not the whole
// text.
TEST(ConnectionString, TranslatesEachProvider) {
    struct Case {
        const char* in;
        const char* driver;
        const char* provider;
        const char* database; // part of the database name
    } cases[] = {
        {"Provider=SQLite;Data Source=/x/suite.db", "QSQLITE", "SQLite", "/x/suite.db"},
        {"Provider=PostgreSQL;Data Source=h;Port=5433;Location=erp;User ID=u;Password=p", "QPSQL",
         "PostgreSQL", "erp"},
        {"Provider=SQLOLEDB.1;Data Source=srv,1444;Initial Catalog=ERP;User ID=sa;Password=p;w", "QODBC",
         "SQLOLEDB.1", "DRIVER={FreeTDS};SERVER=srv;PORT=1444;DATABASE=ERP;UID=sa;PWD=p;"},
        {"Provider=MSDASQL;DSN=pgerp;UID=u;PWD=p", "QODBC", "MSDASQL.1", "DSN=pgerp;"},
        {"DSN=pgerp;Password=a{b}", "QODBC", "MSDASQL.1", "PWD={a{b}}};"},
        {"Provider=MSDAORA;Data Source=ORCL;User ID=scott;Password=tiger", "QODBC", "MSDAORA.1",
         "DBQ=ORCL;UID=scott;PWD=tiger;"},
    };
    // For SQL Server, "srv,1444" splits into SERVER and PORT in an ODBC text naming FreeTDS. A
    // bare DSN= without a Provider opens through MSDASQL.1. A password holding braces is written
    // braced with } doubled, so a{b} becomes {a{b}}}.
    for (const auto& c : cases) {
        const sql::Target t = sql::translate(QString::fromUtf8(c.in));
        EXPECT_EQ(t.driver, c.driver) << c.in;
        EXPECT_EQ(t.providerName, c.provider) << c.in;
        EXPECT_TRUE(t.databaseName.contains(QString::fromUtf8(c.database)))
            << c.in << " -> " << t.databaseName.toStdString();
    }
    // For QPSQL the host, port, user and password go into their own fields of Target. The database
    // name comes from Location here.
    const sql::Target pg =
        sql::translate("Provider=PostgreSQL;Data Source=h;Port=5433;Location=erp;User ID=u;Password=p");
    EXPECT_EQ(pg.host, "h");
    EXPECT_EQ(pg.port, 5433);
    EXPECT_EQ(pg.user, "u");
    EXPECT_EQ(pg.password, "p");
}

TEST(ConnectionString, UnknownProviderAndMissingAccessFileFail) {
    // An unknown provider is refused while translating, before any connection is attempted.
    EXPECT_THROW(sql::translate("Provider=Nope;Data Source=x"), Failure);
    // For the Jet provider, translate looks at the file itself, so a path that does not exist is a
    // failure.
    EXPECT_THROW(sql::translate("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/no/such/file.mdb"), Failure);
    // The file does exist this time, so any failure must come from the missing driver rather than
    // the missing file.
    QTemporaryDir dir;
    const QString legacy = dir.filePath("old.mdb");
    QFile f(legacy);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("\x00\x01\x00\x00Standard Jet DB", 19));
    f.close();
    // No Access driver is installed here: the failure names what is missing.
    try {
        sql::translate("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + legacy);
    } catch (const Failure& e) {
        EXPECT_TRUE(e.description().contains("ODBC driver")) << e.description().toStdString();
    }
}

// Open must not create a missing SQLite file; openCreating, used in a later case, is the call that
// creates one.
TEST(Connection, MissingSQLiteFileIsAFailureAndIsNotCreated) {
    QTemporaryDir dir;
    const QString path = dir.filePath("nothere.db");
    sql::Connection c;
    EXPECT_THROW(c.open("Provider=SQLite;Data Source=" + path), Failure);
    EXPECT_FALSE(c.isOpen());
    EXPECT_FALSE(QFileInfo::exists(path));
    // A refused open leaves exactly one error entry. Its description names the path and its number
    // is nonzero.
    ASSERT_EQ(c.errors().size(), 1);
    EXPECT_TRUE(c.errors()[0].description.contains(path));
    EXPECT_NE(c.errors()[0].number, 0);
}

// A file that is not a database is refused at open, even though it exists.
TEST(Connection, NonDatabaseFileIsRefused) {
    QTemporaryDir dir;
    const QString path = dir.filePath("text.db");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a database at all, just text");
    f.close();
    sql::Connection c;
    EXPECT_THROW(c.open("Provider=SQLite;Data Source=" + path), Failure);
}

// Whether a file opens as SQLite is decided by its content, not by the Jet provider named or the
// .MDB extension, and provider() then reports SQLite.
TEST(Connection, JetProviderOnSQLiteContentOpensAsSQLite) {
    QTemporaryDir dir;
    const QString path = dir.filePath("KVMSG.MDB");
    sql::Connection maker;
    maker.openCreating("Provider=SQLite;Data Source=" + path);
    maker.execute("CREATE TABLE Msg (MsgID varchar(30), MsgText text)");
    maker.close();
    sql::Connection c;
    c.open("Provider=Microsoft.Jet.OLEDB.4.0;data source=" + path + ";");
    EXPECT_EQ(c.provider(), "SQLite");
    EXPECT_TRUE(c.execute("Select * From Msg")->eof());
}

// The connection is built from properties rather than from a string. Port 1 on the loopback
// address gets a refusal, and the two-second connection time-out bounds the wait.
TEST(Connection, SqlServerThroughFreeTdsReportsRefusedConnection) {
    sql::Connection c;
    c.setConnectionTimeout(2);
    c.setProvider("SQLOLEDB");
    // The same server,port form that translate splits into SERVER and PORT.
    c.setProperty("Data Source", "127.0.0.1,1");
    c.setProperty("Initial Catalog", "ERP");
    c.setProperty("User ID", "sa");
    c.setProperty("Password", "x");
    EXPECT_THROW(c.open(), Failure);
    EXPECT_FALSE(c.isOpen());
    ASSERT_FALSE(c.errors().isEmpty());
    EXPECT_FALSE(c.errors()[0].description.isEmpty());
}

// A connection that was never opened refuses statements with a Failure rather than returning an
// empty result.
TEST(Connection, ClosedConnectionRefusesStatements) {
    sql::Connection c;
    EXPECT_THROW(c.execute("Select 1"), Failure);
}

// Each code is checked in its own group. 135 is a date but not text, and 202 is text but not a
// number.
TEST(TypeCodes, Groups) {
    for (int code : {7, 133, 135})
        EXPECT_TRUE(sql::isDateType(code)) << code;
    for (int code : {8, 129, 130, 200, 201, 202, 203})
        EXPECT_TRUE(sql::isTextType(code)) << code;
    for (int code : {2, 3, 5, 6, 14, 20, 131})
        EXPECT_TRUE(sql::isNumberType(code)) << code;
    EXPECT_FALSE(sql::isTextType(135));
    EXPECT_FALSE(sql::isNumberType(202));
}

// ------------------------------------------------------------ both servers

class DatabaseTest : public DbTest {
protected:
    // The base setup has already decided whether a database is available; when it is, each test
    // starts with table T.
    void SetUp() override {
        DbTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return; // no database to work on
        if (HasFatalFailure()) return;
        // PostgreSQL has no datetime type, so its date column is declared as timestamp.
        const QString date = isPostgres() ? "timestamp" : "datetime";
        exec(cn, "CREATE TABLE T (RNo integer primary key, Code varchar(20) not null, Name varchar(40), "
                 "Qty numeric(12,2), Cnt integer, Memo text, FileDate " +
                     date + ")");
    }
};

TEST_P(DatabaseTest, ExecuteCountsRowsAndReadsForward) {
    long n = 0;
    // The number of rows the statement touched is written to n.
    cn->execute("INSERT INTO T (RNo, Code, Name, Qty, Cnt, FileDate) VALUES (1, 'A', '甲', 1.5, 3, "
                "'2024/05/17 13:45:10')",
                &n);
    EXPECT_EQ(n, 1);
    cn->execute("INSERT INTO T (RNo, Code, Name, Qty, Cnt) VALUES (2, 'B', NULL, NULL, NULL)");
    // An UPDATE without WHERE touches both rows, so n is 2.
    cn->execute("UPDATE T SET Cnt = 7", &n);
    EXPECT_EQ(n, 2);
    // A statement that matches nothing sets n to 0 and is not an error.
    cn->execute("DELETE FROM T WHERE Code = 'nothing'", &n);
    EXPECT_EQ(n, 0);

    auto rs = cn->execute("SELECT RNo, Code, Name, Qty, Cnt, Memo, FileDate FROM T ORDER BY RNo");
    ASSERT_TRUE(rs->isOpen());
    ASSERT_FALSE(rs->eof());
    EXPECT_EQ(rs->fieldCount(), 7);
    EXPECT_EQ(rs->text("Code"), "A");
    // Field names are looked up without letter case.
    EXPECT_EQ(rs->text("name"), QString::fromUtf8("甲"));
    // A numeric(12,2) value of 1.5 reads as "1.5", without the scale's trailing zero.
    EXPECT_EQ(rs->text("Qty"), "1.5");
    // Date fields read as text in the yyyy/MM/dd HH:mm:ss form, and as a QDateTime through
    // value().
    EXPECT_EQ(rs->text("FileDate"), "2024/05/17 13:45:10");
    EXPECT_EQ(rs->value("FileDate").toDateTime(), QDateTime(QDate(2024, 5, 17), QTime(13, 45, 10)));
    EXPECT_TRUE(sql::isDateType(rs->field("FileDate").type));
    EXPECT_TRUE(sql::isTextType(rs->field("Code").type));
    EXPECT_TRUE(sql::isTextType(rs->field("Memo").type));
    EXPECT_TRUE(sql::isNumberType(rs->field("Qty").type));
    EXPECT_TRUE(sql::isNumberType(rs->field("Cnt").type));
    EXPECT_EQ(rs->field(1).name.toLower(), "code");
    rs->moveNext();
    ASSERT_FALSE(rs->eof());
    // A NULL field reports isNull and reads as an empty text, whatever its column type.
    EXPECT_TRUE(rs->field("Name").isNull());
    EXPECT_EQ(rs->text("Name"), "");
    EXPECT_EQ(rs->text("Qty"), "");
    EXPECT_EQ(rs->text("Cnt"), "7");
    // the type of a column does not depend on the row's value
    EXPECT_TRUE(sql::isNumberType(rs->field("Qty").type));
    rs->moveNext();
    EXPECT_TRUE(rs->eof());
    // Once eof is reached, moving on and reading a field are refused rather than returning stale
    // data.
    EXPECT_THROW(rs->moveNext(), Failure);
    EXPECT_THROW(rs->value("Code"), Failure);
    rs->close();
    EXPECT_FALSE(rs->isOpen());
    // A closed result refuses even eof().
    EXPECT_THROW(rs->eof(), Failure);
}

TEST_P(DatabaseTest, AggregatesAreNumbersAndEmptyResultIsEof) {
    cn->execute("INSERT INTO T (RNo, Code, Qty) VALUES (1, 'A', 2.25)");
    cn->execute("INSERT INTO T (RNo, Code, Qty) VALUES (2, 'A', 1)");
    auto rs = cn->execute("SELECT Code, SUM(Qty) AS SQty, COUNT(*) AS N FROM T GROUP BY Code");
    ASSERT_FALSE(rs->eof());
    // 2.25 plus 1 sums to 3.25, and a computed column still carries a number type.
    EXPECT_TRUE(sql::isNumberType(rs->field("SQty").type));
    EXPECT_DOUBLE_EQ(rs->value("SQty").toDouble(), 3.25);
    EXPECT_EQ(rs->text("N"), "2");
    // A result with no rows is at eof as soon as it is returned.
    EXPECT_TRUE(cn->execute("SELECT * FROM T WHERE Code = 'Z'")->eof());
    EXPECT_THROW(rs->field("NoSuchColumn"), Failure);
}

// Each Cnt equals its RNo, so the row read for code C2 gives "C2=2/2".
TEST_P(DatabaseTest, ResultStaysReadableWhileFurtherStatementsRun) {
    for (int i = 1; i <= 3; ++i)
        cn->execute(QString("INSERT INTO T (RNo, Code, Cnt) VALUES (%1, 'C%1', %1)").arg(i));
    sql::Command lookup;
    lookup.setActiveConnection(cn);
    lookup.setCommandText("SELECT Cnt FROM T WHERE Code = ?");
    // The arguments are the name, the type, the direction and a size of 20.
    lookup.appendParameter(
        sql::Command::createParameter("c", sql::type::VarWChar, sql::Direction::Input, 20));
    QStringList seen;
    // While the outer result is read, a second query, a prepared command and an UPDATE all run on
    // the same connection, and the outer result must keep its rows through all of them.
    for (auto outer = cn->execute("SELECT Code FROM T ORDER BY RNo"); !outer->eof(); outer->moveNext()) {
        const QString code = outer->text("Code");
        auto inner = cn->execute("SELECT Cnt FROM T WHERE Code = '" + code + "'");
        lookup.setParameterValue(0, code);
        auto prepared = lookup.execute();
        cn->execute("UPDATE T SET Name = 'seen' WHERE Code = '" + code + "'");
        seen << code + "=" + inner->text("Cnt") + "/" + prepared->text("Cnt");
    }
    EXPECT_EQ(seen, QStringList({"C1=1/1", "C2=2/2", "C3=3/3"}));
}

// cancel() from another thread stops a long statement with the database's
// own cancel: it fails as cancelled instead of running to its end, the
// statements after it fail too until the cancel is reset, and the connection
// then serves again.
TEST_P(DatabaseTest, CancelFromAnotherThreadStopsTheRunningStatement) {
    // Counting up to 2000000000 rows takes long enough that only the cancel can end it within the
    // test.
    const QString endless =
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 2000000000) "
        "SELECT count(*) FROM c";
    // the server reached directly and through its ODBC driver (SQLCancel on the statement)
    QStringList kinds = {cntStr};
    // For PostgreSQL the same case runs again through its ODBC driver.
    if (isPostgres()) kinds << testing_support::pgThroughOdbc(cntStr);
    for (const QString& kind : kinds) {
        auto c = connect(kind);
        SCOPED_TRACE(c->driverName().toStdString());
        // runs until the statement has started: a cancel before it would be
        // caught by the check at its start, which is not what this shows
        std::atomic<bool> done{false};
        // The thread sleeps 300 ms, then cancels and sets done, so the join below also proves the
        // cancel returned.
        std::thread canceller([&] {
            QThread::msleep(300);
            c->cancel();
            done = true;
        });
        long number = 0;
        QString text;
        try {
            // Whether the cancel stops execute or the read of the first field, the Failure's
            // number and text are what is checked.
            auto rs = c->execute(endless);
            text = rs->text(0);
        } catch (const Failure& f) {
            number = f.number();
            text = f.description();
        }
        canceller.join();
        EXPECT_TRUE(done);
        EXPECT_EQ(number, FailNo::Cancelled) << text.toStdString();
        // The Failure carries the connection's own cancel text, kCancelled, rather than the
        // driver's message.
        EXPECT_EQ(text, sql::Connection::kCancelled);
        // the driver's own word: stopped by the cancel, not by the statement time-out
        ASSERT_EQ(c->errors().size(), 2);
        // The first error entry is the driver's message, and the list holds two entries in all.
        EXPECT_TRUE(c->errors()[0].description.contains(isPostgres() ? "user request" : "interrupt"))
            << c->errors()[0].description.toStdString();

        // The cancel stays in force for later statements until resetCancel.
        EXPECT_THROW(c->execute("SELECT 1"), Failure) << "still cancelled";
        c->resetCancel();
        auto rs = c->execute("SELECT 1");
        EXPECT_EQ(rs->text(0), "1");
    }
}

// A statement cancelled while its rows are being read fails on the next row
// instead of ending there, as if the rows read were all there are.
TEST_P(DatabaseTest, CancelWhileReadingRowsIsNoEndOfTheRows) {
    // SQLite hands rows over one at a time, so a cancel after ten rows can stop the reading.
    if (isPostgres()) GTEST_SKIP() << "PostgreSQL hands the rows over whole before the first is read";
    auto rs = cn->execute("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 100000) "
                          "SELECT x FROM c");
    int read = 0;
    long number = 0;
    try {
        // The cancel comes at the tenth row, so the next moveNext has to throw Cancelled rather
        // than report eof.
        for (; !rs->eof(); rs->moveNext())
            if (++read == 10) cn->cancel();
    } catch (const Failure& f) {
        number = f.number();
    }
    EXPECT_EQ(number, FailNo::Cancelled) << read << " rows read and taken for all";
    // Fewer than all 100000 rows were read before the failure.
    EXPECT_LT(read, 100000);
    // The connection is left serving for the test's teardown.
    cn->resetCancel();
}

TEST_P(DatabaseTest, RejectedStatementFillsErrorList) {
    try {
        cn->execute("SELECT * FROM NoSuchTable");
        FAIL() << "no failure";
    } catch (const Failure& f) {
        EXPECT_NE(f.number(), 0);
        EXPECT_TRUE(f.description().contains("NoSuchTable", Qt::CaseInsensitive))
            << f.description().toStdString();
    }
    // A rejected statement leaves one entry, with the number and the source the server gives.
    ASSERT_EQ(cn->errors().size(), 1);
    const sql::Error e = cn->errors()[0];
    EXPECT_NE(e.number, 0);
    EXPECT_EQ(e.source, isPostgres() ? "PostgreSQL" : "SQLite");
    if (isPostgres())
        EXPECT_EQ(e.sqlState, "42P01");
    else
        EXPECT_EQ(e.nativeError, 1);
    // the next good statement starts a fresh list
    cn->execute("SELECT * FROM T");
    EXPECT_TRUE(cn->errors().isEmpty());
}

// Were the NUL simply dropped, the statement would read Code = 'X' OR 1=1 and delete every row.
// The count of 1 afterwards shows that nothing ran.
TEST_P(DatabaseTest, NulCharacterStopsTheStatementInsteadOfCuttingIt) {
    cn->execute("INSERT INTO T (RNo, Code) VALUES (1, 'A')");
    EXPECT_THROW(cn->execute(QString("DELETE FROM T WHERE Code = 'X") + QChar(0) + "' OR 1=1"), Failure);
    auto rs = cn->execute("SELECT COUNT(*) AS N FROM T");
    EXPECT_EQ(rs->text("N"), "1");
}

// A condition naming a text as it was read back finds its row again, written
// in the statement or bound, whatever characters it holds (SQLite reads
// U+FFFE, U+FFFF and a lone surrogate back as U+FFFD).
TEST_P(DatabaseTest, ATextReadBackFindsItsRowAgain) {
    // The texts hold noncharacters, a lone high and a lone low surrogate, and a character outside
    // the Basic Multilingual Plane.
    const QString texts[] = {
        QStringLiteral("A\uFFFF"),           QStringLiteral("B\uFFFE"),
        QStringLiteral("C") + QChar(0xD800), QStringLiteral("D") + QChar(0xDC00) + QChar(u'x'),
        QStringLiteral("E\uFDD0"),           QStringLiteral("F\U0001F600")};
    sql::Command insert;
    insert.setActiveConnection(cn);
    insert.setCommandText("INSERT INTO T (RNo, Code, Name) VALUES (?, 'B', ?)");
    insert.appendParameter(
        sql::Command::createParameter("RNo", sql::type::Integer, sql::Direction::Input, 0));
    insert.appendParameter(
        sql::Command::createParameter("Name", sql::type::VarWChar, sql::Direction::Input, 40));
    int rno = 0;
    for (const QString& t : texts) {
        SCOPED_TRACE(t.toStdString());
        // Each text gets two rows: an odd RNo written as a literal and the next even one bound.
        // The first text uses RNo 1 and 2, the second 3 and 4.
        const int literal = ++rno, bound = ++rno;
        cn->execute(QString("INSERT INTO T (RNo, Code, Name) VALUES (%1, 'L', '%2')").arg(literal).arg(t));
        insert.setParameterValue(0, bound);
        insert.setParameterValue(1, t);
        insert.execute();
        for (const int r : {literal, bound}) {
            // Whatever the stored text turned into, searching for what was read back must find
            // exactly its own row.
            const QString read = cn->execute(QString("SELECT Name FROM T WHERE RNo = %1").arg(r))->text(0);
            EXPECT_EQ(cn->execute("SELECT COUNT(*) FROM T WHERE RNo = " + QString::number(r) +
                                  " AND Name = '" + read + "'")
                          ->text(0),
                      "1");
        }
        // An exact round trip is checked only for texts that are valid UTF-16 and hold neither
        // U+FFFF nor U+FFFE, since SQLite replaces those.
        if (t.isValidUtf16() && !t.contains(QChar(0xFFFF)) && !t.contains(QChar(0xFFFE))) {
            EXPECT_EQ(cn->execute(QString("SELECT Name FROM T WHERE RNo = %1").arg(literal))->text(0), t);
        }
    }
}

TEST_P(DatabaseTest, PreparedCommandIsReusedWithNewValues) {
    cn->execute("INSERT INTO T (RNo, Code, Name) VALUES (1, 'A', 'first')");
    // The doubled quote stores the code O'B.
    cn->execute("INSERT INTO T (RNo, Code, Name) VALUES (2, 'O''B', 'second')");
    sql::Command cmd;
    cmd.setActiveConnection(cn);
    cmd.setCommandText("SELECT * FROM T WHERE Code = ?");
    cmd.setCommandTimeout(5);
    cmd.appendParameter(
        sql::Command::createParameter("Code", sql::type::VarWChar, sql::Direction::Input, 30));
    const struct {
        QString key;
        QString name;
    } cases[] = {{"A", "first"}, {"O'B", "second"}, {"' OR '1'='1", ""}, {"A", "first"}};
    std::shared_ptr<sql::Recordset> rs;
    for (const auto& c : cases) {
        // The previous result is closed before the command runs again.
        if (rs) rs->close();
        cmd.setParameterValue(0, c.key);
        rs = cmd.execute();
        if (c.name.isEmpty()) {
            EXPECT_TRUE(rs->eof()) << c.key.toStdString();
        } else {
            ASSERT_FALSE(rs->eof()) << c.key.toStdString();
            EXPECT_EQ(rs->text("Name"), c.name);
        }
    }
    // an earlier result still open keeps its row while the command runs again
    cmd.setParameterValue(0, "A");
    // Both results stay open at once; each keeps the row it was given.
    auto held = cmd.execute();
    cmd.setParameterValue(0, "O'B");
    auto second = cmd.execute();
    EXPECT_EQ(held->text("Name"), "first");
    EXPECT_EQ(second->text("Name"), "second");

    sql::Command upd;
    upd.setActiveConnection(cn);
    upd.setCommandText("UPDATE T SET Name = ? WHERE RNo > ?");
    upd.appendParameter(
        sql::Command::createParameter("n", sql::type::VarWChar, sql::Direction::Input, 40, "x"));
    upd.appendParameter(sql::Command::createParameter("r", sql::type::Integer, sql::Direction::Input, 0, 0));
    long n = 0;
    upd.execute(&n);
    EXPECT_EQ(n, 2);
}

TEST_P(DatabaseTest, UpdatableOpenAddsAndRewritesRows) {
    sql::Recordset rs;
    // In Update mode an empty result can still take a new row: addNew, then setValue for each
    // field, then update writes it.
    rs.open("Select * From T Where Code = 'N1'", cn, sql::Recordset::Mode::Update);
    EXPECT_TRUE(rs.eof());
    rs.addNew();
    rs.setValue("RNo", 10);
    rs.setValue("Code", "N1");
    rs.setValue("Cnt", 2);
    // The date is given as text in the same yyyy/MM/dd HH:mm:ss form that text() returns.
    rs.setValue("FileDate", QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)).toString("yyyy/MM/dd HH:mm:ss"));
    rs.update();
    rs.close();

    rs.open("Select * From T Where Code = 'N1'", cn, sql::Recordset::Mode::Update);
    ASSERT_FALSE(rs.eof());
    EXPECT_EQ(rs.text("Cnt"), "2");
    EXPECT_EQ(rs.text("FileDate"), "2024/01/02 03:04:05");
    // The new value shows in text() at once, 2 + 1 = 3, before update writes it.
    rs.setValue("Cnt", rs.value("Cnt").toInt() + 1);
    EXPECT_EQ(rs.text("Cnt"), "3");
    rs.update();
    rs.close();

    // a result opened without updating leaves the row as it was
    rs.open("Select * From T Where Code = 'N1'", cn, sql::Recordset::Mode::Update);
    // Without update, closing discards the 99, so the row still holds 3.
    rs.setValue("Cnt", 99);
    rs.close();
    auto check = cn->execute("SELECT Cnt FROM T WHERE Code = 'N1'");
    EXPECT_EQ(check->text("Cnt"), "3");

    sql::Recordset ro;
    ro.open("SELECT * FROM T", cn);
    // A result opened without Update mode refuses addNew.
    EXPECT_THROW(ro.addNew(), Failure);
}

TEST_P(DatabaseTest, UpdatableOpenJoinsTheCallersTransaction) {
    cn->beginTrans();
    EXPECT_TRUE(cn->inTransaction());
    sql::Recordset rs;
    // The row added through the result belongs to the transaction begun just above. The rollback
    // therefore removes it, and the transaction stays open after the result closes.
    rs.open("Select * From T Where Code = 'N1'", cn, sql::Recordset::Mode::Update);
    rs.addNew();
    rs.setValue("RNo", 1);
    rs.setValue("Code", "N1");
    rs.update();
    rs.close();
    EXPECT_TRUE(cn->inTransaction());
    cn->rollbackTrans();
    EXPECT_FALSE(cn->inTransaction());
    EXPECT_TRUE(cn->execute("SELECT * FROM T")->eof());
}

// What the access layer refuses itself carries the providers' number and text:
// callers show the text and the error log keeps it, so an empty one leaves a
// user with nothing to act on.
TEST_P(DatabaseTest, RefusalsOfTheAccessLayerCarryTheProvidersNumberAndText) {
    cn->execute("INSERT INTO T (RNo, Code) VALUES (1, 'A')");
    // Each refusal must carry this exact text, together with the number paired with it in the
    // cases below.
    const QString isOpen = "Operation is not allowed when the object is open.";
    const QString isClosed = "Operation is not allowed when the object is closed.";
    const QString noCurrent = "Either BOF or EOF is True, or the current record has been deleted. Requested "
                              "operation requires a current record.";
    const QString notUpdatable = "Current Recordset does not support updating. This may be a limitation of "
                                 "the provider, or of the selected locktype.";
    const struct {
        const char* what;
        long number;
        QString text;
        std::function<void()> call;
    } cases[] = {
        {"opening an open connection", 3705, isOpen, [&] { cn->open(cntStr); }},
        {"a statement on a closed connection", 3704, isClosed,
         [] {
             sql::Connection closed;
             closed.execute("SELECT 1");
         }},
        {"moving past the last row", 3021, noCurrent,
         [&] {
             auto rs = cn->execute("SELECT Code FROM T");
             rs->moveNext();
             rs->moveNext();
         }},
        {"a field with no current row", 3021, noCurrent,
         [&] { cn->execute("SELECT Code FROM T WHERE RNo = 0")->text("Code"); }},
        {"a field set with no current row", 3021, noCurrent,
         [&] {
             sql::Recordset rs;
             rs.open("Select * From T Where RNo = 0", cn, sql::Recordset::Mode::Update);
             rs.setValue("Code", "B");
         }},
        {"adding to a read-only result", 3251, notUpdatable,
         [&] {
             sql::Recordset rs;
             rs.open("SELECT * FROM T", cn);
             rs.addNew();
         }},
        {"setting a field of a read-only result", 3251, notUpdatable,
         [&] {
             sql::Recordset rs;
             rs.open("SELECT * FROM T", cn);
             rs.setValue("Code", "B");
         }},
        {"writing a read-only result", 3251, notUpdatable,
         [&] {
             sql::Recordset rs;
             rs.open("SELECT * FROM T", cn);
             rs.update();
         }},
    };
    // Each call must throw a Failure whose number, description and what() all match its case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.call();
            ADD_FAILURE() << "not refused";
        } catch (const Failure& f) {
            EXPECT_EQ(f.number(), c.number);
            EXPECT_EQ(f.description(), c.text);
            // what() holds the same text as the description, encoded as UTF-8.
            EXPECT_EQ(QString::fromUtf8(f.what()), c.text);
        }
    }
    // the connection's error list says the same, and the connection stays usable
    EXPECT_THROW(cn->open(cntStr), Failure);
    ASSERT_FALSE(cn->errors().isEmpty());
    EXPECT_EQ(cn->errors().last().number, 3705);
    EXPECT_EQ(cn->errors().last().description, isOpen);
    EXPECT_TRUE(cn->isOpen());
    EXPECT_EQ(cn->execute("SELECT Code FROM T")->text("Code"), "A");
}

TEST_P(DatabaseTest, TransactionsCommitAndRollBack) {
    cn->beginTrans();
    cn->execute("INSERT INTO T (RNo, Code) VALUES (1, 'A')");
    // The first row is rolled back and the second committed, so only B remains.
    cn->rollbackTrans();
    cn->beginTrans();
    cn->execute("INSERT INTO T (RNo, Code) VALUES (2, 'B')");
    cn->commitTrans();
    auto rs = cn->execute("SELECT Code FROM T");
    EXPECT_EQ(rs->text("Code"), "B");
    rs->moveNext();
    EXPECT_TRUE(rs->eof());
}

TEST_P(DatabaseTest, ConnectionsAreIndependentAndCloseCleanly) {
    auto other = connect(cntStr);
    // Each Connection holds its own named Qt connection.
    EXPECT_NE(sql::ConnectionInternals::qtConnectionName(*other),
              sql::ConnectionInternals::qtConnectionName(*cn));
    cn->execute("INSERT INTO T (RNo, Code) VALUES (1, 'A')");
    // With no transaction open, a row inserted through one connection is seen at once by the
    // other.
    EXPECT_FALSE(other->execute("SELECT * FROM T")->eof());
    EXPECT_EQ(other->provider(), isPostgres() ? "PostgreSQL" : "SQLite");
    // connectionString returns the string as it was given to open.
    EXPECT_EQ(other->connectionString(), cntStr);
    other->close();
    EXPECT_FALSE(other->isOpen());
    // Closing one connection affects only that one, and it can be opened again afterwards.
    EXPECT_THROW(other->execute("SELECT * FROM T"), Failure);
    EXPECT_NO_THROW(cn->execute("SELECT * FROM T"));
    other->open(cntStr);
    EXPECT_TRUE(other->isOpen());
}

TEST_P(DatabaseTest, WrongPasswordOrDatabaseIsAFailure) {
    QString bad = cntStr;
    // For PostgreSQL only the password is changed; otherwise text is appended to the string.
    if (isPostgres())
        bad.replace(QRegularExpression("Password=[^;]*"), "Password=wrong");
    else
        bad += "_missing";
    sql::Connection c;
    c.setConnectionTimeout(3);
    EXPECT_THROW(c.open(bad), Failure);
    EXPECT_FALSE(c.isOpen());
    ASSERT_FALSE(c.errors().isEmpty());
    // Both routes report the same number in the first error entry, whatever the server's own
    // cause.
    EXPECT_EQ(c.errors()[0].number, -2147467259L);
}

TEST_P(DatabaseTest, StoredProcedureParametersFromTheServer) {
    sql::Command cmd;
    cmd.setActiveConnection(cn);
    cmd.setCommandText("getNoNext");
    cmd.setStoredProcedure(true);
    // SQLite has no stored procedures, so refreshing the parameters is refused.
    if (!isPostgres()) {
        EXPECT_THROW(cmd.refreshParameters(), Failure);
        return;
    }
    EXPECT_THROW(cmd.refreshParameters(), Failure); // not there yet
    cn->execute(
        "CREATE FUNCTION getNoNext(pNoCode varchar, pNoBy varchar, OUT pNoStr varchar, OUT pNoNext integer) "
        "AS $$ SELECT pNoBy || '-' || pNoCode, 7 $$ LANGUAGE sql");
    cmd.refreshParameters();
    // Through the server's own driver a return value comes first, then the two inputs and the two
    // outputs, so the inputs sit at 1 and 2. pNoBy A2401 and pNoCode SIN give "A2401-SIN".
    ASSERT_EQ(cmd.parameterCount(), 5);
    EXPECT_EQ(cmd.parameter(0).direction, sql::Direction::ReturnValue);
    EXPECT_EQ(cmd.parameter(1).direction, sql::Direction::Input);
    EXPECT_EQ(cmd.parameter(3).direction, sql::Direction::Output);
    cmd.setParameterValue(1, "SIN");
    cmd.setParameterValue(2, "A2401");
    cmd.execute();
    // Parameters read from the server are named with an @ before the argument name, and an unknown
    // name is refused.
    EXPECT_EQ(cmd.parameter("@pNoStr").value.toString(), "A2401-SIN");
    EXPECT_EQ(cmd.parameter("@pNoNext").value.toInt(), 7);
    EXPECT_THROW(cmd.parameter("@nothing"), Failure);
}

TEST_P(DatabaseTest, ReportsItsDataSource) {
    // The Data Source property matches the value written in the string that opened the connection.
    EXPECT_EQ(cn->property("Data Source"), sql::parseConnectionString(cntStr).value("data source"));
    EXPECT_FALSE(cn->property("Data Source").isEmpty());
}

class ServerTest : public DatabaseTest {};

// The victim's session is ended from another connection. Every later statement on the victim then
// fails with a described error rather than hanging.
TEST_P(ServerTest, LostServerConnectionFailsCleanly) {
    auto victim = connect(cntStr);
    auto pid = victim->execute("SELECT pg_backend_pid() AS p")->text("p");
    cn->execute("SELECT pg_terminate_backend(" + pid + ")");
    EXPECT_THROW(victim->execute("SELECT * FROM T"), Failure);
    ASSERT_FALSE(victim->errors().isEmpty());
    EXPECT_FALSE(victim->errors()[0].description.isEmpty());
    EXPECT_THROW(victim->execute("SELECT * FROM T"), Failure);
}

// Every session reads a backslash in a literal as a plain character whatever
// the server's default, through the server's own driver and through ODBC
// (whose driver says which server it reaches), and bound values keep theirs.
TEST_P(DatabaseTest, BackslashInALiteralIsAPlainCharacterWhateverTheServerDefault) {
    // The victim table still being there at the end shows that no DROP in the literal ran.
    cn->execute("CREATE TABLE victim (x integer)");
    QStringList kinds = {cntStr};
    if (isPostgres()) {
        // the database's own default reads backslashes as escapes
        const QString db = sql::parseConnectionString(cntStr).value("initial catalog");
        // A database default applies to sessions opened after it, so each connection made below
        // starts with it off.
        cn->execute("ALTER DATABASE " + db + " SET standard_conforming_strings = off");
        kinds << testing_support::pgThroughOdbc(cntStr);
    }
    for (const QString& kind : kinds) {
        auto fresh = connect(kind);
        SCOPED_TRACE(fresh->driverName().toStdString());
        if (isPostgres()) {
            EXPECT_EQ(fresh->dialect().serverName(), "PostgreSQL");
            EXPECT_TRUE(fresh->dialect().reachesPostgres());
            // The session turns standard_conforming_strings back on for itself, whatever the
            // database default.
            EXPECT_EQ(fresh->execute("SHOW standard_conforming_strings")->text(0), "on");
        }
        // what the literal routines make of the supplier criterion \'; DROP TABLE victim; --
        const QString literal = "'\\''; DROP TABLE victim; --'";
        auto rs = fresh->execute("SELECT COUNT(*) AS N FROM T WHERE Code = " + literal);
        EXPECT_EQ(rs->text("N"), "0");
        EXPECT_EQ(fresh->execute("SELECT " + literal + " AS L")->text("L"), "\\'; DROP TABLE victim; --");
        EXPECT_NO_THROW(fresh->execute("SELECT COUNT(*) FROM victim"));
        // a bound value reaches the server as given
        sql::Command bound;
        bound.setActiveConnection(fresh);
        bound.setCommandText("SELECT ? AS B");
        bound.appendParameter(
            sql::Command::createParameter("p", sql::type::VarWChar, sql::Direction::Input, 0, "A\\B\\'"));
        EXPECT_EQ(bound.execute()->text("B"), "A\\B\\'");
    }
}

TEST_P(DatabaseTest, NumbersReadAsTextInPlainDecimalForm) {
    cn->execute("INSERT INTO T (RNo, Code, Qty) VALUES (1, 'A', 1000000)");
    cn->execute("INSERT INTO T (RNo, Code, Qty) VALUES (2, 'B', 0.01)");
    auto rs = cn->execute("SELECT Qty, Qty * 100000000000 AS Big, Qty / 100000000 AS Small, "
                          "CAST(Qty AS " +
                          QString(isPostgres() ? "double precision" : "real") + ") AS D FROM T ORDER BY RNo");
    EXPECT_EQ(rs->text("Qty"), "1000000");
    // 1000000 times 100000000000 is 10^17, which must read as digits rather than in exponent form.
    EXPECT_EQ(rs->text("Big"), "100000000000000000");
    EXPECT_EQ(rs->text("D"), "1000000");
    rs->moveNext();
    EXPECT_EQ(rs->text("Qty"), "0.01");
    // 0.01 / 100000000 is 10^-10; any count of zeros is accepted, as long as it is plain decimal
    // form.
    EXPECT_TRUE(QRegularExpression("^0\\.0*1$").match(rs->text("Small")).hasMatch())
        << rs->text("Small").toStdString();
    // valueText writes 1e20 as a 1 and twenty zeros, and -2.5e-7 as -0.00000025.
    EXPECT_EQ(sql::valueText(QVariant(1e20)), "100000000000000000000");
    EXPECT_EQ(sql::valueText(QVariant(-2.5e-7)), "-0.00000025");
}

TEST_P(DatabaseTest, CommandTimeOutStopsALongStatement) {
    sql::Command cmd;
    cmd.setActiveConnection(cn);
    // The SQLite query recurses without a bound, so only the time-out ends it. The bound parameter
    // makes the statement go through the prepared path.
    cmd.setCommandText(isPostgres() ? "SELECT pg_sleep(30) AS s, ? AS p"
                                    : "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c) "
                                      "SELECT COUNT(*), ? FROM c");
    cmd.appendParameter(sql::Command::createParameter("p", sql::type::Integer, sql::Direction::Input, 0, 1));
    cmd.setCommandTimeout(1);
    EXPECT_THROW(cmd.execute(), Failure);
    ASSERT_FALSE(cn->errors().isEmpty());
    // the connection's own setting is back for the next statement
    EXPECT_EQ(cn->execute("SELECT 1 AS One")->text("One"), "1");
}

TEST_P(DatabaseTest, ConnectionCommandTimeOutStopsALongStatement) {
    // Here the time-out is set on the connection rather than on a command.
    cn->setCommandTimeout(1);
    EXPECT_THROW(cn->execute(isPostgres() ? "SELECT pg_sleep(30)"
                                          : "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c) "
                                            "SELECT COUNT(*) FROM c"),
                 Failure);
    EXPECT_EQ(cn->execute("SELECT 2 AS Two")->text("Two"), "2");
}

// A statement that waits for a record another session holds gives up after
// the connection's lock wait (derived from its time-out, 1 second here) on
// every kind of connection, as a lock wait, and takes its transaction with it.
TEST_P(DatabaseTest, AWaitForAHeldRecordEndsAsALockWait) {
    cn->execute("INSERT INTO T (RNo, Code, Qty) VALUES (1, 'A', 1)");
    QStringList kinds = {cntStr};
    if (isPostgres()) kinds << testing_support::pgThroughOdbc(cntStr);
    for (const QString& kind : kinds) {
        auto waiter = std::make_shared<sql::Connection>();
        // The lock wait comes from this one-second time-out, so it must be set before open.
        waiter->setConnectionTimeout(1);
        waiter->open(kind);
        SCOPED_TRACE(waiter->driverName().toStdString());
        auto holder = connect(cntStr);
        // The holder's open transaction keeps the row it updated held until its rollback.
        holder->beginTrans(true);
        holder->execute("UPDATE T SET Qty = 2 WHERE RNo = 1");
        waiter->beginTrans();
        try {
            waiter->execute("UPDATE T SET Qty = 3 WHERE RNo = 1");
            ADD_FAILURE() << "the update did not wait for the held record";
        } catch (const Failure& f) {
            // The wait ends as a lock failure, and its description must contain the expected text.
            EXPECT_EQ(f.number(), FailNo::RecordLocked) << f.description().toStdString();
            EXPECT_TRUE(f.description().contains("其他工作站")) << f.description().toStdString();
        }
        // The failure took the waiter's transaction with it, so there is nothing left to commit.
        EXPECT_FALSE(waiter->inTransaction());
        EXPECT_THROW(waiter->commitTrans(), Failure);
        holder->rollbackTrans();
        // the session goes on, without the lost transaction's work
        long n = 0;
        // Once the holder rolls back, the waiter's next update takes the row. It runs outside a
        // transaction, so the other connection sees 4 at once.
        waiter->execute("UPDATE T SET Qty = 4 WHERE RNo = 1", &n);
        EXPECT_EQ(n, 1);
        EXPECT_EQ(cn->execute("SELECT Qty FROM T WHERE RNo = 1")->text(0), "4");
        waiter->close();
        holder->close();
    }
}

// A record read for update stays held until its transaction ends, through
// every kind of connection: numbering reads its counter row this way.
TEST_P(DatabaseTest, ARecordReadForUpdateIsHeldUntilItsTransactionEnds) {
    // Only PostgreSQL holds a single row for the reader, so the case is skipped on SQLite.
    if (!isPostgres()) GTEST_SKIP() << "SQLite holds the whole file instead of a row";
    cn->execute("INSERT INTO T (RNo, Code, Qty) VALUES (1, 'N1', 1)");
    for (const QString& kind : {cntStr, testing_support::pgThroughOdbc(cntStr)}) {
        auto reader = connect(kind);
        SCOPED_TRACE(reader->driverName().toStdString());
        sql::Recordset rs;
        // An Update-mode open holds its row until closed. The other session, with a one-second
        // time-out, cannot update it meanwhile.
        rs.open("Select * From T Where Code = 'N1'", reader, sql::Recordset::Mode::Update);
        auto other = std::make_shared<sql::Connection>();
        other->setConnectionTimeout(1);
        other->open(cntStr);
        other->beginTrans();
        EXPECT_THROW(other->execute("UPDATE T SET Qty = 5 WHERE RNo = 1"), Failure);
        rs.close();
        other->close();
        reader->close();
    }
}

MTL_INSTANTIATE_DB_TEST(DatabaseTest);
// Through ODBC the list has no return value, so the inputs are at 0 and 1. Each parameter is
// checked as name:direction, with 0 for input and 1 for output.
TEST_P(ServerTest, StoredProcedureParametersThroughOdbc) {
    cn->execute(
        "CREATE FUNCTION getNoNext(pNoCode varchar, pNoBy varchar, OUT pNoStr varchar, OUT pNoNext integer) "
        "AS $$ SELECT pNoBy || '-' || pNoCode, 7 $$ LANGUAGE sql");
    const auto m = sql::parseConnectionString(cntStr);
    // The ODBC string is built from the fixture's own values. The password is quoted so that any ;
    // or quote in it survives.
    auto odbc = connect("Provider=MSDASQL;Driver={PostgreSQL Unicode};Server=" + m.value("data source") +
                        ";Port=" + m.value("port") + ";Database=" + m.value("initial catalog") + ";UID=" +
                        m.value("user id") + ";PWD=" + sql::quoteConnectionValue(m.value("password")));
    // The connection must really go through ODBC for this case to test that route.
    ASSERT_EQ(odbc->dialect().driver(), sql::Dialect::Driver::Odbc);
    sql::Command cmd;
    cmd.setActiveConnection(odbc);
    cmd.setCommandText("getNoNext");
    cmd.setStoredProcedure(true);
    cmd.refreshParameters();
    QStringList seen;
    for (int i = 0; i < cmd.parameterCount(); ++i)
        seen << cmd.parameter(i).name + ":" + QString::number(int(cmd.parameter(i).direction));
    EXPECT_EQ(seen.join(' ').toLower(), "@pnocode:0 @pnoby:0 @pnostr:1 @pnonext:1")
        << seen.join(' ').toStdString();
    cmd.setParameterValue(0, "SIN");
    cmd.setParameterValue(1, "A2401");
    cmd.execute();
    EXPECT_EQ(cmd.parameter("@pNoStr").value.toString(), "A2401-SIN");
    EXPECT_EQ(cmd.parameter("@pNoNext").value.toInt(), 7);
    sql::Command missing;
    missing.setActiveConnection(odbc);
    missing.setCommandText("noSuchProcedure");
    missing.setStoredProcedure(true);
    // A procedure that does not exist cannot have its parameters read.
    EXPECT_THROW(missing.refreshParameters(), Failure);

    // a time-out the caller sets reaches the ODBC statement
    sql::Command slow;
    slow.setActiveConnection(odbc);
    // pg_sleep(30) runs far past the one-second time-out, so the statement fails only if the
    // time-out reaches the ODBC statement.
    slow.setCommandText("SELECT pg_sleep(30), ?");
    slow.appendParameter(sql::Command::createParameter("p", sql::type::Integer, sql::Direction::Input, 0, 1));
    slow.setCommandTimeout(1);
    EXPECT_THROW(slow.execute(), Failure);
}

// A login role of the test's own, dropped again at the end.
class RoleTest : public DatabaseTest {
protected:
    // The test's own connections are closed first. The role is then dropped only if one was
    // created and a connection is still open to drop it with.
    void TearDown() override {
        for (auto& c : mine)
            c->close();
        if (!role.isEmpty() && cn && cn->isOpen()) cn->execute("DROP ROLE IF EXISTS " + role);
        DatabaseTest::TearDown();
    }
    QString createRole(const QString& password) {
        // The name carries the process id, so test processes running at the same time use
        // different roles.
        role = QString("mtl_role_%1").arg(QCoreApplication::applicationPid());
        cn->execute("DROP ROLE IF EXISTS " + role);
        QString quoted = password;
        // Single quotes in the password are doubled to keep it one SQL literal.
        cn->execute("CREATE ROLE " + role + " LOGIN PASSWORD '" + quoted.replace("'", "''") + "'");
        return role;
    }
    QString role;
    QList<std::shared_ptr<sql::Connection>> mine;
};

// A password holding a ; must open a connection both when quoted in a string and when set as a
// property.
TEST_P(RoleTest, PasswordWithSemicolonOpensByStringAndByProperties) {
    createRole("a;b");
    const auto m = sql::parseConnectionString(cntStr);
    auto byText = std::make_shared<sql::Connection>();
    mine << byText;
    // quoteConnectionValue wraps "a;b" so the reader keeps the ; inside the value.
    byText->open("Provider=PostgreSQL;Data Source=" + m.value("data source") + ";Port=" + m.value("port") +
                 ";Initial Catalog=" + m.value("initial catalog") + ";User ID=" + role +
                 ";Password=" + sql::quoteConnectionValue("a;b") + ";");
    EXPECT_EQ(byText->execute("SELECT current_user AS u")->text("u"), role);

    auto byProperties = std::make_shared<sql::Connection>();
    mine << byProperties;
    byProperties->setProvider("PostgreSQL");
    byProperties->setProperty("Data Source", m.value("data source"));
    byProperties->setProperty("Port", m.value("port"));
    byProperties->setProperty("Initial Catalog", m.value("initial catalog"));
    byProperties->setProperty("User ID", role);
    // Set as a property, the raw value needs no quoting.
    byProperties->setProperty("Password", "a;b");
    ASSERT_NO_THROW(byProperties->open());
    EXPECT_EQ(byProperties->execute("SELECT current_user AS u")->text("u"), role);
    // The property comes back exactly as it was set.
    EXPECT_EQ(byProperties->property("Password"), "a;b");
}

// These fixtures run only on PostgreSQL, since they use roles, backend process ids and server
// functions.
MTL_INSTANTIATE_PG_TEST(ServerTest);
MTL_INSTANTIATE_PG_TEST(RoleTest);

} // namespace
