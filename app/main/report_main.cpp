#include "app/shutdown.h"
#include "platform/core/fsname.h"
#include "platform/core/program.h"
#include "purchase_summary/headless_report.h"

#include <QGuiApplication>

int main(int argc, char** argv) {
    // Scheduled runs have no display; the report is drawn all the same.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // no widgets: the report is laid out and drawn with Qt Gui alone
    QGuiApplication app(argc, argv);
    app.setApplicationVersion(QStringLiteral(MTL630_VERSION));
    // Qt's own dialogs and the dates printed speak the user's language,
    // Traditional Chinese unless the environment names another.
    program::useUserLocale();
    // Rights, logs, catalogue and options are those of MTL630.
    program::setId(QStringLiteral("MTL630"));
    // File names on the command line keep their bytes, UTF-8 or not.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << fsname::decode(QByteArray(argv[i]));
    return endMain(runHeadlessReport(arguments));
}
