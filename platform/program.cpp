/*
 * Holds the process's identity, folder, developer flag and clock. Each is backed by a file-local
 * override that counts as unset when it is an empty string, -1 or an invalid QDateTime; unset
 * values fall back to what the running executable or the system clock gives.
 */
#include "platform/program.h"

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

QString ExecutablePath() {
    if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath();
    // Before a QCoreApplication exists, the executable is found by resolving the Linux
    // /proc/self/exe link.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString Id() {
    if (!g_id.isEmpty()) return g_id;
    // completeBaseName drops only the last suffix, so "a.b.exe" gives "a.b".
    return QFileInfo(ExecutablePath()).completeBaseName();
}

void SetId(const QString& id) {
    g_id = id;
}

QString Folder() {
    if (!g_folder.isEmpty()) return g_folder;
    return QFileInfo(ExecutablePath()).absolutePath();
}

void SetFolder(const QString& folder) {
    // absolute, since the program makes this folder its working folder
    g_folder = folder.isEmpty() ? QString() : QDir(folder).absolutePath();
}

bool IsDeveloperBuild() {
    // An override of 1 means yes, and any other non-negative value means no.
    if (g_devOverride >= 0) return g_devOverride == 1;
#ifdef MTL_DEVELOPER_BUILD
    return true;
#else
    return false;
#endif
}

void OverrideDeveloperBuildForTesting(int value) {
    g_devOverride = value;
}

QDateTime Now() {
    return g_now.isValid() ? g_now : QDateTime::currentDateTime();
}

void SetNowForTesting(const QDateTime& fixed) {
    g_now = fixed;
}

} // namespace program
