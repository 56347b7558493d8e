#include "app/main/bmMain.h"

#include "app/logs.h"
#include "app/shutdown.h"
#include "db/startup.h"
#include "db/windows/rights_buttons.h"
#include "platform/core/dialogs.h"
#include "platform/core/failure.h"
#include "platform/core/program.h"
#include "platform/instance/running_copy.h"
#include "purchase_summary/windows/fmMTL630.h"

#include <QApplication>
#include <QDir>
#include <QLockFile>

#include <memory>

#include <unistd.h>

namespace {

std::unique_ptr<QLockFile> g_instance;
fmMTL630* g_window = nullptr;

} // namespace

namespace {

// The lock and the running copy's socket, per program and user.
QString singleInstancePath(const QString& suffix) {
    // Qt gives no temporary folder when TMPDIR names one that does not exist;
    // the lock then belongs there all the same (and fails there), not in "/".
    QString folder = QDir::tempPath();
    if (folder.isEmpty()) folder = qEnvironmentVariable("TMPDIR");
    return folder + QStringLiteral("/%1-%2.%3").arg(program::id()).arg(getuid()).arg(suffix);
}

// A later start asked for the window: it comes out of the task bar and to the
// front, or the window it is waiting on (a picker, the preview, a box) does.
void bringForward() {
    if (!g_window) return;
    if (g_window->isMinimized()) g_window->setWindowState(g_window->windowState() & ~Qt::WindowMinimized);
    QWidget* front = QApplication::activeModalWidget();
    if (!front) front = g_window;
    if (front->isMinimized()) front->setWindowState(front->windowState() & ~Qt::WindowMinimized);
    front->raise();
    front->activateWindow();
}

} // namespace

QString singleInstanceLockPath() {
    return singleInstancePath(QStringLiteral("lock"));
}

QString runningCopySocketPath() {
    return singleInstancePath(QStringLiteral("socket"));
}

void destroyMainWindow() {
    delete g_window;
    g_window = nullptr;
}

bool takeSingleInstance() {
    if (g_instance) return true;
    const QString path = singleInstanceLockPath();
    auto lock = std::make_unique<QLockFile>(path);
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        // Only a copy that holds the lock ends the program quietly; a lock
        // that cannot be made at all is a failure to report.
        if (lock->error() == QLockFile::LockFailedError) return false;
        const QString reason = lock->error() == QLockFile::PermissionError ? QStringLiteral("沒有權限建立")
                                                                           : QStringLiteral("無法建立");
        throw Failure(FailNo::PathAccess,
                      QStringLiteral("單一執行鎖定檔") + reason + QStringLiteral(": ") + path);
    }
    g_instance = std::move(lock);
    return true;
}

void releaseSingleInstance() {
    running_copy::stopListening();
    g_instance.reset();
}

fmMTL630* mainWindow() {
    return g_window;
}

int Main() {
    try {
        dlg::setTitle(program::id());
        if (!takeSingleInstance()) {
            // the running copy comes forward; this one ends as if never started
            running_copy::askToComeForward(runningCopySocketPath());
            return 0;
        }
        if (!QDir::setCurrent(program::folder()))
            throw Failure(FailNo::PathNotFound, QStringLiteral("Path not found: ") + program::folder());
        startup::Options start;
        // made before the rights check, which names the buttons the user has no right to
        start.createWindow = [] {
            destroyMainWindow();
            g_window = new fmMTL630;
            return static_cast<QObject*>(g_window);
        };
        const startup::Outcome started = startup::run(start);
        if (started.stoppedAt != startup::Step::None) return 1;
        hideDeniedButtons(g_window, started.denied);
        g_window->show();
        // without it a later start only ends: nothing to report
        running_copy::listen(runningCopySocketPath(), bringForward);
        return -1;
    } catch (...) {
        WriteErr(QStringLiteral("sub_Main"));
        return 1;
    }
}
