/*
 * Tests schema creation for suite and menu databases, and the database tool run as a child process
 * at MTL_DBTOOL. Fixture helpers list a database's tables from the backend catalogue and capture
 * query plans. This lets tests compare table sets and see which index a statement uses. The tool
 * is driven through its command line and standard input: it creates databases, adds the covering
 * index ix_Sin_Totals on request, and stores the mail password scrambled. A PostgreSQL-only
 * fixture checks that the tool builds that index concurrently over a native and an ODBC
 * connection, and that it repairs an invalid index left by an interrupted build.
 */
#include "db/schema.h"

#include "app/signon.h"
#include "db/literals.h"
#include "testing/db/suite_fixture.h"

#include <QProcess>
#include <QThread>

#include <tuple>

#include <gtest/gtest.h>

using testing_support::DbTest;

namespace {

// The tables a suite database must hold. They are compared lower-cased because PostgreSQL folds
// unquoted names to lower case.
const QStringList kSuiteTables{"Sin",  "Supp",  "STK",     "Corp",   "Acct",    "CUST", "PSTAFF",
                               "Bank", "PItem", "xxPARAM", "xxCODE", "xxAPLOG", "xxNO"};
// The tables a menu database must hold.
const QStringList kMenuTables{"KV_User", "KV_Right", "KV_grp"};

class SchemaTest : public DbTest {
protected:
    // Lists user tables from pg_tables in the public schema, or from sqlite_master without
    // SQLite's own sqlite% tables. Names are lower-cased and sorted so they can be compared with
    // lower().
    QStringList tables(const std::shared_ptr<sql::Connection>& c) {
        auto rs = c->execute(
            isPostgres()
                ? "SELECT tablename AS t FROM pg_tables WHERE schemaname = 'public'"
                : "SELECT name AS t FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'");
        QStringList out;
        for (; !rs->eof(); rs->moveNext())
            out << rs->text("t").toLower();
        out.sort();
        return out;
    }
    // Takes the list by value, so the constant lists it is given are not changed.
    static QStringList lower(QStringList l) {
        for (QString& s : l)
            s = s.toLower();
        l.sort();
        return l;
    }
    QString plan(const QString& query) {
        QString out;
        if (isPostgres()) {
            // Turning sequential scans off pushes PostgreSQL's planner onto an index even for tiny
            // tables, so the plan shows whether a usable index exists. The setting stays on cn for
            // the rest of the test.
            cn->execute("SET enable_seqscan = off");
            for (auto rs = cn->execute("EXPLAIN " + query); !rs->eof(); rs->moveNext())
                out += rs->text(0) + "\n";
        } else {
            // SQLite puts each step of EXPLAIN QUERY PLAN in the detail column.
            for (auto rs = cn->execute("EXPLAIN QUERY PLAN " + query); !rs->eof(); rs->moveNext())
                out += rs->text("detail") + "\n";
        }
        return out;
    }
};

TEST_P(SchemaTest, SuiteAndMenuDatabasesHoldTheirTables) {
    createDatabase(SchemaKind::Suite, cntStr);
    EXPECT_EQ(tables(cn), lower(kSuiteTables));
    const QString menu = newDatabase("menu");
    createDatabase(SchemaKind::Menu, menu);
    EXPECT_EQ(tables(connect(menu)), lower(kMenuTables));
    // a second creation fails and leaves the tables as they were
    EXPECT_THROW(createDatabase(SchemaKind::Suite, cntStr), Failure);
    EXPECT_EQ(tables(cn), lower(kSuiteTables));
}

TEST_P(SchemaTest, RecordNumbersAreAssignedAndKeysAreEnforced) {
    createDatabase(SchemaKind::Suite, cntStr);
    auto c = connect(cntStr);
    // After SetDBType, gvIdentitySQL reads the record number given to the latest insert. That is 2
    // here, after two inserts into a fresh table.
    SetDBType(c);
    c->execute("INSERT INTO Supp (SuppNo, SuppName) VALUES ('S1', 'A')");
    c->execute("INSERT INTO Supp (SuppNo, SuppName) VALUES ('S2', 'B')");
    EXPECT_EQ(c->execute(gvIdentitySQL)->text("NewRNo"), "2");
    // A repeated SuppNo is refused, and so is a repeated NoCode and NoBy pair in xxNO.
    EXPECT_THROW(c->execute("INSERT INTO Supp (SuppNo) VALUES ('S1')"), Failure);
    c->execute("INSERT INTO xxNO (NoCode, NoBy, NoNext) VALUES ('A', 'B', 1)");
    EXPECT_THROW(c->execute("INSERT INTO xxNO (NoCode, NoBy, NoNext) VALUES ('A', 'B', 1)"), Failure);
    c->execute("INSERT INTO xxAPLOG (UserID, ActionID) VALUES ('U', 'x')");
    // Remark was left out of the insert and reads back as empty text.
    EXPECT_EQ(c->execute("SELECT Remark FROM xxAPLOG")->text("Remark"), "");
}

TEST_P(SchemaTest, PurchaseQueryUsesIndexes) {
    createDatabase(SchemaKind::Suite, cntStr);
    // The date literals built by QuotDate take gvDateQuote, so it is set before any statement is
    // built.
    gvDateQuote = "'";
    const QString byDate =
        "SELECT SuppNo, SUM(InQty) FROM Sin WHERE SInDate >= " + QuotDate(QString("2024/05/01")) +
        " and SInDate <= " + QuotDate(QString("2024/05/31")) + " GROUP BY SuppNo";
    // either index that starts with the date serves the range
    EXPECT_TRUE(plan(byDate).contains("ix_sin_sindate", Qt::CaseInsensitive) ||
                plan(byDate).contains("ix_sin_totals", Qt::CaseInsensitive))
        << plan(byDate).toStdString();
    // Each single-column filter must be served by that column's own index. The name is found in
    // the plan text without regard to case, since PostgreSQL reports index names in lower case.
    const QString bySupp = "SELECT STKNo FROM Sin WHERE SuppNo = 'S1'";
    EXPECT_TRUE(plan(bySupp).contains("ix_sin_suppno", Qt::CaseInsensitive)) << plan(bySupp).toStdString();
    const QString byItem = "SELECT SuppNo FROM Sin WHERE STKNo = 'I1'";
    EXPECT_TRUE(plan(byItem).contains("ix_sin_stkno", Qt::CaseInsensitive)) << plan(byItem).toStdString();
    const QString byStore = "SELECT SuppNo FROM Sin WHERE DeptNo >= 'A01' and DeptNo <= 'A09'";
    EXPECT_TRUE(plan(byStore).contains("ix_sin_deptno", Qt::CaseInsensitive)) << plan(byStore).toStdString();
}

TEST_P(SchemaTest, ToolCreatesDatabasesAndRefusesBadInput) {
    const QString menu = newDatabase("tool");
    QProcess p;
    // The tool takes a kind and a connection string. Each run is bounded by a 60,000 ms wait.
    p.start(MTL_DBTOOL, {"menu", menu});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(out.contains("menu database created"));
    // Only the PostgreSQL connection string carries a password, and the tool's output must not
    // repeat it.
    if (isPostgres()) EXPECT_FALSE(out.contains(sql::parseConnectionString(menu).value("password")));
    EXPECT_EQ(tables(connect(menu)), lower(kMenuTables));

    p.start(MTL_DBTOOL, {"suite", cntStr});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(tables(cn), lower(kSuiteTables));

    // An unknown provider ends with status 1 without echoing the password. An unknown command ends
    // with status 2.
    p.start(MTL_DBTOOL, {"suite", "Provider=Nothing;Data Source=x;Password=Hidden9"});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_FALSE(p.readAllStandardError().contains("Hidden9"));
    p.start(MTL_DBTOOL, {"bogus"});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 2);
}

// Runs without the database fixture, because it touches only the settings store.
TEST(DbTool, TheMailPasswordComesFromStandardInputOnlyAndIsKeptScrambled) {
    const auto stored = [] { return store::GetSetting(kAppOrb, kSectionDbPwd, kKeyMailPwd); };
    // Removing any earlier value first means a leftover cannot satisfy the checks.
    store::DeleteSetting(kAppOrb, kSectionDbPwd, kKeyMailPwd);
    QProcess p;
    // on the command line it is refused, unread and unsaid
    p.start(MTL_DBTOOL, {"mail-password", "Mail-Secret7"});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 2);
    EXPECT_FALSE(p.readAll().contains("Mail-Secret7"));
    EXPECT_EQ(stored(), "");

    // The cases run in order against one stored value. A line end, LF or CRLF, is cut but trailing
    // blanks are kept, and input without a line end is taken whole. An unencodable, blank or empty
    // input keeps the earlier password.
    const struct {
        QByteArray input;
        int status;
        QString kept;
    } cases[] = {
        {"Mail-Secret7\n", 0, "Mail-Secret7"},
        {"pass with blanks \r\n", 0, "pass with blanks "},
        // the scramble cannot hold it: refused, the one kept stays
        {"pw\xF0\x9F\x98\x80\n", 1, "pass with blanks "},
        {"no line end", 0, "no line end"},
        {"\n", 2, "no line end"}, // nothing given: the one kept stays
        {"", 2, "no line end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        p.start(MTL_DBTOOL, {"mail-password"});
        ASSERT_TRUE(p.waitForStarted());
        p.write(c.input);
        // Closing the write channel gives the tool end of input, which is how the no-line-end and
        // empty cases finish their read.
        p.closeWriteChannel();
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), c.status) << p.readAllStandardError().toStdString();
        const QByteArray said = p.readAll();
        EXPECT_FALSE(said.contains("Mail-Secret7"));
        EXPECT_NE(stored(), c.kept); // never plain
        // Applying Encrypt with the same key to the stored text gives the plain password back.
        EXPECT_EQ(Encrypt(stored(), scrambleKey()), c.kept);
    }
    // Leaves no mail password behind for other tests.
    store::DeleteSetting(kAppOrb, kSectionDbPwd, kKeyMailPwd);
}

TEST_P(SchemaTest, SummaryAggregateOverAPeriodReadsTheCoveringIndexAlone) {
    createDatabase(SchemaKind::Suite, cntStr);
    gvDateQuote = "'";
    // two years of lines, so that the planner weighs a real table
    exec(cn, isPostgres()
                 ? "INSERT INTO Sin (SInDate, SuppNo, STKNo, DeptNo, InQty, InAmt) "
                   "SELECT DATE '2023-01-01' + (i % 730), 'S' || (i % 40), 'I' || (i % 400), 'D1', 1, i "
                   "FROM generate_series(1, 20000) AS i;\nVACUUM ANALYZE Sin"
                 : "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                   "INSERT INTO Sin (SInDate, SuppNo, STKNo, DeptNo, InQty, InAmt) "
                   "SELECT strftime('%Y/%m/%d 00:00:00', '2023-01-01', '+' || (i % 730) || ' days'), "
                   "'S' || (i % 40), 'I' || (i % 400), 'D1', 1, i FROM n;\nANALYZE");
    // i runs from 1 to 20000, and i % 730 spreads the rows over day offsets 0 to 729 from
    // 2023-01-01. Offsets 365 to 729 fall in 2024, so the period covers half the rows, across 40
    // suppliers and 400 items.
    const QString totals = "SELECT SuppNo, STKNo, SUM(InQty), SUM(InAmt) FROM Sin WHERE SInDate >= " +
                           QuotDate(QString("2024/01/01")) +
                           " and SInDate <= " + QuotDate(QString("2024/12/31")) + " GROUP BY SuppNo, STKNo";
    if (isPostgres()) {
        // the planner weighs an index-only scan by the table's vacuumed pages,
        // which a small test table does not settle: the index's form is checked
        EXPECT_TRUE(cn->execute("SELECT indexdef FROM pg_indexes WHERE indexname = 'ix_sin_totals'")
                        ->text(0)
                        .contains("(sindate, suppno, stkno) INCLUDE (inqty, inamt)"));
        return;
    }
    // On SQLite the plan must name ix_Sin_Totals as a covering index, which means the query reads
    // the index without the table.
    EXPECT_TRUE(plan(totals).contains("USING COVERING INDEX ix_Sin_Totals")) << plan(totals).toStdString();
    // without it the same statement has to visit the table's rows
    cn->execute("DROP INDEX ix_Sin_Totals");
    EXPECT_FALSE(plan(totals).contains("COVERING INDEX")) << plan(totals).toStdString();
}

TEST_P(SchemaTest, ToolAddsTheCoveringIndexOnRequestOnly) {
    createDatabase(SchemaKind::Suite, cntStr);
    const QString hasIndex = isPostgres()
                                 ? "SELECT COUNT(*) FROM pg_indexes WHERE indexname = 'ix_sin_totals'"
                                 : "SELECT COUNT(*) FROM sqlite_master WHERE name = 'ix_Sin_Totals'";
    // A newly created suite database already has the index.
    EXPECT_EQ(cn->execute(hasIndex)->text(0), "1");
    // a suite database made before the index
    cn->execute("DROP INDEX ix_Sin_Totals");
    // One row goes in so the test can show the tool leaves data alone: SUM(InAmt) is still 30
    // afterwards.
    cn->execute("INSERT INTO Sin (SInDate, SuppNo, STKNo, InQty, InAmt) VALUES (" +
                QuotDate(QString("2024/03/01")) + ", 'S1', 'I1', 2, 30)");
    // Runs the tool's index command and returns its exit status together with standard output and
    // error joined, so a message is found whichever stream it went to.
    const auto tool = [](const QString& cs) {
        QProcess p;
        p.start(MTL_DBTOOL, {"index", cs});
        EXPECT_TRUE(p.waitForFinished(60000));
        return std::pair{p.exitCode(),
                         QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
    };
    auto [status, out] = tool(cntStr);
    EXPECT_EQ(status, 0) << out.toStdString();
    EXPECT_TRUE(out.contains("created ix_Sin_Totals ON Sin (SInDate, SuppNo, STKNo")) << out.toStdString();
    // Only on PostgreSQL does the tool also vacuum Sin and say so.
    EXPECT_EQ(out.contains("vacuumed Sin"), isPostgres()) << out.toStdString();
    if (isPostgres()) EXPECT_FALSE(out.contains(sql::parseConnectionString(cntStr).value("password")));
    EXPECT_EQ(cn->execute(hasIndex)->text(0), "1");
    EXPECT_EQ(cn->execute("SELECT SUM(InAmt) FROM Sin")->text(0).toDouble(), 30.0);

    // A second run finds the index, changes nothing, and still exits with 0.
    std::tie(status, out) = tool(cntStr);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(out.contains("ix_Sin_Totals is there already: nothing changed")) << out.toStdString();

    // a database that is not the suite's gets nothing
    const QString other = newDatabase("other");
    connect(other)->execute("CREATE TABLE Other (A integer)");
    // A database without the suite's tables is refused with status 1 and gets no index at all.
    std::tie(status, out) = tool(other);
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(out.contains("not a suite database")) << out.toStdString();
    EXPECT_EQ(connect(other)
                  ->execute(isPostgres() ? "SELECT COUNT(*) FROM pg_indexes WHERE schemaname = 'public'"
                                         : "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index'")
                  ->text(0),
              "0");
}

MTL_INSTANTIATE_DB_TEST(SchemaTest);

// On PostgreSQL, reached directly or through ODBC, the index is built
// concurrently: a writer goes on while the build waits for a transaction that
// was writing when it began, where a plain build would hold the writer behind
// it. The invalid remains a failed concurrent build leaves are built anew.
class CoveringIndexBuildTest : public DbTest {};

TEST_P(CoveringIndexBuildTest, BuildsConcurrentlyWhileWritersGoOnAndMendsAFailedBuild) {
    struct Reach {
        const char* name;
        bool odbc;
    };
    // The same steps run once for each way of reaching PostgreSQL, each on its own fresh suite
    // database.
    const Reach reaches[] = {{"PostgreSQL's own driver", false}, {"the ODBC driver", true}};
    const QString insert =
        "INSERT INTO Sin (SInDate, SuppNo, STKNo, InQty, InAmt) VALUES ('2024/03/01', 'S1', "
        "'I1', 2, 30)";
    // Reads pg_index.indisvalid for the index, which stays false after a concurrent build fails.
    const QString validity = "SELECT CASE WHEN i.indisvalid THEN 'valid' ELSE 'invalid' END FROM pg_index i "
                             "JOIN pg_class c ON c.oid = i.indexrelid WHERE c.relname = 'ix_sin_totals'";
    // Counts sessions of this database whose CREATE INDEX statement is waiting on a lock. This
    // detects that the tool's build has reached its wait.
    const QString buildWaiting =
        "SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() AND "
        "wait_event_type = 'Lock' AND query LIKE 'CREATE INDEX%'";
    for (const Reach& reach : reaches) {
        SCOPED_TRACE(reach.name);
        const QString db = newDatabase(reach.odbc ? "odbc" : "native");
        createDatabase(SchemaKind::Suite, db);
        // The ODBC reach gives the tool a connection string that goes through ODBC, while the
        // test's own connections stay native.
        const QString toolConnect = reach.odbc ? testing_support::pgThroughOdbc(db) : db;
        auto watch = connect(db);
        watch->execute(insert);

        // a build cut short while it waits for a writer's transaction leaves
        // the index invalid
        watch->execute("DROP INDEX ix_Sin_Totals");
        auto holder = connect(db);
        // holder's open transaction with an uncommitted insert is what a concurrent build has to
        // wait for.
        holder->beginTrans();
        holder->execute(insert);
        auto failing = connect(db);
        // A 200 ms lock timeout makes the concurrent build give up while it waits. That leaves an
        // invalid index named ix_Sin_Totals behind.
        failing->execute("SET lock_timeout = 200");
        EXPECT_THROW(failing->execute("CREATE INDEX CONCURRENTLY ix_Sin_Totals ON Sin (SuppNo)"), Failure);
        // Committing before the tool runs means its build does not wait. The tool still has to
        // find the invalid index and build it again in the covering form.
        holder->commitTrans();
        ASSERT_EQ(watch->execute(validity)->text(0), "invalid");

        QProcess tool;
        tool.start(MTL_DBTOOL, {"index", toolConnect});
        ASSERT_TRUE(tool.waitForFinished(60000));
        QString out = QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
        EXPECT_EQ(tool.exitCode(), 0) << out.toStdString();
        EXPECT_TRUE(out.contains("dropped the invalid remains of a failed build")) << out.toStdString();
        EXPECT_EQ(watch->execute(validity)->text(0), "valid");
        EXPECT_TRUE(watch->execute("SELECT indexdef FROM pg_indexes WHERE indexname = 'ix_sin_totals'")
                        ->text(0)
                        .contains("(sindate, suppno, stkno) INCLUDE (inqty, inamt)"));

        // a build waiting for a writer's open transaction holds no other writer
        watch->execute("DROP INDEX ix_Sin_Totals");
        // A new open write transaction makes the tool's concurrent build wait.
        holder->beginTrans();
        holder->execute(insert);
        tool.start(MTL_DBTOOL, {"index", toolConnect});
        ASSERT_TRUE(tool.waitForStarted());
        // (the build waits for the transaction itself, a lock of no database)
        bool waiting = false;
        // Polls up to 1200 times, 50 ms apart, about one minute in all, and stops early if the
        // tool exits. If the tool ended first, waiting stays false and the assertion fails.
        for (int i = 0; i < 1200 && !waiting && tool.state() == QProcess::Running; ++i) {
            waiting = watch->execute(buildWaiting)->text(0) != "0";
            if (!waiting) QThread::msleep(50);
        }
        ASSERT_TRUE(waiting) << "the build never waited for the open transaction";
        auto writer = connect(db);
        // With a 5-second lock wait limit, the insert would throw if it were held behind the
        // build.
        writer->setLockWaitSeconds(5);
        EXPECT_NO_THROW(writer->execute(insert)) << "a writer waited for the index build";
        // Committing ends the wait, so the build can finish.
        holder->commitTrans();
        ASSERT_TRUE(tool.waitForFinished(60000));
        out = QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
        EXPECT_EQ(tool.exitCode(), 0) << out.toStdString();
        EXPECT_TRUE(out.contains("concurrently")) << out.toStdString();
        EXPECT_FALSE(out.contains(sql::parseConnectionString(db).value("password")));
        EXPECT_EQ(watch->execute(validity)->text(0), "valid");
        // Four rows: the first insert, holder's two committed inserts, and the writer's.
        EXPECT_EQ(watch->execute("SELECT COUNT(*) FROM Sin")->text(0), "4");
    }
}

// Instantiated only for PostgreSQL, since concurrent builds, pg_index and pg_stat_activity belong
// to it.
MTL_INSTANTIATE_PG_TEST(CoveringIndexBuildTest);

} // namespace
