#include "app/stop_signals.h"

#include "platform/core/failure.h"
#include "platform/core/safefile.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

std::atomic<int> StopOnSignals::writeEnd_{-1};
std::atomic<int> StopOnSignals::writing_{0};
std::atomic<int> StopOnSignals::signal_{0};
std::atomic<bool> StopOnSignals::alive_{false};

StopOnSignals::StopOnSignals() {
    bool none = false;
    if (!alive_.compare_exchange_strong(none, true))
        throw Failure(FailNo::Generic, QStringLiteral("StopOnSignals: another instance is in use"));
    signal_ = 0;
    safefile::resumeWriters();
    safefile::catchSignals();
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) != 0) return; // signals then end the program as before
    // a handler must never wait: with the pipe full the number is dropped
    // (the watcher has one to wake for already)
    ::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) | O_NONBLOCK);
    readEnd_ = ends[0];
    writeEnd_ = ends[1];
    watcher_ = std::thread([this] { watch(); });
    struct sigaction sa {};
    sa.sa_handler = &StopOnSignals::handler;
    sigemptyset(&sa.sa_mask);
    for (int i = 0; i < 2; ++i)
        ::sigaction(kSignals[i], &sa, &previous_[i]);
}

StopOnSignals::~StopOnSignals() {
    if (watcher_.joinable()) {
        restore();
        const int end = writeEnd_.exchange(-1);
        // a handler still running on another thread may hold the old number:
        // the end is closed only once none does, so that no other file that
        // gets the number can receive its byte
        while (writing_.load() != 0)
            std::this_thread::yield();
        const char stop = 0;
        for (;;) {
            if (::write(end, &stop, 1) == 1) break;
            if (errno != EINTR && errno != EAGAIN) break;
            std::this_thread::yield();
        }
        watcher_.join();
        ::close(readEnd_);
        ::close(end);
        // the stop was this run's
        safefile::resumeWriters();
    }
    alive_ = false;
}

void StopOnSignals::cancels(std::function<void()> cancel) {
    threadsafe::Locker guard(lock_);
    cancel_ = std::move(cancel);
    cancelCalled_ = false;
    if (cancel_ && signal_.load()) {
        cancelCalled_ = true;
        cancel_();
    }
}

void StopOnSignals::handler(int sig) {
    const int saved = errno;
    int none = 0;
    // the run stops before its next step even before the watcher wakes
    signal_.compare_exchange_strong(none, sig);
    safefile::stopWriters(sig);
    ++writing_;
    if (const int end = writeEnd_.load(); end >= 0) {
        const char c = char(sig);
        [[maybe_unused]] const ssize_t n = ::write(end, &c, 1);
    }
    --writing_;
    errno = saved;
}

void StopOnSignals::watch() {
    for (;;) {
        char c = 0;
        const ssize_t n = ::read(readEnd_, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || c == 0) return;
        restore();
        threadsafe::Locker guard(lock_);
        // handed over after the signal, it has been called already
        if (cancel_ && !cancelCalled_) {
            cancelCalled_ = true;
            cancel_();
        }
    }
}

void StopOnSignals::restore() {
    threadsafe::Locker guard(restoreLock_);
    if (restored_) return;
    restored_ = true;
    for (int i = 0; i < 2; ++i)
        ::sigaction(kSignals[i], &previous_[i], nullptr);
}
