#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <optional>
#include <type_traits>
#include <utility>

// Runs f on the application's thread and gives what it returns: at once when
// called there (or when there is no application), otherwise through the
// application's events while the calling thread waits. For what a worker
// thread must not do itself, such as showing a message box or adding to the
// error reports the program watches. The application's thread must be running
// its events meanwhile (not waiting for the worker).
template <class F> std::invoke_result_t<F&> onAppThread(F&& f) {
    using Result = std::invoke_result_t<F&>;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) return f();
    // Qt's blocking call waits on a semaphore of its own making, which a
    // thread checker does not see into. The hand-over through this atomic
    // shows it that what the caller wrote comes before f runs, and what f
    // wrote (its result too) before the caller goes on.
    std::atomic<int> stage{0};
    stage.store(1, std::memory_order_release);
    auto handOver = [&stage](auto&& g) {
        (void)stage.load(std::memory_order_acquire);
        g();
        stage.store(2, std::memory_order_release);
    };
    if constexpr (std::is_void_v<Result>) {
        QMetaObject::invokeMethod(
            app, [&] { handOver([&f] { f(); }); }, Qt::BlockingQueuedConnection);
        (void)stage.load(std::memory_order_acquire);
    } else {
        std::optional<Result> result;
        QMetaObject::invokeMethod(
            app, [&] { handOver([&f, &result] { result.emplace(f()); }); }, Qt::BlockingQueuedConnection);
        (void)stage.load(std::memory_order_acquire);
        return std::move(*result);
    }
}
