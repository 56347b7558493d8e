/*
 * Saves every row of a database's xxAPLOG table as a file in the secret-scan folder, one row per
 * line with fields joined by tabs, so the rows outlive the test database. Nothing is written when
 * secretScanDir() is empty, the table is absent or has no rows, or opening or reading the database
 * throws.
 */
#include "testing/database/activity_log.h"

#include "platform/database/database.h"
#include "testing/secret_scan.h"

#include <QDir>
#include <QFile>

namespace testing_support {

void keepActivityLogForSecretScan(const QString& connectionString) {
    const QString dir = secretScanDir();
    if (dir.isEmpty()) return;
    try {
        sql::Connection c;
        c.open(connectionString);
        // SQLite and PostgreSQL list their tables in different catalogues; comparing lower(name)
        // finds the table whatever case it was created with.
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
        QFile f(dir + QLatin1Char('/') + keptFileName(QStringLiteral("xxAPLOG.txt")));
        if (f.open(QIODevice::WriteOnly)) f.write(rows);
    } catch (...) {
        // a database the test left unreachable has no log to keep
    }
}

} // namespace testing_support
