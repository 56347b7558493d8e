/*
 * Sets up what every fuzz target shares and installs a box interceptor that ends the run through
 * fail() on any box. init must run once, before anything shows a box; the application, settings
 * folder and interceptor are statics, so they last for the whole process. allowBoxes and
 * boxesShown share two flags with the interceptor: message boxes may be let through and counted,
 * while input boxes always stop the run.
 */
#include "fuzz/harness.h"

#include "platform/core/dialogs.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace fuzz {
namespace {

// Off by default. When on, message boxes are answered Ok and counted instead of stopping the run.
bool g_boxesAllowed = false;
int g_boxesShown = 0;

class BoxIsAFinding : public dlg::Interceptor {
public:
    dlg::Answer message(const dlg::Box& box) override {
        if (!g_boxesAllowed) fail("no box is shown", box.text);
        ++g_boxesShown;
        return dlg::Answer::Ok;
    }
    // fail never returns, so no value follows it.
    std::optional<QString> input(const dlg::Box& box) override { fail("no input box is shown", box.text); }
};

} // namespace

void init(int* argc, char*** argv, bool gui) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QTemporaryDir config;
    // Settings written during a run go to a temporary folder that lasts for the process.
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    // Static, so the application outlives init and every input.
    static std::unique_ptr<QCoreApplication> app;
    if (gui)
        app = std::make_unique<QGuiApplication>(*argc, *argv);
    else
        app = std::make_unique<QCoreApplication>(*argc, *argv);
    static BoxIsAFinding boxes;
    dlg::setInterceptor(&boxes);
}

void allowBoxes(bool allow) {
    g_boxesAllowed = allow;
}

int boxesShown() {
    return g_boxesShown;
}

void fail(const char* invariant, const QString& detail) {
    std::fprintf(stderr, "\n==fuzz== invariant broken: %s\n==fuzz== %s\n", invariant, qPrintable(detail));
    std::fflush(stderr);
    std::abort();
}

void splitAt(const QByteArray& in, char sep, QByteArray* head, QByteArray* rest) {
    const qsizetype at = in.indexOf(sep);
    if (at < 0) {
        *head = in;
        *rest = QByteArray();
    } else {
        *head = in.left(at);
        *rest = in.mid(at + 1);
    }
}

} // namespace fuzz
