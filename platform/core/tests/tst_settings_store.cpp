#include "platform/core/settings_store.h"

#include "platform/core/failure.h"
#include "testing/file_bytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testing_support::put;
using testing_support::readAll;

// The failure a save throws, or a null description.
Failure saveFailure(const QString& app) {
    try {
        store::saveSettings(app, "LastQuery_U1", {{"DateB", "2026/11/01"}, {"DateE", "2026/11/30"}});
    } catch (const Failure& f) {
        return f;
    }
    return Failure(0, QString());
}

// The hidden files in the settings folder (temporary files).
QStringList hiddenInFolder() {
    const QString folder = QFileInfo(store::fileOf("ANY")).path();
    QStringList out;
    for (const QString& name :
         QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (name.startsWith('.')) out << name;
    return out;
}

const QByteArray kPasswd = "root:x:0:0:root:/root:/bin/bash\nuser:x:1000:1000::/home/user:/bin/sh\n";

} // namespace

TEST(SettingsStore, ValuesPersistPerApplicationUnderXdgConfigHome) {
    store::SaveSetting("SYS", "KV", "UserID", QString::fromUtf8("使用者1"));
    EXPECT_EQ(store::GetSetting("SYS", "KV", "UserID"), QString::fromUtf8("使用者1"));
    EXPECT_EQ(store::GetSetting("SYS", "KV", "Missing", "dflt"), "dflt");
    EXPECT_EQ(store::GetSetting("KV_ORB", "KV", "UserID"), "");
    EXPECT_TRUE(store::fileOf("SYS").startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
    EXPECT_TRUE(QFileInfo::exists(store::fileOf("SYS")));
    store::DeleteSetting("SYS", "KV", "UserID");
    EXPECT_EQ(store::GetSetting("SYS", "KV", "UserID", "gone"), "gone");
}

// The file stays one that QSettings reads and writes: what either wrote, the
// other reads back exactly, whatever the text holds.
TEST(SettingsStore, TheFileIsOneQSettingsReadsAndWrites) {
    const struct {
        const char* section;
        const char* key;
        QString value;
    } cases[] = {
        {"KV", "UserID", QString::fromUtf8("使用者1")},
        {"KV", "Blanks", "  both ends  "},
        {"ADOCntStr", "T1", "Provider=SQLite;Data Source=/a b/x.db"},
        {"KV", "List", "a, b,c"},
        {"KV", "Quote", "say \"hi\" \\ back\\slash"},
        {"KV", "Lines", "one\ntwo\r\tthree"},
        {"KV", "At", "@Variant(not one)"},
        {"KV", "Hex", QString(QChar(1)) + "abc"},
        {"KV", "Empty", ""},
        {"KV", "Emoji", QString::fromUtf8("𠀀 and ☃")},
        {"General", "Key", "a section named General"},
        {"Software/KV/Test", "Name", "nested"},
        {"LastQuery_使用者", "DateB", "2026/11/01"},
        {"KV", "Key with blank", "x=y"},
    };
    const QString app = "ROUNDTRIP";
    for (const auto& c : cases)
        store::SaveSetting(app, c.section, c.key, c.value);
    {
        QSettings qt(store::fileOf(app), QSettings::IniFormat);
        for (const auto& c : cases)
            EXPECT_EQ(qt.value(QString(c.section) + "/" + c.key).toString(), c.value) << c.key;
        EXPECT_EQ(qt.status(), QSettings::NoError);
    }
    QFile::remove(store::fileOf(app));
    {
        QSettings qt(store::fileOf(app), QSettings::IniFormat);
        for (const auto& c : cases)
            qt.setValue(QString(c.section) + "/" + c.key, c.value);
        qt.setValue("RootKey", "outside any section");
        qt.setValue("Software/KV/Test/Count", 42);
    }
    for (const auto& c : cases)
        EXPECT_EQ(store::GetSetting(app, c.section, c.key), c.value) << c.key;
    EXPECT_EQ(store::getValue("ROUNDTRIP", "Software/KV/Test", "Count").toInt(), 42);
    // a change keeps every other value
    store::SaveSetting(app, "KV", "UserID", "U2");
    EXPECT_EQ(store::GetSetting(app, "KV", "UserID"), "U2");
    for (const auto& c : cases) {
        if (QLatin1String(c.key) != QLatin1String("UserID"))
            EXPECT_EQ(store::GetSetting(app, c.section, c.key), c.value) << c.key;
    }
    QSettings qt(store::fileOf(app), QSettings::IniFormat);
    EXPECT_EQ(qt.value("RootKey").toString(), "outside any section");
    EXPECT_EQ(qt.value("Software/KV/Test/Count").toInt(), 42);
}

// Several values go in one write, all of them, and come back as one section.
TEST(SettingsStore, ASectionIsWrittenAndReadInOneGo) {
    const QString app = "ONEGO";
    store::SaveSetting(app, "Other", "Kept", "yes");
    store::saveSettings(
        app, "LastQuery_U1",
        {{"DateB", "2026/11/01"}, {"DateE", "2026/11/30"}, {"GLCOM1", "A01"}, {"SuppNo2", ""}});
    QString problem = "not cleared";
    const QMap<QString, QString> read = store::readSettings(app, "LastQuery_U1", &problem);
    EXPECT_EQ(problem, "");
    const QMap<QString, QString> expected{
        {"DateB", "2026/11/01"}, {"DateE", "2026/11/30"}, {"GLCOM1", "A01"}, {"SuppNo2", ""}};
    EXPECT_EQ(read, expected);
    EXPECT_EQ(store::GetSetting(app, "Other", "Kept"), "yes");
    EXPECT_EQ(hiddenInFolder(), QStringList()) << "a temporary file stayed";
}

// What stands where the file should be and cannot serve as this user's
// settings file is never opened, followed out of the folder or written
// through: a pipe (which would block start-up), a link out of the folder (its
// target, here a file shaped like /etc/passwd, stays as it was), a folder, and
// another user's file. Reading gives nothing and says why; writing is refused.
// The check runs in a child that an alarm ends if anything waits.
TEST(SettingsStore, WhatIsNotThisUsersSettingsFileIsNeitherOpenedNorWrittenThrough) {
    QTemporaryDir outside;
    const QString target = outside.filePath("passwd");
    put(target, kPasswd);
    const bool root = ::geteuid() == 0;
    const struct {
        const char* app;
        std::function<bool(const QString&)> make;
        const char* why;
    } cases[] = {
        {"FIFO", [](const QString& file) { return ::mkfifo(QFile::encodeName(file).constData(), 0600) == 0; },
         "不是一般檔案"},
        {"LINKOUT", [&](const QString& file) { return QFile::link(target, file); }, "連結"},
        {"FOLDER", [](const QString& file) { return QDir().mkdir(file); }, "不是一般檔案"},
        {"DANGLING", [&](const QString& file) { return QFile::link(outside.filePath("none"), file); },
         "連結"},
        {"OTHERUSER",
         [root](const QString& file) {
             QFile f(file);
             return root && f.open(QIODevice::WriteOnly) && f.write("[X]\nK=V\n") > 0 &&
                    (f.close(), ::chown(QFile::encodeName(file).constData(), 65534, 65534) == 0);
         },
         "不屬於這位使用者"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.app);
        const QString file = store::fileOf(c.app);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
        if (!c.make(file)) {
            EXPECT_STREQ(c.app, "OTHERUSER") << "could not set the case up";
            continue; // another user's file needs root to make
        }
        struct stat before {};
        ASSERT_EQ(::lstat(QFile::encodeName(file).constData(), &before), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::alarm(20);
            QString problem;
            const QMap<QString, QString> read = store::readSettings(c.app, "X", &problem);
            if (!read.isEmpty() || !problem.contains(QString::fromUtf8(c.why)) || !problem.contains(file))
                _exit(1);
            if (store::GetSetting(c.app, "X", "K", "default") != "default") _exit(2);
            const Failure f = saveFailure(c.app);
            if (f.description().isNull() || !f.description().contains(file)) _exit(3);
            if (store::setValue(c.app, "X", "K", 1)) _exit(4);
            store::DeleteSetting(c.app, "X", "K");
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << " (SIGALRM: it waited)";
        EXPECT_EQ(WEXITSTATUS(status), 0);
        struct stat after {};
        ASSERT_EQ(::lstat(QFile::encodeName(file).constData(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "replaced";
        EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
        EXPECT_EQ(readAll(target), kPasswd);
        EXPECT_FALSE(QFileInfo::exists(outside.filePath("none")));
        QDir folder(file);
        if (S_ISDIR(after.st_mode))
            folder.removeRecursively();
        else
            QFile::remove(file);
    }
}

// A link to another file inside the settings folder is the user's own
// arrangement: read and written through, the link staying a link.
TEST(SettingsStore, ALinkInsideTheFolderIsFollowed) {
    store::SaveSetting("REAL", "S", "K", "through the link");
    const QString link = store::fileOf("LINKIN");
    ASSERT_TRUE(QFile::link("REAL.ini", link));
    EXPECT_EQ(store::GetSetting("LINKIN", "S", "K"), "through the link");
    store::SaveSetting("LINKIN", "S", "K2", "written");
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(store::GetSetting("REAL", "S", "K2"), "written");
}

// A file that does not read as settings (lines shaped like /etc/passwd, bytes of
// a picture) gives no values and says so; the next save replaces it with a
// settings file holding every value of that save, not only the first.
TEST(SettingsStore, AFileThatIsNotSettingsIsReplacedByAWholeOne) {
    const struct {
        const char* app;
        QByteArray bytes;
    } cases[] = {
        {"PASSWD", kPasswd},
        {"PICTURE", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
        {"HALFSECTION", "[LastQuery_U1\nDateB=2026/11/01\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.app);
        put(store::fileOf(c.app), c.bytes);
        QString problem;
        EXPECT_TRUE(store::readSettings(c.app, "LastQuery_U1", &problem).isEmpty());
        EXPECT_TRUE(problem.contains(QString::fromUtf8("不是設定"))) << problem.toStdString();
        EXPECT_EQ(store::GetSetting(c.app, "LastQuery_U1", "DateB", "none"), "none");
        store::saveSettings(c.app, "LastQuery_U1",
                            {{"DateB", "2026/11/01"}, {"DateE", "2026/11/30"}, {"SuppNo1", "S001"}});
        const QMap<QString, QString> read = store::readSettings(c.app, "LastQuery_U1", &problem);
        EXPECT_EQ(problem, "");
        const QMap<QString, QString> expected{
            {"DateB", "2026/11/01"}, {"DateE", "2026/11/30"}, {"SuppNo1", "S001"}};
        EXPECT_EQ(read, expected);
    }
}

// The store holds scrambled passwords: its file is the user's alone, also
// when an earlier one (or the umask) let others read it.
TEST(SettingsStore, TheFileIsReadableByItsOwnerAlone) {
    const mode_t old = ::umask(022);
    store::SaveSetting("KV_PRIVATE", "KV", "DBPWD", "x");
    const QString file = store::fileOf("KV_PRIVATE");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    store::SaveSetting("KV_PRIVATE", "KV", "DBPWD", "y");
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(store::GetSetting("KV_PRIVATE", "KV", "DBPWD"), "y");
    ::umask(old);
}
