#include "testing/secret_scan.h"

#include "platform/database/database.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <atomic>

namespace testing_support {
namespace {

std::atomic<int> g_serial{0};

QString uniqueName(const QString& what) {
    return QStringLiteral("%1-%2-%3-%4")
        .arg(QFileInfo(QCoreApplication::applicationFilePath()).fileName())
        .arg(QCoreApplication::applicationPid())
        .arg(++g_serial)
        .arg(what);
}

} // namespace

QString secretScanDir() {
    return qEnvironmentVariable("MTL_SECRET_SCAN_DIR");
}

void keepBoxForSecretScan(const QString& title, const QString& text) {
    const QString dir = secretScanDir();
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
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
        QFile::copy(file, dir + QLatin1Char('/') + uniqueName(it.fileName()));
    }
}

void keepActivityLogForSecretScan(const QString& connectionString) {
    const QString dir = secretScanDir();
    if (dir.isEmpty()) return;
    try {
        sql::Connection c;
        c.open(connectionString);
        const bool sqlite = c.provider().contains(QLatin1String("SQLite"), Qt::CaseInsensitive);
        const QString exists =
            sqlite
                ? QStringLiteral("SELECT name FROM sqlite_master WHERE lower(name) = 'xxaplog'")
                : QStringLiteral(
                      "SELECT table_name FROM information_schema.tables WHERE lower(table_name) = 'xxaplog'");
        if (c.execute(exists)->eof()) return;
        QByteArray rows;
        for (auto rs = c.execute(QStringLiteral("SELECT * FROM xxAPLOG")); !rs->eof(); rs->moveNext()) {
            QStringList fields;
            for (int i = 0; i < rs->fieldCount(); ++i)
                fields << rs->text(i);
            rows += fields.join(QLatin1Char('\t')).toUtf8() + '\n';
        }
        c.close();
        if (rows.isEmpty()) return;
        QDir().mkpath(dir);
        QFile f(dir + QLatin1Char('/') + uniqueName(QStringLiteral("xxAPLOG.txt")));
        if (f.open(QIODevice::WriteOnly)) f.write(rows);
    } catch (...) {
        // a database the test left unreachable has no log to keep
    }
}

} // namespace testing_support
