// mtl630-shots DIR: starts MTL630 as it starts for a user (the settings store's
// hand-over, the installation next to the executable it is told about) and
// saves pictures of the query window, the result tab and the report preview
// into DIR, for the README.
//
//   mtl630-shots --exe-folder demo/EXE [--user ID --group GROUP] DIR
//
// The program takes the menu's hand-over once and empties it, so a program
// started before (scripts/run starts MTL630) leaves none: the tool writes it
// again, as the menu would, for the user (DEMO unless told) of the menu
// database beside the installation (FOLDER/../DAT/KVMENU.DB).
#include "app/main/bmMain.h"
#include "platform/core/program.h"
#include "platform/widgets/message_boxes.h"
#include "platform/widgets/tabs.h"
#include "purchase_summary/demo_install.h"
#include "purchase_summary/windows/fmMTL630.h"
#include "report/windows/frmPrint.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setApplicationVersion(QStringLiteral(MTL630_VERSION));
    // as the program starts: its language for Qt's texts and the dates printed
    program::useUserLocale();
    dlg::useScreenBoxes();
    QStringList args = app.arguments();
    auto option = [&](const QString& name, const QString& fallback) {
        const qsizetype at = args.indexOf(name);
        if (at < 0 || at + 1 >= args.size()) return fallback;
        QString value = args[at + 1];
        args.remove(at, 2);
        return value;
    };
    const QString exeFolder = option(QStringLiteral("--exe-folder"), {});
    const QString user = option(QStringLiteral("--user"), QStringLiteral("DEMO"));
    const QString group = option(QStringLiteral("--group"), QStringLiteral("DEMO"));
    if (exeFolder.isEmpty() || args.size() != 2) {
        std::fprintf(stderr, "usage: mtl630-shots --exe-folder FOLDER [--user ID --group GROUP] OUTDIR\n");
        return 2;
    }
    const QString out = QDir(args[1]).absolutePath();
    program::setFolder(exeFolder);
    program::setId(QStringLiteral("MTL630"));
    const QString menu = QDir(exeFolder).absoluteFilePath(QStringLiteral("../DAT/KVMENU.DB"));
    writeMenuSignOn(QStringLiteral("Provider=SQLite;Data Source=") + QDir::cleanPath(menu), user, group);
    if (Main() >= 0) return 1;
    fmMTL630* w = mainWindow();
    // larger than designed: the criteria band keeps its place, the result
    // grid takes the room
    w->resize(w->width() * 3 / 2, w->height() * 5 / 4);
    w->grab().save(out + QStringLiteral("/query.png"));
    w->tabPage->selectTab(1);
    w->grab().save(out + QStringLiteral("/result.png"));
    QTimer::singleShot(200, [&] {
        frmPrint& preview = frmPrint::instance();
        // the size a laptop gives it: every button of the strip in view
        preview.showNormal();
        preview.resize(1280, 720);
        preview.grab().save(out + QStringLiteral("/preview.png"));
        preview.hide();
    });
    w->tabPage->selectTab(0);
    w->cmdPrint_Click();
    std::printf("saved query.png, result.png, preview.png in %s\n", qUtf8Printable(out));
    return 0;
}
