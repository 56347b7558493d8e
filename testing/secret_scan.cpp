/*
 * Keeps box texts and log files in the folder named by MTL_SECRET_SCAN_DIR for the final password
 * scan; each function does nothing when that variable is empty.
 */
#include "testing/secret_scan.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <atomic>

namespace testing_support {
namespace {

// Atomic, so names made on different threads never share a serial.
std::atomic<int> g_serial{0};

} // namespace

// Combines program file name, process id, serial and the given name, as in tst_app-4711-3-MTL.ERR.
QString keptFileName(const QString& what) {
    return QStringLiteral("%1-%2-%3-%4")
        .arg(QFileInfo(QCoreApplication::applicationFilePath()).fileName())
        .arg(QCoreApplication::applicationPid())
        .arg(++g_serial)
        .arg(what);
}

QString secretScanDir() {
    return qEnvironmentVariable("MTL_SECRET_SCAN_DIR");
}

void keepBoxForSecretScan(const QString& title, const QString& text) {
    const QString dir = secretScanDir();
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    // All boxes of one process are appended to a single file named by program and pid.
    QFile f(dir + QStringLiteral("/boxes-%1-%2.txt")
                      .arg(QFileInfo(QCoreApplication::applicationFilePath()).fileName())
                      .arg(QCoreApplication::applicationPid()));
    if (f.open(QIODevice::Append))
        f.write((title + QLatin1Char('\n') + text + QStringLiteral("\n\n")).toUtf8());
}

void keepFilesForSecretScan(const QString& folder) {
    const QString dir = secretScanDir();
    if (dir.isEmpty() || folder.isEmpty() || !QFileInfo(folder).isDir()) return;
    QDir().mkpath(dir);
    QDirIterator it(folder, {QStringLiteral("*.ERR"), QStringLiteral("*.LOG")}, QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // Logs from every subfolder land flat in one folder, and the serial keeps two logs with
        // the same name apart.
        QFile::copy(file, dir + QLatin1Char('/') + keptFileName(it.fileName()));
    }
}

} // namespace testing_support
