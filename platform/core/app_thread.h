#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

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
    if constexpr (std::is_void_v<Result>) {
        QMetaObject::invokeMethod(
            app, [&f] { f(); }, Qt::BlockingQueuedConnection);
    } else {
        std::optional<Result> result;
        QMetaObject::invokeMethod(
            app, [&f, &result] { result.emplace(f()); }, Qt::BlockingQueuedConnection);
        return std::move(*result);
    }
}
