#include "db/numbering.h"

#include "db/tests/race.h"
#include "platform/core/failure.h"
#include "testing/db/suite_fixture.h"

#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <set>

using testing_support::SuiteDbTest;

namespace {

class NumberingTest : public SuiteDbTest {
protected:
    QString counter(const QString& code, const QString& by, const char* column = "NoNext") {
        auto rs = cn->execute(
            QStringLiteral("SELECT %1 FROM xxNO WHERE NoCode = '%2' AND NoBy = '%3'").arg(column, code, by));
        return rs->eof() ? QString("none") : rs->text(0);
    }
    int rows(const QString& table) { return cn->execute("SELECT COUNT(*) FROM " + table)->text(0).toInt(); }
};

TEST_P(NumberingTest, FormatsTheGroupAndNumber) {
    struct Case {
        long long n;
        const char* text;
    } cases[] = {
        {1, "A2401-001"}, {5, "A2401-005"}, {999, "A2401-999"}, {1000, "A24011000"}, {12345, "A240112345"}};
    for (const auto& c : cases)
        EXPECT_EQ(formatDocNo("A2401", c.n), c.text);
}

TEST_P(NumberingTest, NewCounterThenOnAcross999) {
    long long n = 0;
    QString f;
    EXPECT_TRUE(getXXNo("SIN", "A2401", n, f));
    EXPECT_EQ(n, 1);
    EXPECT_EQ(f, "A2401-001");
    EXPECT_EQ(counter("SIN", "A2401"), "2");
    EXPECT_FALSE(counter("SIN", "A2401", "FileDate").isEmpty());

    exec(cn, "UPDATE xxNO SET NoNext = 999");
    EXPECT_TRUE(getXXNo("SIN", "A2401", n, f));
    EXPECT_EQ(f, "A2401-999");
    EXPECT_EQ(counter("SIN", "A2401"), "1000");
    EXPECT_TRUE(getXXNo("SIN", "A2401", n, f));
    EXPECT_EQ(n, 1000);
    EXPECT_EQ(f, "A24011000");

    // Without the formatted number the counter still moves on.
    EXPECT_TRUE(getNoMDB("SIN", "A2401", n));
    EXPECT_EQ(n, 1001);
    EXPECT_EQ(counter("SIN", "A2401"), "1002");
    EXPECT_FALSE(counter("SIN", "A2401", "UpdDate").isEmpty());
    // Apostrophes in code and group are literals, not statement text.
    EXPECT_TRUE(getXXNo("O'K", "B'1", n, f));
    EXPECT_EQ(f, "B'1-001");
    EXPECT_EQ(rows("xxNO"), 2);
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// The server procedure is chosen by dialect, never for SQLite or PostgreSQL;
// when it fails nothing is given out and getXXNo says so.
TEST_P(NumberingTest, ServerDialectsUseTheProcedureAndAFailureIsNoSuccess) {
    for (const char* dialect : {"MS_SQL", "SQL_DB", "ORACLE"}) {
        gDialect = sql::Dialect::ofDbType(dialect);
        boxes.clear();
        long long n = 77;
        QString f = "keep";
        EXPECT_FALSE(getXXNo("SIN", "A2401", n, f)) << dialect;
        EXPECT_EQ(n, 77);
        EXPECT_EQ(f, "keep");
        EXPECT_EQ(gvPrompt, "編號程序錯誤-NoCode:SIN/NoBy:A2401");
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_TRUE(boxes.boxes.first().text.contains("getNoNext"));
    }
    EXPECT_EQ(errorRecords("getNoNext"), 3);
    EXPECT_EQ(rows("xxAPLOG"), 3);
    EXPECT_EQ(cn->execute("SELECT ActionID FROM xxAPLOG")->text(0), "編號程序錯誤-NoCode:SIN/NoBy:A2401");
    EXPECT_EQ(counter("SIN", "A2401"), "none");
    for (const char* dialect : {"PG_SQL", "ACCESS", "SQLITE"}) {
        gDialect = sql::Dialect::ofDbType(dialect);
        long long n = 0;
        QString f;
        EXPECT_TRUE(getXXNo("C", dialect, n, f)) << dialect;
        EXPECT_EQ(n, 1);
    }
    // the dialect name text, which other programs of the suite may set,
    // does not steer numbering: the chosen dialect does
    gDialect = sql::Dialect::ofDbType("SQLITE");
    gvDBType = "ORACLE";
    long long n = 0;
    QString f;
    EXPECT_TRUE(getXXNo("C", "other", n, f));
    EXPECT_EQ(n, 1);
}

TEST_P(NumberingTest, GetNextRNo) {
    EXPECT_EQ(GetNextRNo("Supp"), 0);
    exec(cn, "INSERT INTO Supp (RNo, SuppNo) VALUES (41, 'S1');\n"
             "INSERT INTO Supp (RNo, SuppNo) VALUES (3, 'S2')");
    EXPECT_EQ(GetNextRNo("Supp"), 42);
    EXPECT_EQ(GetNextRNo("NoSuchTable"), 0);
    EXPECT_TRUE(boxes.boxes.isEmpty());
    EXPECT_EQ(errorLog(), "");
}

// Record numbers near the ends of the 64-bit range: the next number is exact
// or, past the largest long, none at all (never a value rounded onto a number
// the table holds, never an out-of-range conversion).
TEST_P(NumberingTest, GetNextRNoAtTheEndsOfTheRange) {
    exec(cn, isPostgres() ? "CREATE TABLE BigRNo (RNo bigint)" : "CREATE TABLE BigRNo (RNo INTEGER)");
    const struct Case {
        const char* highest;
        long next;
    } cases[] = {
        {"9007199254740992", 9007199254740993L}, // 2^53: the first a double cannot follow
        {"1234567890123456789", 1234567890123456790L},
        {"9223372036854775806", 9223372036854775807L}, // the largest long
        {"9223372036854775807", 0},                    // nothing above it
        {"-9223372036854775808", -9223372036854775807L},
    };
    for (const Case& c : cases) {
        exec(cn, "DELETE FROM BigRNo");
        exec(cn, QStringLiteral("INSERT INTO BigRNo (RNo) VALUES (%1)").arg(c.highest));
        EXPECT_EQ(GetNextRNo("BigRNo"), c.next) << c.highest;
    }
    EXPECT_TRUE(boxes.boxes.isEmpty());
    EXPECT_EQ(errorLog(), "");
}

// A missing counter table: reported under its label, nothing given out.
TEST_P(NumberingTest, AMissingTableIsReported) {
    exec(cn, "DROP TABLE xxNO");
    long long n = 5;
    QString f = "keep";
    EXPECT_FALSE(getXXNo("SIN", "A", n, f));
    EXPECT_EQ(n, 5);
    EXPECT_EQ(f, "keep");
    EXPECT_EQ(errorRecords("getNoMDB"), 1);
    EXPECT_EQ(rows("xxAPLOG"), 1);
    EXPECT_FALSE(cn->inTransaction());
    EXPECT_FALSE(gCnn->inTransaction());
}

class NumberingRaceTest : public NumberingTest {
protected:
    void race(bool counterExists) {
        if (counterExists) exec(cn, "INSERT INTO xxNO (NoCode, NoBy, NoNext) VALUES ('SIN', 'R1', 1)");
        QList<QStringList> args;
        for (int i = 1; i <= 8; ++i)
            args << QStringList{QStringLiteral("WS%1").arg(i), install.log() + "/race.ERR", "SIN", "R1",
                                "200"};
        const auto racers = testing_support::race("number", cntStr, args);
        std::set<long long> seen;
        int total = 0;
        for (const auto& r : racers) {
            EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
            EXPECT_FALSE(r.out.contains("BOX ")) << r.out.toStdString();
            for (const QString& line : r.out.split('\n', Qt::SkipEmptyParts)) {
                const QStringList parts = line.split(' ');
                if (parts.size() != 3 || parts[0] != "NO") continue;
                ++total;
                const long long n = parts[1].toLongLong();
                EXPECT_EQ(parts[2], formatDocNo("R1", n));
                EXPECT_TRUE(seen.insert(n).second) << "number " << n << " handed out twice";
            }
        }
        EXPECT_EQ(total, 1600);
        ASSERT_EQ(seen.size(), 1600u);
        EXPECT_EQ(*seen.begin(), 1);
        EXPECT_EQ(*seen.rbegin(), 1600); // no gap
        EXPECT_EQ(counter("SIN", "R1"), "1601");
        EXPECT_EQ(rows("xxNO"), 1);
        EXPECT_EQ(rows("xxAPLOG"), 0);
    }
};

TEST_P(NumberingRaceTest, EightWorkstationsDrawFromAnExistingCounter) {
    race(true);
}

TEST_P(NumberingRaceTest, EightWorkstationsCreateTheCounterTogether) {
    race(false);
}

// True once sessions of the database wait for at least n locks (a row's
// holder by its transaction, the row by its tuple).
bool sessionsWait(const std::shared_ptr<sql::Connection>& cn, int n) {
    const QString waiting =
        QStringLiteral("SELECT COUNT(*) FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid "
                       "WHERE a.datname = current_database() AND NOT l.granted");
    for (int i = 0; i < 1200; ++i) {
        if (cn->execute(waiting)->text(0).toInt() >= n) return true;
        QThread::msleep(50);
    }
    return false;
}

// Four workstations queue for a counter row that one workstation holds and
// that passes, when it lets go, to a fifth that keeps it. A server's lock
// wait starts afresh when a waiter moves up to the head of the queue; the
// request as a whole still waits no longer than the connection's lock wait
// (here 3 s): each gets its number or gives up as a lock wait within it. One
// that gives up has its transaction rolled back once, so the driver has no
// "no transaction in progress" to warn about.
TEST_P(NumberingTest, WorkstationsQueuedForACounterWaitNoLongerThanTheLockWait) {
    constexpr int kLockWaitSeconds = 3;
    constexpr qint64 kSlackMs = 1000; // starting a statement, the machine's load: well below a second wait
    exec(cn, "INSERT INTO xxNO (NoCode, NoBy, NoNext) VALUES ('SIN', 'Q1', 1)");
    QStringList kinds{cntStr};
    if (isPostgres()) kinds << testing_support::pgThroughOdbc(cntStr);
    for (int k = 0; k < kinds.size(); ++k) {
        const QString& kind = kinds[k];
        SCOPED_TRACE(kind.startsWith("Provider=MSDASQL") ? "through ODBC" : "own driver");
        const auto errFile = [&](int ws) {
            return install.log() + QStringLiteral("/%1-WS%2.ERR").arg(k).arg(ws);
        };
        auto holder = connect(cntStr);
        holder->beginTrans(true);
        holder->execute("UPDATE xxNO SET NoNext = 1 WHERE NoCode = 'SIN' AND NoBy = 'Q1'");
        auto keeper =
            testing_support::startRacers("holdno", cntStr, {{"WS0", errFile(0), "SIN", "Q1", "5"}}, 0);
        if (isPostgres())
            ASSERT_TRUE(sessionsWait(cn, 1));
        else
            QThread::msleep(500);
        QList<QStringList> args;
        for (int i = 1; i <= 4; ++i)
            args << QStringList{QStringLiteral("WS%1").arg(i), errFile(i), "SIN", "Q1",
                                QString::number(kLockWaitSeconds)};
        auto waiters = testing_support::startRacers("nomdb", kind, args, 1000);
        if (isPostgres())
            ASSERT_TRUE(sessionsWait(cn, 5)); // the keeper and the four in the queue
        else
            QThread::msleep(1500);
        // most of their wait has gone when the row passes on
        QThread::msleep(2000);
        holder->rollbackTrans();
        const auto results = testing_support::finishRacers(waiters, 120000);
        testing_support::finishRacers(keeper, 120000);
        for (int i = 0; i < int(results.size()); ++i) {
            const auto& r = results[size_t(i)];
            SCOPED_TRACE(r.out.toStdString());
            const QRegularExpressionMatch took = QRegularExpression("TOOK (\\d+)").match(r.out);
            ASSERT_TRUE(took.hasMatch());
            EXPECT_LE(took.captured(1).toLongLong(), kLockWaitSeconds * qint64{1000} + kSlackMs);
            if (!r.out.contains(
                    QRegularExpression("^NO \\d+ Q1-\\d{3}$", QRegularExpression::MultilineOption))) {
                EXPECT_TRUE(r.out.contains("FAIL"));
                QFile log(errFile(i + 1));
                ASSERT_TRUE(log.open(QIODevice::ReadOnly));
                EXPECT_TRUE(log.readAll().contains(QByteArray::number(qlonglong(FailNo::RecordLocked))));
            }
            EXPECT_FALSE(r.err.contains("no transaction in progress")) << r.err.toStdString();
        }
        holder->close();
    }
}

// getNoNext sets the code and group by position after the return value and
// reads the outputs by name: the shipped server scripts must declare exactly
// that, each in its own dialect.
TEST(NumberingScripts, ServerScriptsDeclareTheParametersNumberingSets) {
    const QString source = qEnvironmentVariable("MTL_SOURCE_DIR");
    ASSERT_FALSE(source.isEmpty()) << "MTL_SOURCE_DIR names the source tree (ctest sets it)";
    const QStringList expected{"pNoCode in", "pNoBy in", "pNoStr out", "pNoNext out"};
    const struct {
        const char* file;
        const char* header;  // starts the declaration
        const char* returns; // the return value numbering skips at position 0
    } scripts[] = {
        {"getNoNext.mssql.sql", "CREATE PROCEDURE dbo.getNoNext", "RETURN 0;"},
        {"getNoNext.oracle.sql", "CREATE OR REPLACE FUNCTION getNoNext (", ") RETURN NUMBER"},
    };
    static const QRegularExpression parameter(R"(^\s*@?(\w+)\s+(IN\s+|OUT\s+)?\w+(\(\d+\))?( OUTPUT)?,?$)");
    for (const auto& s : scripts) {
        QFile file(source + "/db/schema/" + s.file);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << s.file;
        const QString text = QString::fromUtf8(file.readAll());
        const qsizetype start = text.indexOf(s.header);
        ASSERT_GE(start, 0) << s.file;
        EXPECT_TRUE(text.contains(s.returns)) << s.file;
        QStringList declared;
        for (const QString& line : text.mid(start).split('\n').mid(1)) {
            const QRegularExpressionMatch m = parameter.match(line);
            if (!m.hasMatch()) break;
            const bool output = m.captured(2).trimmed() == "OUT" || !m.captured(4).isEmpty();
            declared << m.captured(1) + (output ? " out" : " in");
        }
        EXPECT_EQ(declared, expected) << s.file;
    }
}

MTL_INSTANTIATE_DB_TEST(NumberingTest);
MTL_INSTANTIATE_DB_TEST(NumberingRaceTest);

} // namespace
