#include "app/main/bmMain.h"

#include "app/shutdown.h"

#include "platform/core/program.h"
#include "platform/widgets/message_boxes.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setApplicationVersion(QStringLiteral(MTL630_VERSION));
    // Qt's own dialogs and the dates printed speak the user's language,
    // Traditional Chinese unless the environment names another.
    program::useUserLocale();
    dlg::useScreenBoxes();
    int code = Main();
    if (code < 0) code = app.exec();
    return endMain(code, destroyMainWindow);
}
