#include "app/main/bmMain.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setApplicationVersion(QStringLiteral(MTL630_VERSION));
    const int code = Main();
    if (code >= 0) return code;
    return app.exec();
}
