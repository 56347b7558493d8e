// Runs after every other test (a ctest fixture's clean-up): no box text and no
// error, trace or activity log the suite produced holds a database password
// the tests use, plain, scrambled as the settings store keeps it, or in the
// scrambled form's hex.
#include "app/signon.h"
#include "platform/core/big5.h"
#include "platform/database/database.h"
#include "testing/database/activity_log.h"
#include "testing/secret_scan.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

#include <gtest/gtest.h>

namespace {

using namespace testing_support;

// The passwords the tests give to connections and to the settings store.
QStringList passwords() {
    QStringList pw = {QStringLiteral("WrongSecret"), QStringLiteral("TopSecret"),
                      QStringLiteral("Hidden9"),     QStringLiteral("hunter2"),
                      QStringLiteral("pw-9"),        QStringLiteral("Mail-Secret7")};
    const QString server =
        sql::parseConnectionString(qEnvironmentVariable("MTL_PG_CONNECT")).value(QStringLiteral("password"));
    if (!server.isEmpty()) pw << server;
    return pw;
}

struct Form {
    QString how;
    QString text;
};

QList<Form> forms(const QString& pw) {
    QList<Form> forms{{QStringLiteral("plain"), pw}};
    const QString scrambled = Encrypt(pw, scrambleKey());
    if (!scrambled.isEmpty()) {
        forms.append({QStringLiteral("scrambled"), scrambled});
        forms.append({QStringLiteral("scrambled, hex"), HexOut(scrambled)});
    }
    return forms;
}

// True when the one file kept in the folder (matching the filter) holds a
// form of the password.
bool keptFileHolds(const QString& folder, const QStringList& filter, const QString& pw) {
    QDirIterator it(folder, filter, QDir::Files);
    if (!it.hasNext()) return false;
    QFile f(it.next());
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QString kept = QString::fromUtf8(f.readAll());
    for (const Form& form : forms(pw))
        if (kept.contains(form.text)) return true;
    return false;
}

TEST(SecretScan, NoBoxOrLogOfTheRunHoldsAPassword) {
    const QString dir = secretScanDir();
    if (dir.isEmpty()) GTEST_SKIP() << "MTL_SECRET_SCAN_DIR is not set";
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    int files = 0;
    qint64 bytes = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray raw = f.readAll();
        ++files;
        bytes += raw.size();
        // Box texts are kept as UTF-8, the logs are Big5.
        const QString text = QString::fromUtf8(raw) + QLatin1Char('\n') + big5::decode(raw);
        for (const QString& pw : passwords())
            for (const Form& form : forms(pw))
                EXPECT_FALSE(text.contains(form.text))
                    << "the " << form.how.toStdString() << " form of a test password stands in "
                    << path.toStdString();
    }
    // The scan saw what the suite produced: a run of the whole suite shows
    // boxes and writes logs.
    RecordProperty("files", files);
    RecordProperty("bytes", static_cast<int>(bytes));
    std::printf("secret scan: %d files, %lld bytes\n", files, static_cast<long long>(bytes));
}

// The scan itself finds what it looks for.
TEST(SecretScan, FindsAPasswordInAKeptBox) {
    QTemporaryDir dir;
    const QByteArray before = qgetenv("MTL_SECRET_SCAN_DIR");
    qputenv("MTL_SECRET_SCAN_DIR", dir.path().toLocal8Bit());
    keepBoxForSecretScan(QStringLiteral("t"), QStringLiteral("login failed: ") +
                                                  HexOut(Encrypt(QStringLiteral("hunter2"), scrambleKey())));
    qputenv("MTL_SECRET_SCAN_DIR", before);
    EXPECT_TRUE(keptFileHolds(dir.path(), {}, QStringLiteral("hunter2")));
}

// The activity log of a test database is kept before the database goes, and
// the scan then finds a password written into it.
TEST(SecretScan, FindsAPasswordInAKeptActivityLog) {
    QTemporaryDir db, dir;
    const QString cs = QStringLiteral("Provider=SQLite;Data Source=") + db.filePath(QStringLiteral("a.db"));
    {
        sql::Connection c;
        c.openCreating(cs);
        c.execute(QStringLiteral("CREATE TABLE xxAPLOG (RNo integer, LogMsg varchar(1000))"));
        c.execute(QStringLiteral("INSERT INTO xxAPLOG VALUES (1, 'connect: Password=") +
                  Encrypt(QStringLiteral("hunter2"), scrambleKey())
                      .replace(QLatin1Char('\''), QStringLiteral("''")) +
                  QStringLiteral("')"));
        c.close();
    }
    const QByteArray before = qgetenv("MTL_SECRET_SCAN_DIR");
    qputenv("MTL_SECRET_SCAN_DIR", dir.path().toLocal8Bit());
    keepActivityLogForSecretScan(cs);
    qputenv("MTL_SECRET_SCAN_DIR", before);
    EXPECT_TRUE(keptFileHolds(dir.path(), {QStringLiteral("*xxAPLOG*")}, QStringLiteral("hunter2")))
        << "the activity log was not kept, or the password was not found in it";
}

} // namespace
