/*
 * Tests ADD_SIN and UPD_SIN on SQLite and PostgreSQL through the SuiteDbTest fixture. Each test
 * builds a record with awkward values, writes it through gCnn or a second connection, and reads
 * the stored row back through cn. It checks how values are converted, that the RNo read back names
 * the caller's own row, how numbers round per backend, rollback, the columns an update keeps, and
 * how failures are counted per label. For a concurrent insert, SQLite uses a statement trace hook
 * and PostgreSQL uses a trigger blocked on an advisory lock.
 */
#include "slips/sin.h"

#include "platform/core/text.h"
#include "platform/database/transaction.h"
#include "testing/db/suite_fixture.h"

#include <QThread>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

using testing_support::SuiteDbTest;

namespace {

// SQLite: runs `between` once, as the statement after the next INSERT starts,
// on every connection opened while the hook is installed.
std::function<void()> between;
bool insertSeen = false;

// Trace callback for SQLITE_TRACE_STMT, where the third argument is the sqlite3_stmt. Once an
// INSERT has been seen, the next statement of any kind fires `between`; insertSeen stays set until
// the hook is destroyed.
int onStatement(unsigned, void*, void* statement, void*) {
    const char* text = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
    if (!between || !text) return 0;
    if (std::strncmp(text, "INSERT", 6) == 0) {
        insertSeen = true;
    } else if (insertSeen) {
        // The callback is moved out and cleared before it runs, so a statement it runs cannot fire
        // it again, and a test can check that it ran by seeing `between` empty.
        auto run = std::move(between);
        between = nullptr;
        run();
    }
    return 0;
}

int hookConnection(sqlite3* db, const char**, const sqlite3_api_routines*) {
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, onStatement, nullptr);
    return SQLITE_OK;
}

class StatementHook {
public:
    // An auto extension applies only to connections opened after it is registered, so a connection
    // opened before the hook is not traced.
    StatementHook() { sqlite3_auto_extension(reinterpret_cast<void (*)()>(hookConnection)); }
    // Unregisters the extension and resets both globals, so a later test starts with no pending
    // callback.
    ~StatementHook() {
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(hookConnection));
        between = nullptr;
        insertSeen = false;
    }
};

class SinTest : public SuiteDbTest {
protected:
    // The expected results are that SuppNo keeps its apostrophe, STKNo is trimmed to "K1", InQty
    // reads 12.5, RcvQty "abc" is stored as 0 rather than null, the empty SendDate is stored as
    // null, and SInDate gains " 00:00:00".
    SINRec line() {
        SINRec r;
        r.SPODate = "2024/01/02";
        r.SInDate = QDate(2024, 1, 5);
        r.SinNo = "A2401-001";
        r.DeptNo = "D01";
        r.SuppNo = "O'Hara";
        r.SlipType = "IN";
        r.TaxRate = 0.05;
        r.Paid = "N";
        r.ItemNo = 1;
        r.STKNo = " K1 ";
        r.InQty = "12.5kg";
        r.Unit = "箱";
        r.InPrice = "100";
        r.InAmt = 1250;
        r.QryQty = 3;
        r.RcvQty = "abc";
        r.Remark = "x'; DROP TABLE Sin; --";
        r.UserID = "U01";
        r.UpdUserID = "U01";
        r.SlipDate = "2024/01/05 15:30:00";
        r.SendDate = "";
        return r;
    }
    std::shared_ptr<sql::Recordset> row(long long rno) {
        return cn->execute("SELECT * FROM Sin WHERE RNo = " + QString::number(rno));
    }
    int rows() { return cn->execute("SELECT COUNT(*) FROM Sin")->text(0).toInt(); }
};

TEST_P(SinTest, InsertsConvertedValuesAndReadsBackTheRecordNumber) {
    SINRec r = line();
    ASSERT_TRUE(ADD_SIN(r, gCnn));
    // The apostrophe must be doubled inside the generated literal, which is why the injection-like
    // Remark is stored verbatim.
    EXPECT_TRUE(gvSQL.contains("'O''Hara'"));
    const long long first = r.RNo.toLongLong();
    EXPECT_GT(first, 0);
    auto rs = row(first);
    ASSERT_FALSE(rs->eof());
    EXPECT_EQ(rs->text("SuppNo"), "O'Hara");
    EXPECT_EQ(rs->text("STKNo"), "K1");
    EXPECT_EQ(text::Val(rs->text("InQty")), 12.5);
    EXPECT_EQ(text::Val(rs->text("RcvQty")), 0.0);
    EXPECT_FALSE(rs->field("RcvQty").isNull());
    EXPECT_EQ(rs->text("Remark"), "x'; DROP TABLE Sin; --");
    EXPECT_EQ(rs->text("SInDate"), "2024/01/05 00:00:00");
    EXPECT_EQ(rs->text("SlipDate"), "2024/01/05 15:30:00");
    EXPECT_TRUE(rs->field("SendDate").isNull());
    EXPECT_FALSE(rs->text("FileDate").isEmpty());
    EXPECT_TRUE(rs->field("UpdDate").isNull());
    rs->close();

    // The number read back is this connection's own insert, even when another
    // connection inserted in between.
    auto other = connect(cntStr);
    // `other` inserts between two inserts on gCnn, and r3's RNo must still find r3's own row.
    SINRec r2 = line();
    ASSERT_TRUE(ADD_SIN(r2, other));
    SINRec r3 = line();
    r3.SinNo = "third";
    ASSERT_TRUE(ADD_SIN(r3, gCnn));
    EXPECT_EQ(row(r3.RNo.toLongLong())->text("SinNo"), "third");
    EXPECT_NE(r2.RNo, r3.RNo);
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// Numbers reach the statement as written, so the column rounds them once:
// PostgreSQL's four places round half away from zero, SQLite keeps them.
TEST_P(SinTest, NumbersReachTheColumnAsWritten) {
    // Each case gives the text assigned to InAmt and the value each backend reads back. For
    // example, "-0.00005" stays as is on SQLite and becomes -0.0001 on PostgreSQL.
    struct Case {
        const char* typed;
        double sqlite;
        double postgres;
    };
    const Case cases[] = {
        {"1.23445", 1.23445, 1.2345},
        {"-0.00005", -0.00005, -0.0001},
        {"12.5e1", 125, 125},
        {"1e-40", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SINRec r = line();
        r.InAmt = c.typed;
        ASSERT_TRUE(ADD_SIN(r, gCnn));
        EXPECT_EQ(text::Val(row(r.RNo.toLongLong())->text("InAmt")), isPostgres() ? c.postgres : c.sqlite);
    }
    SINRec huge = line();
    huge.InAmt = "1e16";
    // The value 1e16 must make ADD_SIN return false on either backend.
    EXPECT_FALSE(ADD_SIN(huge, gCnn));
}

// Another workstation's insert lands after this connection's insert and
// before it reads the number back, so the newest row is the other's: only
// the connection's own identity statement still names its own row.
TEST_P(SinTest, AnInsertInBetweenDoesNotChangeTheNumberReadBack) {
    auto other = connect(cntStr);
    const QString theirs = "INSERT INTO Sin (SinNo) VALUES ('between')";
    SINRec mine = line();
    mine.SinNo = "mine";
    bool added = false;
    // `other` was opened before the hook existed, so only `own` is traced. Its INSERT arms the
    // hook, and the statement after it, which reads the number back, runs `between` first, so
    // `other`'s row lands in between.
    if (!isPostgres()) {
        StatementHook hook;
        auto own = connect(cntStr);
        between = [&] { other->execute(theirs); };
        added = ADD_SIN(mine, own);
        // If `between` is still set, `own` never ran a statement after its INSERT.
        EXPECT_FALSE(between) << "the hook never ran";
    } else {
        // The insert waits in a trigger for a lock another connection holds;
        // that connection inserts its own row, then lets the insert go on.
        exec(cn,
             "CREATE FUNCTION wait_for_other() RETURNS trigger AS $$ BEGIN PERFORM pg_advisory_lock(630); "
             "PERFORM pg_advisory_unlock(630); RETURN NEW; END $$ LANGUAGE plpgsql");
        exec(cn, "CREATE TRIGGER sin_waits AFTER INSERT ON Sin FOR EACH ROW WHEN (NEW.SinNo = 'mine') "
                 "EXECUTE FUNCTION wait_for_other()");
        // The trigger fires only for SinNo 'mine' and blocks on lock 630 while the thread holds
        // it. The thread polls pg_locks, for at most 2000 rounds of 5 ms, until a waiter appears,
        // then inserts 'between' and releases the lock.
        std::atomic<int> stage{0}; // 1: lock held, 2: done, -1: failed
        std::thread workstation([&] {
            sql::Connection c;
            try {
                c.open(cntStr);
                c.execute("SELECT pg_advisory_lock(630)");
                stage = 1;
                // advisory locks belong to one database: only this test's can match
                const QString waiting = "SELECT COUNT(*) FROM pg_locks l JOIN pg_database d ON d.oid = "
                                        "l.database WHERE d.datname = current_database() AND l.locktype = "
                                        "'advisory' AND l.objid = 630 AND NOT l.granted";
                for (int i = 0; i < 2000 && c.execute(waiting)->text(0) == "0"; ++i)
                    QThread::msleep(5);
                c.execute(theirs);
                c.execute("SELECT pg_advisory_unlock(630)");
                stage = 2;
            } catch (...) {
                stage = -1;
            }
            c.close();
        });
        // ADD_SIN must not start before the lock is held, or the trigger would not block. If stage
        // is -1, the insert runs unblocked and the check after join fails.
        while (stage == 0)
            QThread::msleep(5);
        added = ADD_SIN(mine, gCnn);
        workstation.join();
        EXPECT_EQ(stage, 2);
    }
    ASSERT_TRUE(added);
    // The caller's RNo names "mine" even though MAX(RNo) belongs to 'between'.
    EXPECT_EQ(row(mine.RNo.toLongLong())->text("SinNo"), "mine");
    const long long newest = cn->execute("SELECT MAX(RNo) FROM Sin")->text(0).toLongLong();
    EXPECT_EQ(cn->execute("SELECT SinNo FROM Sin WHERE RNo = " + QString::number(newest))->text(0),
              "between");
    EXPECT_EQ(rows(), 2);
}

TEST_P(SinTest, InsideARolledBackTransactionLeavesNothing) {
    auto own = connect(cntStr);
    {
        // The transaction is destroyed without a commit. RNo is already set inside it, but cn sees
        // no row afterwards.
        sql::Transaction tx(*own);
        SINRec r = line();
        ASSERT_TRUE(ADD_SIN(r, own));
        EXPECT_GT(r.RNo.toLongLong(), 0);
    }
    EXPECT_EQ(rows(), 0);
}

TEST_P(SinTest, UpdateKeepsInsertOnlyColumns) {
    SINRec r = line();
    ASSERT_TRUE(ADD_SIN(r, gCnn));
    const QString fileDate = row(r.RNo.toLongLong())->text("FileDate");
    // QryQty and UserID are changed here but must stay 3 and U01. UPD_SIN sets FileDate to itself,
    // so it is never overwritten.
    r.QryQty = 99;
    r.UserID = "OTHER";
    r.UpdUserID = "U02";
    r.InQty = 7;
    r.SendDate = "2024/02/01";
    ASSERT_TRUE(UPD_SIN(r, gCnn));
    EXPECT_TRUE(gvSQL.contains(" FileDate =  FileDate "));
    auto rs = row(r.RNo.toLongLong());
    EXPECT_EQ(text::Val(rs->text("QryQty")), 3.0);
    EXPECT_EQ(rs->text("UserID"), "U01");
    EXPECT_EQ(rs->text("UpdUserID"), "U02");
    EXPECT_EQ(text::Val(rs->text("InQty")), 7.0);
    EXPECT_EQ(rs->text("SendDate"), "2024/02/01 00:00:00");
    EXPECT_EQ(rs->text("FileDate"), fileDate);
    EXPECT_FALSE(rs->text("UpdDate").isEmpty());
    rs->close();

    // A deleted row: true, nothing changes.
    exec(cn, "DELETE FROM Sin");
    // Updating a row that no longer exists still returns true.
    EXPECT_TRUE(UPD_SIN(r, gCnn));
    EXPECT_EQ(rows(), 0);
}

TEST_P(SinTest, FailuresAreReportedUnderTheirLabels) {
    SINRec r = line();
    r.RNo = 5;
    // Both the null connection and the dropped table make ADD_SIN fail and leave RNo at 5. Three
    // failures give two ADD_SIN records, one UPD_SIN record and three entries in boxes.
    std::shared_ptr<sql::Connection> none;
    EXPECT_FALSE(ADD_SIN(r, none));
    EXPECT_EQ(r.RNo, 5);
    exec(cn, "DROP TABLE Sin");
    EXPECT_FALSE(ADD_SIN(r, gCnn));
    EXPECT_EQ(r.RNo, 5);
    EXPECT_FALSE(UPD_SIN(r, gCnn));
    EXPECT_EQ(errorRecords("ADD_SIN"), 2);
    EXPECT_EQ(errorRecords("UPD_SIN"), 1);
    EXPECT_EQ(boxes.boxes.size(), 3);
}

TEST_P(SinTest, ALostConnectionLeavesNoRow) {
    // PostgreSQL ends gCnn's backend from another session, while SQLite closes gCnn itself. Either
    // way, each call logs one error and cn still sees no row.
    if (isPostgres()) {
        auto admin = connect(cntStr);
        admin->execute("SELECT pg_terminate_backend(" + gCnn->execute("SELECT pg_backend_pid()")->text(0) +
                       ")");
    } else {
        gCnn->close();
    }
    SINRec r = line();
    EXPECT_FALSE(ADD_SIN(r, gCnn));
    EXPECT_FALSE(UPD_SIN(r, gCnn));
    EXPECT_EQ(errorRecords("ADD_SIN"), 1);
    EXPECT_EQ(errorRecords("UPD_SIN"), 1);
    EXPECT_EQ(rows(), 0);
}

MTL_INSTANTIATE_DB_TEST(SinTest);

} // namespace
