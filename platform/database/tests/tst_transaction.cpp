/*
 * Checks sql::Transaction on each database the DbTest fixture runs against, over a one-column
 * table t that SetUp creates. It covers commit and scope-end rollback, and an inner guard joining
 * an outer one. On SQLite only, it shows an immediate transaction locking out another writer and a
 * reader outlasting a commit held through a raw sqlite3 handle. A connection closed inside a guard
 * must not make the guard's end throw.
 */
#include "platform/database/transaction.h"

#include "platform/core/failure.h"
#include "testing/database/db_fixture.h"

#include <sqlite3.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

namespace {

using testing_support::DbTest;

class TransactionTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        exec(cn, "CREATE TABLE t (k integer)");
    }
    // Counts through cn itself, so inside a guard it also sees that guard's uncommitted rows.
    int rows() { return cn->execute("SELECT COUNT(*) AS N FROM t")->text("N").toInt(); }
    void insert(int k) { cn->execute(QStringLiteral("INSERT INTO t VALUES (%1)").arg(k)); }
};

TEST_P(TransactionTest, CommitKeepsAndLeavingTheScopeRollsBack) {
    {
        sql::Transaction tx(*cn);
        EXPECT_FALSE(tx.joined());
        EXPECT_TRUE(cn->inTransaction());
        insert(1);
        tx.commit();
    }
    EXPECT_FALSE(cn->inTransaction());
    EXPECT_EQ(rows(), 1);
    {
        sql::Transaction tx(*cn);
        insert(2);
    }
    // The second guard ended without commit, so its insert of 2 was rolled back and the count
    // stays 1.
    EXPECT_FALSE(cn->inTransaction());
    EXPECT_EQ(rows(), 1);
    // The insert into a table that does not exist throws before commit(), so the destructor rolls
    // back the insert of 3.
    EXPECT_THROW(
        {
            sql::Transaction tx(*cn);
            insert(3);
            cn->execute("INSERT INTO missing_table VALUES (1)");
            tx.commit();
        },
        Failure);
    EXPECT_EQ(rows(), 1);
    EXPECT_FALSE(cn->inTransaction());
}

TEST_P(TransactionTest, JoinsTheCallersTransaction) {
    {
        sql::Transaction outer(*cn);
        {
            sql::Transaction inner(*cn, sql::Transaction::Kind::Immediate);
            EXPECT_TRUE(inner.joined());
            insert(1);
            inner.commit(); // leaves the decision to the outer one
        }
        EXPECT_TRUE(cn->inTransaction());
        {
            sql::Transaction inner(*cn);
            insert(2);
        } // an inner guard never ends the caller's transaction
        EXPECT_TRUE(cn->inTransaction());
        EXPECT_EQ(rows(), 2);
    }
    // Leaving outer without commit rolls back both inserts, even the one whose joined guard called
    // commit().
    EXPECT_EQ(rows(), 0);
}

// The write lock of an immediate transaction is taken before anything is read,
// so another connection cannot write in between (PostgreSQL locks rows instead).
TEST_P(TransactionTest, ImmediateHoldsOffOtherWritersOnSQLite) {
    if (isPostgres()) GTEST_SKIP() << "PostgreSQL locks the rows read FOR UPDATE instead";
    auto other = std::make_shared<sql::Connection>();
    other->setConnectionTimeout(1);
    other->open(cntStr);
    {
        sql::Transaction tx(*cn, sql::Transaction::Kind::Immediate);
        // cn took SQLite's write lock when the immediate guard began, so other's insert runs out
        // its time-out and throws.
        EXPECT_THROW(other->execute("INSERT INTO t VALUES (9)"), Failure);
    }
    other->execute("INSERT INTO t VALUES (9)");
    {
        sql::Transaction tx(*cn); // deferred: no lock until the first write
        // Succeeds because the deferred guard has written nothing; its rollback leaves other's
        // rows 9 and 10 in place.
        other->execute("INSERT INTO t VALUES (10)");
    }
    EXPECT_EQ(rows(), 2);
    other->close();
}

TEST_P(TransactionTest, AQueryWaitsOutAWritersCommitOnSQLite) {
    if (isPostgres()) GTEST_SKIP() << "PostgreSQL readers never wait for writers";
    insert(1);
    const QString path = sql::parseConnectionString(cntStr).value("data source");
    auto reader = std::make_shared<sql::Connection>();
    reader->setConnectionTimeout(1);
    reader->open(cntStr);
    // Another process's writer holds the file exclusively, as it does while it
    // commits, for longer than the reader's time-out but not the retries.
    std::promise<void> held;
    std::thread writer([&] {
        sqlite3* db = nullptr;
        sqlite3_open(path.toUtf8().constData(), &db);
        sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
        held.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    });
    // Waits until the writer holds its exclusive lock, so the query surely starts while the file
    // is busy.
    held.get_future().wait();
    EXPECT_EQ(reader->execute("SELECT COUNT(*) AS N FROM t")->text("N"), "1");
    writer.join();
    reader->close();
}

TEST_P(TransactionTest, ALostConnectionDoesNotThrowFromTheEnd) {
    {
        sql::Transaction tx(*cn);
        insert(1);
        // The guard's rollback finds the connection closed and returns without a statement, so its
        // end does not throw.
        cn->close();
    }
    EXPECT_FALSE(cn->inTransaction());
}

MTL_INSTANTIATE_DB_TEST(TransactionTest);

} // namespace
