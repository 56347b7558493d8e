#include "app/main/bmMain.h"

#include "app/globals.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setApplicationVersion(QStringLiteral(MTL630_VERSION));
    int code = Main();
    if (code < 0) code = app.exec();
    // connections and results go while Qt SQL is still there
    DestroyMainWindow();
    ResetGlobals();
    return code;
}
