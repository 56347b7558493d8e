// Every record routine under the faults a site meets: a missing table, a lost
// connection, an SQLite file another process holds for writing, a read-only
// file. Each reports under its own label, returns its failure value and leaves
// the data as it was.

#include "db/aplog.h"
#include "db/dump.h"
#include "db/locking.h"
#include "db/numbering.h"
#include "db/records.h"
#include "platform/core/textfile.h"
#include "testing/db/suite_fixture.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <functional>

using testing_support::SuiteDbTest;

namespace {

// One record routine under test: label is the name its error record and message must carry, writes
// marks the routines a read-only or locked database must refuse, and failed runs the routine on a
// table and reports whether it returned its failure value.
struct Op {
    const char* label;
    bool writes;
    std::function<bool(const QString& table)> failed; // true when it gave its failure value
};

class FaultsTest : public SuiteDbTest {
protected:
    // Seeds one supplier and one numbering row, keeps the supplier's RNo for the routines that
    // work by record number, and writes a one-row import file for LoadTextToDB; setup stops early
    // when the base fixture failed or skipped.
    void SetUp() override {
        SuiteDbTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        gvWorkStation = "PC01";
        gvUserID = "U01";
        exec(cn, "INSERT INTO Supp (SuppNo, SuppName) VALUES ('S01', 'A');\n"
                 "INSERT INTO xxNO (NoCode, NoBy, NoNext) VALUES ('SIN', 'A', 5)");
        rno = cn->execute("SELECT RNo FROM Supp")->text(0).toLongLong();
        textfile::write(install.dat() + "/in.csv", "SuppNo,SuppName\n'S02','B'\n");
    }

    // Concatenates supplier rows, next numbers and the log count into one string, so a single
    // comparison shows whether any routine changed data.
    QString snapshot() {
        QString out;
        for (const char* q : {"SELECT SuppNo, SuppName, EditInfo FROM Supp", "SELECT NoNext FROM xxNO",
                              "SELECT COUNT(*) FROM xxAPLOG"})
            for (auto rs = cn->execute(q); !rs->eof(); rs->moveNext())
                for (int i = 0; i < rs->fieldCount(); ++i)
                    out += rs->text(i) + "|";
        return out;
    }

    // r and dat are captured by value, so each lambda holds its own RNo and folder.
    std::vector<Op> ops() {
        const long long r = rno;
        const QString dat = install.dat();
        return {
            {"getRst", false,
             [](const QString& t) {
                 std::shared_ptr<sql::Recordset> x;
                 return !getRst("SELECT * FROM " + t, x);
             }},
            {"getRec", false,
             [](const QString& t) {
                 std::shared_ptr<sql::Recordset> x;
                 return !getRec(t, "1 = 1", x);
             }},
            {"getRecByRNo", false,
             [r](const QString& t) {
                 std::shared_ptr<sql::Recordset> x;
                 return !getRecByRNo(t, r, x);
             }},
            {"QryByKey", false,
             [](const QString& t) {
                 std::shared_ptr<sql::Recordset> x;
                 return !QryByKey(t, "SuppNo", "'S01'", x);
             }},
            {"QryByKeyText", false, [](const QString& t) { return !QryByKeyText(t, "SuppNo", "S01"); }},
            {"basADODB_GetRecCount", false,
             [](const QString& t) { return GetRecCount("SELECT * FROM " + t) == 0; }},
            {"DumpTable", false, [dat](const QString& t) { return !DumpTable(gCnn, t, dat + "/dump.txt"); }},
            {"DelByKey", true, [](const QString& t) { return !DelByKey(t, "SuppNo", "S01"); }},
            {"DelByPKey", true, [](const QString& t) { return !DelByPKey(t, "SuppNo", "S01"); }},
            {"DelByRNo", true, [r](const QString& t) { return !DelByRNo(t, r); }},
            {"DelTable", true, [](const QString& t) { return !DelTable(t, ""); }},
            {"TXChkLock", true, [r](const QString& t) { return !TXChkLock(t, r); }},
            {"TXUnLock", true, [r](const QString& t) { return !TXUnLock(t, r); }},
            {"TXChkLockByKey", true, [](const QString& t) { return !TXChkLockByKey(t, "S01"); }},
            {"TXUnLockByKEY", true, [](const QString& t) { return !TXUnLockByKEY(t, "S01"); }},
            {"getNoMDB", true,
             [](const QString&) {
                 // n starts at -7 so that a failing getNoMDB is also seen to leave its output
                 // untouched.
                 long long n = -7;
                 return !getNoMDB("SIN", "A", n) && n == -7;
             }},
            {"WriteAPLog", true,
             [](const QString&) {
                 // WriteAPLog returns nothing, so its entry always counts as failed; only the
                 // error record and the message box show what it did.
                 WriteAPLog("P", "A", "M");
                 return true;
             }},
            {"LoadTextToDB", true,
             [dat](const QString& t) {
                 // c must still be -1 after the refused load.
                 long c = -1;
                 return !LoadTextToDB(dat + "/in.csv", t, c) && c == -1;
             }},
        };
    }

    // Runs the operations; those expected to fail must report once under their label.
    void expectFailures(const QString& table, bool onlyWrites) {
        const QString before = snapshot();
        for (const Op& op : ops()) {
            // With onlyWrites set, read routines are passed over, since the locked and read-only
            // cases still allow reading.
            if (onlyWrites && !op.writes) continue;
            boxes.clear();
            EXPECT_TRUE(op.failed(table)) << op.label;
            EXPECT_EQ(errorRecords(op.label), 1) << op.label;
            EXPECT_EQ(boxes.boxes.size(), 1) << op.label;
        }
        if (!onlyWrites) {
            // GetNextRNo returns 0 on failure without an error record or box, so it is checked
            // apart from the list.
            EXPECT_EQ(GetNextRNo(table), 0); // silent, as always
        }
        // After a lost connection nothing can be read back, so the data comparison runs only while
        // the connection is open.
        if (cn->isOpen()) {
            EXPECT_EQ(snapshot(), before);
        }
    }

    long long rno = 0;
};

TEST_P(FaultsTest, MissingTable) {
    // With xxAPLOG and xxNO dropped too, WriteAPLog and getNoMDB fail even though they ignore the
    // table name.
    exec(cn, "DROP TABLE xxAPLOG;\nDROP TABLE xxNO");
    const QString before = cn->execute("SELECT SuppNo, SuppName FROM Supp")->text(1);
    for (const Op& op : ops()) {
        boxes.clear();
        EXPECT_TRUE(op.failed("NoSuchTable")) << op.label;
        EXPECT_EQ(errorRecords(op.label), 1) << op.label;
        EXPECT_EQ(boxes.boxes.size(), 1) << op.label;
    }
    EXPECT_EQ(GetNextRNo("NoSuchTable"), 0);
    EXPECT_EQ(cn->execute("SELECT SuppName FROM Supp")->text(0), before);
}

TEST_P(FaultsTest, LostConnection) {
    if (isPostgres()) {
        // On PostgreSQL a second session ends the test connection's server process; on SQLite the
        // connection is simply closed.
        auto admin = connect(cntStr);
        const QString pid = gCnn->execute("SELECT pg_backend_pid()")->text(0);
        admin->execute("SELECT pg_terminate_backend(" + pid + ")");
    } else {
        gCnn->close();
    }
    expectFailures("Supp", false);
}

// Another process holds a write transaction: reads go on, every write is
// refused after the wait and reported.
TEST_P(FaultsTest, SQLiteFileLockedByAnotherProcess) {
    if (isPostgres()) GTEST_SKIP() << "a server has no file to lock";
    QProcess holder;
    // The helper tool holds a write transaction and prints HELD once it does; the test waits for
    // that line, up to 20 seconds per read.
    holder.start(QStringLiteral(MTL_RACE_TOOL),
                 {"hold", cntStr, "0", "HOLDER", install.log() + "/hold.ERR", "120"});
    ASSERT_TRUE(holder.waitForStarted());
    while (!holder.readAllStandardOutput().contains("HELD"))
        ASSERT_TRUE(holder.waitForReadyRead(20000));
    // Reopens with a one-second connection timeout so each refused write gives up quickly.
    gCnn->close();
    gCnn = std::make_shared<sql::Connection>();
    gCnn->setConnectionTimeout(1);
    gCnn->open(cntStr);
    std::shared_ptr<sql::Recordset> rows;
    // Reading still works while the other process holds its write transaction.
    EXPECT_TRUE(getRec("Supp", "1 = 1", rows));
    rows.reset();
    expectFailures("Supp", true);
    holder.kill();
    holder.waitForFinished();
    EXPECT_TRUE(TXChkLock("Supp", rno)); // free again once the other process is gone
}

TEST_P(FaultsTest, ReadOnlyFile) {
    if (isPostgres()) GTEST_SKIP() << "a server has no file to open read-only";
    gCnn->close();
    gCnn = std::make_shared<sql::Connection>();
    // Mode=Read opens the same file read-only, so reads succeed and every write routine must fail.
    gCnn->open(cntStr + ";Mode=Read");
    std::shared_ptr<sql::Recordset> rows;
    EXPECT_TRUE(getRec("Supp", "1 = 1", rows));
    rows.reset();
    expectFailures("Supp", true);
}

MTL_INSTANTIATE_DB_TEST(FaultsTest);

} // namespace
