// mtl630-shots DIR: starts MTL630 as it starts for a user (the settings store's
// hand-over, the installation next to the executable it is told about) and
// saves pictures of the query window, the result tab and the report preview
// into DIR, for the README.
//
//   mtl630-shots --exe-folder demo/EXE DIR
#include "app/main/bmMain.h"
#include "platform/core/program.h"
#include "platform/widgets/tabs.h"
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
    QStringList args = app.arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--exe-folder"));
    if (at < 0 || at + 2 >= args.size()) {
        std::fprintf(stderr, "usage: mtl630-shots --exe-folder FOLDER OUTDIR\n");
        return 2;
    }
    program::setFolder(args[at + 1]);
    program::setId(QStringLiteral("MTL630"));
    const QString out = QDir(args[at + 2]).absolutePath();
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
        preview.resize(1100, 800);
        preview.grab().save(out + QStringLiteral("/preview.png"));
        preview.hide();
    });
    w->tabPage->selectTab(0);
    w->cmdPrint_Click();
    std::printf("saved query.png, result.png, preview.png in %s\n", qUtf8Printable(out));
    return 0;
}
