/*
 * Checks the Shell* launchers. The tests cover exit codes, a wait with a timeout, waiting for a
 * window titled as finished, and finding a program's main window. A start failure is reported as
 * kShellStartFailed plus errno. The tests also check how a command line is split into quoted
 * words, and that the window style reaches the program through KV_SHOWWINDOW. ShellExitCode and
 * ShellFinished keep Qt events running while they wait, and ShellWait does not. The window tests
 * share one Xvfb server per suite, may add a small framing window manager, and read window
 * properties through xcb.
 */
#include "util/shell.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Programs this test process started that are still running, by name.
QList<pid_t> childrenNamed(const QByteArray& name) {
    // Reads each /proc/<pid>/stat and keeps running processes whose name and parent match.
    QList<pid_t> found;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number) continue;
        QFile stat("/proc/" + entry + "/stat");
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray line = stat.readAll();
        // The name lies between the first '(' and the last ')', because a name may itself contain
        // blanks or parentheses.
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        // After ") " the first field is the state and the second is the parent pid. Zombies ("Z")
        // are left out.
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (line.mid(open + 1, close - open - 1) == name && rest.size() > 1 && rest[0] != "Z" &&
            rest[1].toInt() == ::getpid())
            found << pid;
    }
    return found;
}

// Hides DISPLAY for the length of a scope: no X11 at all.
class NoDisplay {
public:
    // Whether DISPLAY was set is kept apart from its value, so that an empty DISPLAY is restored
    // while an unset one stays unset.
    NoDisplay() : saved_(qgetenv("DISPLAY")), had_(qEnvironmentVariableIsSet("DISPLAY")) {
        qunsetenv("DISPLAY");
    }
    ~NoDisplay() {
        if (had_) qputenv("DISPLAY", saved_);
    }

private:
    QByteArray saved_;
    bool had_;
};

// Without DISPLAY, ShellHwnd finds no window. ShellWait reports kWaitEnded and not the exit code.
TEST(ShellStart, ExitCodesAndOutcomes) {
    NoDisplay noX;
    EXPECT_EQ(ShellExitCode("sh -c \"exit 3\""), 3);
    EXPECT_EQ(ShellExitCode("false"), 1);
    EXPECT_EQ(ShellExitCode("true"), 0);
    EXPECT_EQ(ShellFinished("sh -c \"exit 5\""), 5); // no window to watch: it only waits
    // The shell kills itself with SIGTERM, so the result is 128 + 15 = 143.
    EXPECT_EQ(ShellExitCode("sh -c \"kill -TERM $$\""), 128 + SIGTERM);
    EXPECT_EQ(ShellWait("false"), kWaitEnded);
    EXPECT_EQ(ShellWait("sh -c \"exit 9\"", 1, 10000), kWaitEnded);
    EXPECT_EQ(ShellHwnd("true"), 0u);
}

// Each launcher returns the same negative value, kShellStartFailed plus errno: ENOENT for a
// missing or empty command, and EACCES for a file that cannot be run.
TEST(ShellStart, MissingProgramGivesTheStartFailure) {
    QTemporaryDir dir;
    const QString missing = dir.path() + "/no-such-program";
    const QString notRunnable = dir.path() + "/data.txt";
    QFile f(notRunnable);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("plain text");
    f.close();
    const struct {
        QString command;
        long expected;
    } cases[] = {
        {missing + " --flag", kShellStartFailed + ENOENT},
        {"", kShellStartFailed + ENOENT},
        {"no-such-program-anywhere", kShellStartFailed + ENOENT},
        {notRunnable, kShellStartFailed + EACCES},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShellWait(c.command, 6, 5000), c.expected) << c.command.toStdString();
        EXPECT_EQ(ShellExitCode(c.command), c.expected) << c.command.toStdString();
        EXPECT_EQ(ShellFinished(c.command), c.expected) << c.command.toStdString();
        EXPECT_EQ(ShellHwnd(c.command), 0u) << c.command.toStdString();
        EXPECT_LT(c.expected, 0);
    }
}

// Checks how a command line is split into words and that no shell ever sees it.
TEST(ShellStart, CommandLineIsSplitAndNeverHandedToAShell) {
    QTemporaryDir dir;
    // a shell would write the file; started directly, echo just prints the words
    const QString file = dir.path() + "/made-by-a-shell";
    // echo receives ">" and ";" as plain words, so the file is never created.
    EXPECT_EQ(ShellExitCode("echo hi > " + file + " ; touch " + file), 0);
    EXPECT_FALSE(QFile::exists(file));
    // blanks inside double quotes stay in the word, """ is a quote of its own
    EXPECT_EQ(ShellExitCode(R"(sh -c "exit $#" x "one word" "two """quoted""" words")"), 2);
    // The word "a"""b" becomes a"b, which is 3 characters long.
    EXPECT_EQ(ShellExitCode(R"(sh -c "exit ${#1}" x "a"""b")"), 3);

    // a program in a folder with blanks in its name, quoted
    QDir(dir.path()).mkdir("my programs");
    const QString program = dir.path() + "/my programs/seven";
    QFile script(program);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nexit 7\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(ShellExitCode("\"" + program + "\""), 7);
    // Without quotes the path splits at the blank, and ".../my" is not found.
    EXPECT_EQ(ShellExitCode(program), kShellStartFailed + ENOENT); // unquoted: ".../my" is no program
}

TEST(ShellStart, WindowStyleReachesTheStartedProgram) {
    const struct {
        int style;
        long seen;
    } cases[] = {{0, 0}, {1, 1}, {3, 3}, {6, 6}, {-1, 6}, {7, 6}, {-5, 6}};
    for (const auto& c : cases)
        EXPECT_EQ(ShellExitCode("sh -c \"exit $KV_SHOWWINDOW\"", c.style), c.seen) << c.style;
    EXPECT_EQ(ShellExitCode("sh -c \"exit $KV_SHOWWINDOW\""), 6);
}

TEST(ShellStart, WaitTimesOutAndLeavesTheProgramRunning) {
    QElapsedTimer clock;
    clock.start();
    // On timeout the wait returns kWaitTimeout after at least the full timeout and does not end
    // the program.
    EXPECT_EQ(ShellWait("sleep 60", 6, 1000), kWaitTimeout);
    EXPECT_GE(clock.elapsed(), 1000);
    const QList<pid_t> sleeping = childrenNamed("sleep");
    // Exactly one sleep child is left running. The test ends and reaps it so that the next check
    // starts clean.
    ASSERT_EQ(sleeping.size(), 1);
    EXPECT_EQ(::kill(sleeping[0], 0), 0);
    ::kill(sleeping[0], SIGTERM);
    int status = 0;
    EXPECT_EQ(::waitpid(sleeping[0], &status, 0), sleeping[0]);
    EXPECT_TRUE(WIFSIGNALED(status));
    // A timeout of 0 also gives kWaitTimeout for a program that is still running.
    EXPECT_EQ(ShellWait("sleep 60", 6, 0), kWaitTimeout);
    for (const pid_t pid : childrenNamed("sleep"))
        ::kill(pid, SIGTERM);
}

// The timer is due 20 ms after it is set, well inside the 300 ms the program runs.
TEST(ShellStart, ExitCodeKeepsEventsRunningWhileWaitBlocksThem) {
    bool fired = false;
    QTimer::singleShot(20, [&] { fired = true; });
    EXPECT_EQ(ShellWait("sleep 0.3"), kWaitEnded);
    // ShellWait does not process events, so the timer is still pending when it returns.
    EXPECT_FALSE(fired);
    EXPECT_EQ(ShellExitCode("sleep 0.3"), 0);
    // ShellExitCode processes events while it waits, so the timer that was pending fires.
    EXPECT_TRUE(fired);

    fired = false;
    QTimer::singleShot(20, [&] { fired = true; });
    EXPECT_EQ(ShellFinished("sleep 0.3"), 0);
    EXPECT_TRUE(fired);
}

// ---- X11 ------------------------------------------------------------------

// A virtual X server on a free display for the window tests.
class VirtualDisplay {
public:
    VirtualDisplay() {
        server_.setProgram("Xvfb");
        // With -displayfd 1 the server prints its chosen display number on stdout, ending with a
        // newline. With -noreset it survives its clients disconnecting between tests.
        server_.setArguments(
            {"-displayfd", "1", "-noreset", "-nolisten", "tcp", "-screen", "0", "640x480x24"});
        server_.start();
        if (!server_.waitForStarted(5000)) {
            problem_ = "Xvfb cannot be started: " + server_.errorString();
            return;
        }
        QByteArray number;
        // Output is gathered until a newline arrives, waiting up to 10 s for each read.
        while (!number.contains('\n') && server_.waitForReadyRead(10000))
            number += server_.readAllStandardOutput();
        if (!number.contains('\n')) {
            problem_ =
                "Xvfb gave no display number: " + QString::fromLocal8Bit(server_.readAllStandardError());
            return;
        }
        // For example, "1\n" becomes the display name ":1".
        name_ = ":" + number.trimmed();
    }
    ~VirtualDisplay() {
        server_.terminate();
        // The server gets 5 s to end after terminate, then it is killed.
        if (!server_.waitForFinished(5000)) server_.kill();
    }
    bool ok() const { return !name_.isEmpty(); }
    QString problem() const { return problem_; }
    QByteArray name() const { return name_; }

private:
    QProcess server_;
    QByteArray name_;
    QString problem_;
};

// Interns the atom, creating it if needed. A failed reply gives XCB_ATOM_NONE, and the reply is
// freed in either case.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// Reads up to 1024 32-bit units of any type. The value is empty when there is no reply.
QByteArray propertyOf(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    QByteArray value;
    if (reply)
        value = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                           xcb_get_property_value_length(reply));
    std::free(reply);
    return value;
}

// The smallest window manager that matters here: it frames every window that
// asks to be mapped (so the program's window is no longer a child of the
// screen) and keeps _NET_CLIENT_LIST, as real window managers do.
class FramingWindowManager {
public:
    explicit FramingWindowManager(const QByteArray& display) {
        connection_ = xcb_connect(display.constData(), nullptr);
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        clientList_ = atom(connection_, "_NET_CLIENT_LIST");
        // Only one client can select substructure redirect on the root window, so the request
        // fails if another window manager is running.
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_generic_error_t* error =
            xcb_request_check(connection_, xcb_change_window_attributes_checked(connection_, screen_->root,
                                                                                XCB_CW_EVENT_MASK, &mask));
        ok_ = error == nullptr;
        std::free(error);
        // The event thread is started only when the redirect was granted.
        if (ok_) thread_ = std::thread([this] { run(); });
    }
    // The thread is joined before the connection it uses is closed. _NET_CLIENT_LIST is deleted so
    // that later tests under no manager do not find stale entries.
    ~FramingWindowManager() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        xcb_delete_property(connection_, screen_->root, clientList_);
        xcb_disconnect(connection_);
    }
    bool ok() const { return ok_; }
    // The number of map requests framed so far, which the test thread reads.
    std::atomic<int> framed{0};

private:
    void run() {
        while (!stop_) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                // The mask drops the high bit that marks an event as sent by a client.
                if ((event->response_type & 0x7f) == XCB_MAP_REQUEST) {
                    const xcb_window_t client = reinterpret_cast<xcb_map_request_event_t*>(event)->window;
                    const xcb_window_t frame = xcb_generate_id(connection_);
                    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, frame, screen_->root, 0, 0, 200, 150,
                                      1, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, 0, nullptr);
                    // The save set returns the client to the root window if this connection goes
                    // away.
                    xcb_change_save_set(connection_, XCB_SET_MODE_INSERT, client);
                    // The client is placed at (5, 20) inside its 200x150 frame, so it is no longer
                    // a child of the root.
                    xcb_reparent_window(connection_, client, frame, 5, 20);
                    xcb_map_window(connection_, frame);
                    xcb_map_window(connection_, client);
                    // Each framed client is appended to the root window's _NET_CLIENT_LIST.
                    xcb_change_property(connection_, XCB_PROP_MODE_APPEND, screen_->root, clientList_,
                                        XCB_ATOM_WINDOW, 32, 1, &client);
                    xcb_flush(connection_);
                    ++framed;
                }
                std::free(event);
            }
            // Waits up to 10 ms for new events, so stop_ is checked often.
            pollfd ready{xcb_get_file_descriptor(connection_), POLLIN, 0};
            ::poll(&ready, 1, 10);
        }
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
    xcb_atom_t clientList_ = 0;
    bool ok_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class WindowTest : public ::testing::Test {
protected:
    // One server is started for the whole suite. SetUp skips every test if it failed to start.
    static void SetUpTestSuite() { display_ = new VirtualDisplay; }
    static void TearDownTestSuite() {
        delete display_;
        display_ = nullptr;
    }
    void SetUp() override {
        if (!display_->ok())
            GTEST_SKIP() << "no X server could be started, window tests skipped: "
                         << display_->problem().toStdString();
        // DISPLAY points at the virtual server so that the programs the tests start use it.
        // TearDown restores the old value, or unsets DISPLAY when there was none.
        savedDisplay_ = qgetenv("DISPLAY");
        qputenv("DISPLAY", display_->name());
        connection_ = xcb_connect(display_->name().constData(), nullptr);
        ASSERT_EQ(xcb_connection_has_error(connection_), 0);
    }
    void TearDown() override {
        if (connection_) xcb_disconnect(connection_);
        if (!savedDisplay_.isNull())
            qputenv("DISPLAY", savedDisplay_);
        else
            qunsetenv("DISPLAY");
    }
    // Builds a command line of the quoted helper path, the exit code, the delay in ms and the
    // quoted title.
    static QString helper(int exitCode, int delayMs, const QString& title) {
        return QStringLiteral("\"%1\" %2 %3 \"%4\"")
            .arg(MTL_TITLED_WINDOW)
            .arg(exitCode)
            .arg(delayMs)
            .arg(title);
    }
    // The window must be the helper's main window; the helper is then ended.
    void expectMainWindowAndEnd(quint32 window) {
        ASSERT_NE(window, 0u);
        // The window must be titled "working" and carry a 4-byte _NET_WM_PID.
        EXPECT_EQ(propertyOf(connection_, window, atom(connection_, "_NET_WM_NAME")), "working");
        const QByteArray pidBytes = propertyOf(connection_, window, atom(connection_, "_NET_WM_PID"));
        ASSERT_EQ(pidBytes.size(), 4);
        std::uint32_t pid = 0;
        std::memcpy(&pid, pidBytes.constData(), 4);
        // Exactly one child with the helper's name runs, and its pid matches the one on the
        // window.
        EXPECT_EQ(childrenNamed("util_titled_win"), QList<pid_t>({pid_t(pid)})); // names cut to 15
        ::kill(pid_t(pid), SIGTERM);
        int status = 0;
        ::waitpid(pid_t(pid), &status, 0);
    }

    static VirtualDisplay* display_;
    QByteArray savedDisplay_;
    xcb_connection_t* connection_ = nullptr;
};
VirtualDisplay* WindowTest::display_ = nullptr;

TEST_F(WindowTest, FinishedClosesTheProgramsWindowAndGivesItsExitCode) {
    // the helper exits with the given code only when asked to close, with 99 when left alone
    const struct {
        const char* title;
        int code;
    } cases[] = {{"FINISHED", 42}, {"finished: report done", 43}, {"Finished", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ShellFinished(helper(c.code, 300, c.title)), c.code) << c.title;
}

TEST_F(WindowTest, HwndIsTheMainWindowNotItsDialog) {
    expectMainWindowAndEnd(ShellHwnd(helper(0, 0, "-")));
    // A program that shows no window gives 0.
    EXPECT_EQ(ShellHwnd("sleep 0.2"), 0u); // a program without a window
}

TEST_F(WindowTest, UnderAWindowManagerTheClientListIsUsed) {
    FramingWindowManager manager(display_->name());
    // The manager fails only if another client already holds the redirect on the root window.
    ASSERT_TRUE(manager.ok()) << "another window manager holds the display";
    EXPECT_EQ(ShellFinished(helper(45, 300, "FINISHED ok")), 45);
    expectMainWindowAndEnd(ShellHwnd(helper(0, 0, "-")));
    // At least four map requests were framed over the two helper runs.
    EXPECT_GE(manager.framed.load(), 4);
}

} // namespace
