#include "db/startup.h"

#include "app/globals.h"
#include "app/logs.h"
#include "app/signon.h"
#include "db/catalogue.h"
#include "db/connect.h"
#include "db/rights.h"
#include "platform/core/dialogs.h"
#include "platform/core/program.h"
#include "platform/core/settings_store.h"
#include "platform/database/database.h"
#include "platform/document/fonts.h"

namespace startup {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The suite connection given to the run. Without a password of its own it
// takes the one the settings store keeps for the program, as InitGCNT does.
bool connectGiven(const QString& cntStr) {
    const QString key = store::GetSetting(kAppSys, kSectionKv, kKeyApId);
    gvDBPwd = Encrypt(store::GetSetting(kAppOrb, kSectionDbPwd, key), scrambleKey());
    gvCntStr = gvDBPwd.isEmpty() ? cntStr : addDBPwd(cntStr, gvDBPwd);
    if (!ConnectADO(gvCntStr, gCnn)) {
        gvPrompt = QStringLiteral("連線失敗!") + kCrLf + sql::maskPasswords(gvCntStr) + kCrLf;
        dlg::MsgBox(gvPrompt, dlg::Icon::Error);
        return false;
    }
    SetDBType();
    return true;
}

} // namespace

Outcome run(const Options& options) {
    Outcome outcome;
    // A failure no step handles is the entry's own; the window is told
    // apart because only the window program makes one.
    bool makingWindow = false;
    try {
        fonts::registerSubstitutions();
        InitGlobal(options.iniFile, options.iniFolder);
        InitMsgDB();

        const bool connected = options.connect ? connectGiven(*options.connect) : InitGCNT();
        if (options.stopWithoutConnection && (!connected || !gCnn || !gCnn->isOpen())) {
            outcome.stoppedAt = Step::Connection;
            return outcome;
        }

        makingWindow = true;
        if (options.createWindow) outcome.window = options.createWindow();
        makingWindow = false;

        if (options.signOn)
            handOverSignOn(options.signOn->menuCntStr, options.signOn->grpId, options.signOn->userId);
        if (!SetRight(program::id(), gvPrompt, &outcome.denied)) {
            // the reason first, the catalogue's stop text below it
            gvPrompt = gvPrompt + kCrLf + LocalMsg(QStringLiteral("ProgStopRun"));
            dlg::MsgBox(gvPrompt, dlg::Icon::Error, dlg::Buttons::Ok);
            outcome.stoppedAt = Step::Rights;
        }
        return outcome;
    } catch (...) {
        WriteErr(QStringLiteral("sub_Main"));
        outcome.stoppedAt = makingWindow ? Step::Window : Step::Entry;
        return outcome;
    }
}

} // namespace startup
