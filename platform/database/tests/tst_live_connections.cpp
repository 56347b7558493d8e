#include "platform/database/database.h"

#include "platform/core/failure.h"

#include "testing/database/db_fixture.h"
#include "testing/printers.h"

#include <gtest/gtest.h>

#include <latch>
#include <memory>
#include <thread>
#include <vector>

namespace {

using testing_support::DbTest;

class LiveConnectionsTest : public DbTest {};

// Connections are made, opened, closed and destroyed on several threads at
// once (each thread's own, as a long query's worker has), while each thread
// keeps one open throughout: every one of them works, and the list of live
// connections the program closes at its end stays whole.
TEST_P(LiveConnectionsTest, ThreadsOpenAndCloseConnectionsAtOnce) {
    exec(cn, "CREATE TABLE Probe (n INTEGER)");
    exec(cn, "INSERT INTO Probe (n) VALUES (7)");
    constexpr int kThreads = 4;
    constexpr int kRounds = 12;
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    std::vector<int> sums(kThreads, 0);
    std::vector<QString> failures(kThreads);
    threads.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            try {
                auto kept = std::make_shared<sql::Connection>();
                kept->open(cntStr);
                for (int round = 0; round < kRounds; ++round) {
                    auto own = std::make_shared<sql::Connection>();
                    own->open(cntStr);
                    sums[size_t(t)] += own->execute(QStringLiteral("SELECT n FROM Probe"))->value(0).toInt();
                    own->close();
                    EXPECT_FALSE(own->isOpen());
                }
                sums[size_t(t)] += kept->execute(QStringLiteral("SELECT n FROM Probe"))->value(0).toInt();
                // the last one goes open: its destruction closes it
            } catch (const Failure& f) {
                failures[size_t(t)] = f.description();
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(failures[size_t(t)], QString());
        EXPECT_EQ(sums[size_t(t)], 7 * (kRounds + 1));
    }
    // the test's own connection, made before them all, still works
    EXPECT_EQ(cn->execute(QStringLiteral("SELECT n FROM Probe"))->value(0).toInt(), 7);
}

MTL_INSTANTIATE_DB_TEST(LiveConnectionsTest);

} // namespace
