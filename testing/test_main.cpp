// Shared main of the test programs below the windows (texts, numbers, files,
// database access, the report document and printers): a QGuiApplication,
// offscreen when no display is set, and a private settings-store folder for
// the whole run. Programs with windows take testing/windows/test_main.cpp.
#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
