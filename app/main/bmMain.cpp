#include "app/main/bmMain.h"

#include "app/globals.h"
#include "app/logs.h"
#include "app/settings.h"
#include "db/catalogue.h"
#include "db/connect.h"
#include "db/rights.h"
#include "platform/dialogs.h"
#include "platform/failure.h"
#include "platform/fonts.h"
#include "platform/program.h"
#include "purchase_summary/fmMTL630.h"

#include <QDir>
#include <QLockFile>

#include <memory>

#include <unistd.h>

namespace {

std::unique_ptr<QLockFile> g_instance;
fmMTL630* g_window = nullptr;

} // namespace

QString SingleInstanceLockPath() {
    return QDir::tempPath() + QStringLiteral("/%1-%2.lock").arg(program::Id()).arg(getuid());
}

void DestroyMainWindow() {
    delete g_window;
    g_window = nullptr;
}

bool TakeSingleInstance() {
    if (g_instance) return true;
    auto lock = std::make_unique<QLockFile>(SingleInstanceLockPath());
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) return false;
    g_instance = std::move(lock);
    return true;
}

void ReleaseSingleInstance() {
    g_instance.reset();
}

fmMTL630* MainWindow() {
    return g_window;
}

int Main() {
    try {
        if (!TakeSingleInstance()) return 0;
        dlg::SetTitle(program::Id());
        if (!QDir::setCurrent(program::Folder()))
            throw Failure(FailNo::PathNotFound, QStringLiteral("Path not found: ") + program::Folder());
        fonts::RegisterSubstitutions();
        InitGlobal(kIniFileName);
        InitMsgDB();
        InitGCNT();

        DestroyMainWindow();
        g_window = new fmMTL630;
        if (!SetRight(program::Id(), gvPrompt, g_window)) {
            gvPrompt = gvPrompt + QStringLiteral("\r\n") + LocalMsg(QStringLiteral("ProgStopRun"));
            dlg::MsgBox(gvPrompt, dlg::Icon::Error, dlg::Buttons::Ok);
            return 1;
        }
        g_window->show();
        return -1;
    } catch (...) {
        WriteErr(QStringLiteral("sub_Main"));
        return 1;
    }
}
