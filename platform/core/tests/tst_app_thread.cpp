#include "platform/core/app_thread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

// What a worker hands to the application's thread and back: plain data, no
// lock of its own, written on one side and read on the other.
struct Handed {
    std::vector<int> asked;
    QThread* ranOn = nullptr;
    int seen = 0;
};

// A worker's request runs on the application's thread while the worker
// waits; what the worker wrote before asking is there for it, and what it
// wrote (and returned) is there for the worker after. Many rounds, both with a
// result and without one, so that a hand-over a thread checker cannot see
// shows up there as a race.
TEST(AppThread, WorkersRequestRunsOnTheApplicationsThreadAndHandsDataBothWays) {
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    QThread* app = QCoreApplication::instance()->thread();
    ASSERT_EQ(QThread::currentThread(), app);
    constexpr int kRounds = 200;
    Handed handed;
    std::vector<int> sums;
    std::vector<QThread*> voidThreads;
    QEventLoop loop;
    std::thread worker([&] {
        for (int i = 0; i < kRounds; ++i) {
            handed.asked.push_back(i);
            const int sum = onAppThread([&handed] {
                handed.ranOn = QThread::currentThread();
                int s = 0;
                for (int v : handed.asked)
                    s += v;
                handed.seen = int(handed.asked.size());
                return s;
            });
            sums.push_back(sum);
            EXPECT_EQ(handed.seen, i + 1);
            EXPECT_EQ(handed.ranOn, app);
            onAppThread([&handed, &voidThreads] {
                voidThreads.push_back(QThread::currentThread());
                handed.seen = -1;
            });
            EXPECT_EQ(handed.seen, -1);
        }
        // by name: the call is made whole inside Qt, and nothing of it is
        // shared with this test's code
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    ASSERT_EQ(int(sums.size()), kRounds);
    for (int i = 0; i < kRounds; ++i)
        EXPECT_EQ(sums[size_t(i)], i * (i + 1) / 2);
    ASSERT_EQ(int(voidThreads.size()), kRounds);
    for (QThread* t : voidThreads)
        EXPECT_EQ(t, app);
}

// On the application's own thread the request runs at once, in place.
TEST(AppThread, OnTheApplicationsThreadRunsAtOnce) {
    int calls = 0;
    const auto value = onAppThread([&calls] {
        ++calls;
        return std::make_unique<int>(7);
    });
    EXPECT_EQ(calls, 1);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(*value, 7);
}

} // namespace
