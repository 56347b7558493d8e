#include "util/shell.h"

#include "util/x11_windows.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int kTickMs = 100;
constexpr int kWindowWaitMs = 5000;

// Programs this process started and stopped waiting for; reaped once they end
// so they do not linger as zombies.
std::vector<pid_t>& leftRunning() {
    // One list shared by every call, built on first use.
    static std::vector<pid_t> pids;
    return pids;
}

void reapLeftRunning() {
    auto& pids = leftRunning();
    // A waitpid result of the pid means the process is reaped, and ECHILD means it is no longer a
    // child; either way its entry is dropped. Entries still running (result 0) stay.
    pids.erase(std::remove_if(pids.begin(), pids.end(),
                              [](pid_t pid) {
                                  int status = 0;
                                  const pid_t got = ::waitpid(pid, &status, WNOHANG);
                                  return got == pid || (got < 0 && errno == ECHILD);
                              }),
               pids.end());
}

struct Started {
    pid_t pid = 0;
    int error = 0;
};

Started start(const QString& commandLine, int windowStyle) {
    reapLeftRunning();
    // Styles outside 0 to 6 become kShellDefaultStyle.
    if (windowStyle < 0 || windowStyle > 6) windowStyle = kShellDefaultStyle;
    const QStringList words = QProcess::splitCommand(commandLine);
    // Nothing is spawned for an empty command, and callers get kShellStartFailed + ENOENT.
    if (words.isEmpty() || words.first().isEmpty()) return {0, ENOENT};

    // argv points into the buffers of args, so args must stay alive and unchanged until
    // posix_spawnp returns.
    std::vector<QByteArray> args;
    args.reserve(words.size());
    for (const QString& word : words)
        args.push_back(word.toLocal8Bit());
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (QByteArray& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    QByteArray style = "KV_SHOWWINDOW=" + QByteArray::number(windowStyle);
    std::vector<char*> envp;
    for (char** e = environ; e && *e; ++e)
        if (qstrncmp(*e, "KV_SHOWWINDOW=", 14) != 0) envp.push_back(*e);
    envp.push_back(style.data());
    envp.push_back(nullptr);

    // the started program begins with default signal handling and nothing blocked,
    // whatever this program has set for itself
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    // posix_spawnp returns an error number instead of setting errno, and searches PATH when
    // argv[0] has no slash.
    const int error = ::posix_spawnp(&pid, argv[0], nullptr, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    if (error != 0) return {0, error};
    return {pid, 0};
}

// A normal end gives its exit status, and a signal gives 128 plus its number, e.g. 137 for SIGKILL
// (9); any other status gives kWaitFailed.
long exitCodeOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return kWaitFailed;
}

// The exit code once the process has ended, nullopt while it runs.
std::optional<long> poll(pid_t pid) {
    int status = 0;
    for (;;) {
        const pid_t got = ::waitpid(pid, &status, WNOHANG);
        if (got == pid) return exitCodeOf(status);
        if (got == 0) return std::nullopt;
        // Interrupted waits are retried. Other errors, such as ECHILD for a process already
        // reaped, give kWaitFailed.
        if (errno != EINTR) return kWaitFailed;
    }
}

// One turn of the user interface: pending events run for a tick.
void letEventsRun() {
    // Without an application object there is no event loop, so the tick is slept away.
    if (!QCoreApplication::instance()) {
        ::usleep(kTickMs * 1000);
        return;
    }
    // A nested loop that the timer quits after one tick, so queued events, user input included,
    // run while the caller waits.
    QEventLoop loop;
    QTimer::singleShot(kTickMs, &loop, &QEventLoop::quit);
    loop.exec();
}

void leaveRunning(pid_t pid) {
    leftRunning().push_back(pid);
}

} // namespace

// The program's own exit code is discarded: an ended program gives kWaitEnded unless waiting
// itself failed.
long ShellWait(const QString& commandLine, int windowStyle, long timeoutMs) {
    const Started started = start(commandLine, windowStyle);
    if (started.pid == 0) return kShellStartFailed + started.error;
    const pid_t pid = started.pid;
    QDeadlineTimer deadline =
        timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(qint64(timeoutMs));

    // Where pidfd_open fails, pidfd is negative and the loop falls back to short sleeps.
    const int pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
    for (;;) {
        const std::optional<long> code = poll(pid);
        if (code) {
            if (pidfd >= 0) ::close(pidfd);
            return *code == kWaitFailed ? kWaitFailed : kWaitEnded;
        }
        if (deadline.hasExpired()) break;
        // Each turn waits at most one second, so the deadline is checked again; a 2500 ms time-out
        // gives turns of 1000, 1000 and 500 ms.
        const qint64 left = deadline.isForever() ? 1000 : std::min<qint64>(deadline.remainingTime(), 1000);
        if (pidfd >= 0) {
            // The pidfd becomes readable when the process ends, which ends the poll early.
            pollfd ready{pidfd, POLLIN, 0};
            ::poll(&ready, 1, int(left));
        } else {
            ::usleep(useconds_t(std::min<qint64>(left, 10) * 1000));
        }
    }
    if (pidfd >= 0) ::close(pidfd);
    // A program still running at the time-out goes to the shared list, so a later start reaps it.
    leaveRunning(pid);
    return kWaitTimeout;
}

long ShellExitCode(const QString& commandLine, int windowStyle) {
    const Started started = start(commandLine, windowStyle);
    if (started.pid == 0) return kShellStartFailed + started.error;
    for (;;) {
        // Events run before the first check, so even a program that ends at once costs one tick.
        letEventsRun();
        if (const std::optional<long> code = poll(started.pid)) return *code;
    }
}

long ShellFinished(const QString& commandLine, int windowStyle) {
    const Started started = start(commandLine, windowStyle);
    if (started.pid == 0) return kShellStartFailed + started.error;
    x11::Display display;
    // A program shows its window some time after it starts, so the search goes
    // on with every turn until there is one to watch.
    quint32 window = 0;
    bool closeAsked = false;
    for (;;) {
        if (display.ok() && !closeAsked) {
            // Searched each turn until found, because the window appears some time after the
            // start; once found, the same window is watched.
            if (window == 0) window = display.topLevelWindowOf(started.pid);
            if (window != 0 && display.Title(window).toUpper().startsWith(QStringLiteral("FINISHED"))) {
                display.requestClose(window);
                // The close is asked only once; the routine still waits for the program to end and
                // returns its own exit code.
                closeAsked = true;
            }
        }
        if (const std::optional<long> code = poll(started.pid)) return *code;
        letEventsRun();
    }
}

quint32 ShellHwnd(const QString& commandLine, int windowStyle) {
    const Started started = start(commandLine, windowStyle);
    if (started.pid == 0) return 0;
    // Listed before anything else, since ShellHwnd never waits for the program and every return
    // leaves it running.
    leaveRunning(started.pid);
    x11::Display display;
    if (!display.ok()) return 0;
    // as long as a freshly started program needs to put up its window
    const QDeadlineTimer deadline(kWindowWaitMs);
    for (;;) {
        if (const quint32 window = display.topLevelWindowOf(started.pid)) return window;
        siginfo_t ended{};
        // peek only: the program stays in the list of those left running and is reaped there
        const bool gone =
            ::waitid(P_PID, id_t(started.pid), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 || ended.si_pid != 0;
        // Gives up after kWindowWaitMs (5 s) or when the program ends without a window.
        if (deadline.hasExpired() || gone) return 0;
        letEventsRun();
    }
}
