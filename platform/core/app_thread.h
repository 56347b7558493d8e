#pragma once

#include <QCoreApplication>
#include <QThread>

#include <optional>
#include <type_traits>

namespace app_thread_detail {

// A worker's request, run on the application's thread by runThere.
class Request {
public:
    virtual void run() = 0;

protected:
    ~Request() = default;
};

// Queues the request for the application's thread and waits until it has run
// there. The request and what it writes pass between the threads through a
// lock of the standard library, which a thread checker follows; Qt's own
// event queue and semaphores are out of its sight.
void runThere(Request& request);

} // namespace app_thread_detail

// Runs f on the application's thread and gives what it returns: at once when
// called there (or when there is no application), otherwise through the
// application's events while the calling thread waits. For what a worker
// thread must not do itself, such as showing a message box or adding to the
// error reports the program watches. The application's thread must be running
// its events meanwhile (not waiting for the worker).
template <class F> std::invoke_result_t<F&> onAppThread(F&& f) {
    using Result = std::invoke_result_t<F&>;
    using Fn = std::remove_reference_t<F>;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) return f();
    if constexpr (std::is_void_v<Result>) {
        struct Call final : app_thread_detail::Request {
            explicit Call(Fn& g) : fn(g) {}
            void run() override { fn(); }
            Fn& fn;
        } call(f);
        app_thread_detail::runThere(call);
    } else {
        struct Call final : app_thread_detail::Request {
            explicit Call(Fn& g) : fn(g) {}
            void run() override { result.emplace(fn()); }
            Fn& fn;
            std::optional<Result> result;
        } call(f);
        app_thread_detail::runThere(call);
        return std::move(*call.result);
    }
}
