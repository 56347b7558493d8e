// SIGINT and SIGTERM stopping a program's work cleanly, raised in this process.
#include "app/stop_signals.h"

#include "platform/core/failure.h"
#include "platform/core/safefile.h"
#include "testing/temp_install.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using testing_support::readAll;
using testing_support::TempInstall;

namespace {

// For what another thread does: true as soon as it holds, false when it
// still does not after a generous while (a hang, not a slow machine).
bool eventually(const std::function<bool()>& holds) {
    for (int i = 0; i < 4000; ++i) {
        if (holds()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return holds();
}

struct Handling {
    void* handler;
    int flags;
    bool operator==(const Handling&) const = default;
};
Handling handlingOf(int sig) {
    struct sigaction now {};
    ::sigaction(sig, nullptr, &now);
    return {reinterpret_cast<void*>(now.sa_handler), now.sa_flags};
}

// The signal cancels the work handed over, stops the writers (a file begun
// after it is refused and the earlier one stays whole), gives 128 + its
// number, and hands the next signal to the handling that was there before.
// Once the instance is gone, writers work again.
TEST(StopOnSignals, SignalCancelsTheWorkStopsTheWritersAndGivesItsStatus) {
    for (const int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        TempInstall install;
        const QString path = install.dat() + "/out.txt";
        safefile::write(path, "old");
        safefile::catchSignals();
        const Handling before = handlingOf(sig);
        std::atomic<int> cancelled{0};
        {
            StopOnSignals stop;
            EXPECT_NE(handlingOf(sig), before) << "the signal is not taken";
            stop.cancels([&] { ++cancelled; });
            EXPECT_EQ(stop.signal(), 0);
            EXPECT_FALSE(stop.stopped());
            ASSERT_EQ(::raise(sig), 0);
            // noted in the handler itself, before the watcher wakes
            EXPECT_EQ(stop.signal(), sig);
            EXPECT_TRUE(stop.stopped());
            EXPECT_TRUE(eventually([&] { return cancelled.load() == 1; }));
            EXPECT_EQ(handlingOf(sig), before) << "a second signal would not end the program";
            EXPECT_EQ(safefile::writersStopped(), sig);
            try {
                safefile::write(path, "new");
                ADD_FAILURE() << "written after the signal";
            } catch (const Failure& f) {
                EXPECT_EQ(f.number(), FailNo::Cancelled);
            }
            EXPECT_EQ(readAll(path), "old");
            EXPECT_EQ(safefile::openTemporaryFiles(), 0);
            EXPECT_EQ(StopOnSignals::statusAfter(stop.signal()), 128 + sig);
            stop.cancels({});
        }
        EXPECT_EQ(cancelled.load(), 1) << "cancelled once for one signal";
        EXPECT_EQ(handlingOf(sig), before);
        EXPECT_EQ(safefile::writersStopped(), 0);
        safefile::write(path, "new");
        EXPECT_EQ(readAll(path), "new");
    }
}

// Work handed over after the signal came is cancelled at once, and once
// only (the watcher, waking later, leaves it); work handed over and taken
// back before the signal is never touched.
TEST(StopOnSignals, WorkHandedOverAfterTheSignalIsCancelledAtOnceAndOnce) {
    std::atomic<int> earlier{0}, later{0};
    {
        StopOnSignals stop;
        stop.cancels([&] { ++earlier; });
        stop.cancels({});
        ASSERT_EQ(::raise(SIGINT), 0);
        stop.cancels([&] { ++later; });
        EXPECT_EQ(later.load(), 1);
    } // the watcher has read the signal when it is joined
    EXPECT_EQ(later.load(), 1);
    EXPECT_EQ(earlier.load(), 0);
}

// The handler reaches its pipe through static state: a second instance while
// one lives would take it over, so it is refused, and the first goes on
// working. Once the first is gone, another may be made.
TEST(StopOnSignals, SecondLiveInstanceIsRefused) {
    std::atomic<int> cancelled{0};
    {
        StopOnSignals first;
        first.cancels([&] { ++cancelled; });
        try {
            StopOnSignals second;
            ADD_FAILURE() << "a second instance was made";
        } catch (const Failure& f) {
            EXPECT_EQ(f.number(), FailNo::Generic);
        }
        ASSERT_EQ(::raise(SIGTERM), 0);
        EXPECT_EQ(first.signal(), SIGTERM);
        EXPECT_TRUE(eventually([&] { return cancelled.load() == 1; })) << "the first lost its pipe";
        first.cancels({});
    }
    StopOnSignals again;
    EXPECT_EQ(again.signal(), 0) << "a signal of the earlier run";
    EXPECT_EQ(safefile::writersStopped(), 0);
}

TEST(StopOnSignals, WorkCancelledWithoutASignalCountsAsInterrupted) {
    EXPECT_EQ(StopOnSignals::statusAfter(0), 130);
    EXPECT_EQ(StopOnSignals::statusAfter(SIGTERM), 143);
}

} // namespace
