#pragma once

#include "platform/core/thread_safety.h"

#include <QString>

#include <atomic>
#include <functional>
#include <thread>

#include <csignal>

// For a program that writes files: SIGINT and SIGTERM while it works stop it
// cleanly. The work in progress is cancelled through what the program hands
// to cancels() (a database cancel), no output file is begun after the signal
// (the program asks signal() between its steps), and a file being written
// stops too (safefile::stopWriters): it is not put in place, the earlier file
// stays and the temporary file goes. The program ends with
// statusAfter(signal()), 128 + the signal's number, as a shell reports a
// program a signal ended.
//
// A signal handler may do next to nothing, so it only notes the signal and
// writes its number into a pipe; a thread of its own reads it and cancels.
// After the first signal the earlier handling is back (the safe writer's,
// installed first so that it lies beneath), so that a second one ends the
// program at once without leaving a temporary file.
//
// The handler reaches the pipe through static state, so one instance lives
// at a time: a second while the first lives is refused with a Failure.
class StopOnSignals {
public:
    StopOnSignals();
    ~StopOnSignals();
    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;

    // The signal that came, or 0.
    int signal() const { return signal_.load(); }
    bool stopped() const { return signal() != 0; }
    // What a signal is to cancel while it runs (empty: nothing); called once,
    // on the watcher's thread, or at once here when the signal came before.
    // Safe from any thread.
    void cancels(std::function<void()> cancel);

    // 128 + the signal, as a shell reports a program a signal ended; work
    // cancelled without a signal counts as SIGINT.
    static int statusAfter(int signal) { return 128 + (signal ? signal : SIGINT); }

private:
    static void handler(int sig);
    void watch();
    void restore();

    static constexpr int kSignals[2] = {SIGINT, SIGTERM};
    // the write end the handler uses, -1 when none; set before the handler is
    // installed and taken away only once no handler is writing to it
    static std::atomic<int> writeEnd_;
    static std::atomic<int> writing_;
    static std::atomic<int> signal_;
    static std::atomic<bool> alive_;
    static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
                  "used in a signal handler");
    int readEnd_ = -1;
    struct sigaction previous_[2]{};
    std::thread watcher_;
    threadsafe::Mutex lock_, restoreLock_;
    bool restored_ MTL_GUARDED_BY(restoreLock_) = false;
    std::function<void()> cancel_ MTL_GUARDED_BY(lock_);
    bool cancelCalled_ MTL_GUARDED_BY(lock_) = false;
};
