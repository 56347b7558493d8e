#include "app/main/bmMain.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int code = Main();
    if (code >= 0) return code;
    return app.exec();
}
