#include "platform/core/program.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace program {
namespace {
QString g_id;
QString g_folder;
int g_devOverride = -1;
QDateTime g_now;
} // namespace

QString executablePath() {
    if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString id() {
    if (!g_id.isEmpty()) return g_id;
    return QFileInfo(executablePath()).completeBaseName();
}

void setId(const QString& id) {
    g_id = id;
}

QString folder() {
    if (!g_folder.isEmpty()) return g_folder;
    return QFileInfo(executablePath()).absolutePath();
}

void setFolder(const QString& folder) {
    // absolute, since the program makes this folder its working folder
    g_folder = folder.isEmpty() ? QString() : QDir(folder).absolutePath();
}

bool isDeveloperBuild() {
    if (g_devOverride >= 0) return g_devOverride == 1;
#ifdef MTL_DEVELOPER_BUILD
    return true;
#else
    return false;
#endif
}

void overrideDeveloperBuildForTesting(int value) {
    g_devOverride = value;
}

QDateTime Now() {
    return g_now.isValid() ? g_now : QDateTime::currentDateTime();
}

void setNowForTesting(const QDateTime& fixed) {
    g_now = fixed;
}

} // namespace program
