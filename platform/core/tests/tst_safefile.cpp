#include "platform/core/safefile.h"

#include "platform/core/failure.h"
#include "platform/core/fsname.h"
#include "platform/core/textfile.h"
#include "testing/small_disk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using testing_support::filesBesides;
using testing_support::incompressible;
using testing_support::SmallDisk;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

mode_t modeOf(const char* path) {
    struct stat st {};
    return ::stat(path, &st) == 0 ? st.st_mode : 0;
}

// The failure Write throws, or a null description when it succeeds.
Failure writeFailure(const QString& path, const QByteArray& bytes) {
    try {
        safefile::write(path, bytes);
    } catch (const Failure& f) {
        return f;
    }
    return Failure(0, QString());
}

} // namespace

TEST(SafeFile, ReplacesTheFileWholeKeepingItsModeAndLeavesNothingBeside) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    put(path, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    safefile::write(path, "new contents");
    EXPECT_EQ(readAll(path), QByteArray("new contents"));
    EXPECT_EQ(modeOf(QFile::encodeName(path).constData()) & 0777, 0640u);
    EXPECT_EQ(filesBesides(dir.path(), {QStringLiteral("out.csv")}), QStringList());
    EXPECT_EQ(safefile::openTemporaryFiles(), 0);

    // a new file gets the usual mode, not the temporary file's 0600
    const QString fresh = dir.filePath(QStringLiteral("fresh.csv"));
    const mode_t old = ::umask(022);
    safefile::write(fresh, "x");
    ::umask(old);
    EXPECT_EQ(modeOf(QFile::encodeName(fresh).constData()) & 0777, 0644u);
}

TEST(SafeFile, AFileTheUserMayNotWriteIsNotReplaced) {
    QTemporaryDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    const QString path = dir.filePath(QStringLiteral("locked.csv"));
    put(path, "kept");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    // root may write anything: the check runs as an ordinary user
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(2);
        const Failure f = writeFailure(path, "replaced");
        _exit(f.description().contains(QString::fromUtf8("沒有權限")) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readAll(path), QByteArray("kept"));
    EXPECT_EQ(filesBesides(dir.path(), {QStringLiteral("locked.csv")}), QStringList());
}

TEST(SafeFile, ALinkedFileIsReplacedAndTheLinkStays) {
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real.csv"));
    const QString link = dir.filePath(QStringLiteral("link.csv"));
    put(real, "old");
    ASSERT_TRUE(QFile::link(real, link));
    safefile::write(link, "new");
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readAll(real), QByteArray("new"));
}

TEST(SafeFile, AFullDiskSaysSoAndKeepsTheEarlierFile) {
    SmallDisk disk;
    if (!disk.available()) GTEST_SKIP() << "tmpfs cannot be mounted here (needs root)";
    const QString path = disk.file(QStringLiteral("report.csv"));
    put(path, "the good file");
    const Failure f = writeFailure(path, incompressible(200 * 1024));
    EXPECT_EQ(f.number(), 61);
    EXPECT_TRUE(f.description().contains(QString::fromUtf8("磁碟已滿"))) << f.description().toStdString();
    EXPECT_TRUE(f.description().contains(QStringLiteral("disk full")));
    EXPECT_TRUE(f.description().contains(path));
    EXPECT_EQ(readAll(path), QByteArray("the good file"));
    EXPECT_EQ(disk.othersThan({QStringLiteral("report.csv")}), QStringList());
    EXPECT_EQ(safefile::openTemporaryFiles(), 0);

    // appending (the logs) reports the full disk too, and keeps what was there
    try {
        safefile::append(path, incompressible(200 * 1024));
        ADD_FAILURE() << "append on a full disk succeeded";
    } catch (const Failure& a) {
        EXPECT_TRUE(a.description().contains(QString::fromUtf8("磁碟已滿"))) << a.description().toStdString();
    }
    EXPECT_TRUE(readAll(path).startsWith("the good file"));
}

TEST(SafeFile, DevicesAndPipesAreWrittenWhereTheyAreNeverReplaced) {
    // /dev/null takes everything and stays the device
    safefile::write(QStringLiteral("/dev/null"), "anything");
    EXPECT_TRUE(S_ISCHR(modeOf("/dev/null")));
    safefile::Writer w(QStringLiteral("/dev/null"));
    w.begin();
    EXPECT_TRUE(w.inPlace());
    w.discard();

    // /dev/full is a full disk, and stays the device
    const Failure full = writeFailure(QStringLiteral("/dev/full"), "x");
    EXPECT_EQ(full.number(), 61);
    EXPECT_TRUE(full.description().contains(QString::fromUtf8("磁碟已滿")))
        << full.description().toStdString();
    EXPECT_TRUE(S_ISCHR(modeOf("/dev/full")));
    EXPECT_THROW(safefile::append(QStringLiteral("/dev/full"), "x"), Failure);

    QTemporaryDir dir;
    // a folder is refused with its reason
    const Failure folder = writeFailure(dir.path(), "x");
    EXPECT_TRUE(folder.description().contains(QString::fromUtf8("資料夾")))
        << folder.description().toStdString();
    EXPECT_TRUE(QFileInfo(dir.path()).isDir());

    // a pipe nobody reads is refused at once instead of hanging, and stays a pipe
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    const QByteArray fifoName = QFile::encodeName(fifo);
    ASSERT_EQ(::mkfifo(fifoName.constData(), 0600), 0);
    const Failure unread = writeFailure(fifo, "x");
    EXPECT_TRUE(unread.description().contains(QString::fromUtf8("管道")))
        << unread.description().toStdString();
    EXPECT_TRUE(S_ISFIFO(modeOf(fifoName.constData())));

    // with a reader, the bytes go through the pipe
    const int reader = ::open(fifoName.constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    safefile::write(fifo, "through the pipe");
    char buf[64] = {};
    const ssize_t n = ::read(reader, buf, sizeof buf);
    ::close(reader);
    EXPECT_EQ(QByteArray(buf, int(n)), QByteArray("through the pipe"));
    EXPECT_TRUE(S_ISFIFO(modeOf(fifoName.constData())));
    EXPECT_EQ(filesBesides(dir.path(), {QStringLiteral("pipe")}), QStringList());
}

TEST(SafeFile, AFileSizeLimitIsReportedAndTheEarlierFileStays) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.pdf"));
    put(path, "earlier");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit limit{16 * 1024, 16 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const Failure f = writeFailure(path, QByteArray(64 * 1024, 'x'));
        _exit(f.description().contains(QString::fromUtf8("檔案超過允許的大小")) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the writer was ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readAll(path), QByteArray("earlier"));
    EXPECT_EQ(filesBesides(dir.path(), {QStringLiteral("big.pdf")}), QStringList());
}

TEST(SafeFile, AWriterStoppedBySignalLeavesNoTemporaryFileAndTheOldFileWhole) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.pdf"));
        put(path, "old and whole");
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            safefile::Writer w(path);
            w.begin();
            w.write(QByteArray(300 * 1024, 'y')); // half of it, past the buffer
            (void)!::write(ready[1], "r", 1);
            for (;;)
                ::pause();
        }
        char c = 0;
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        ::close(ready[0]);
        ::close(ready[1]);
        // the temporary file is there while it writes
        EXPECT_EQ(filesBesides(dir.path(), {QStringLiteral("out.pdf")}).size(), 1);
        ::kill(child, sig);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << sig;
        EXPECT_EQ(filesBesides(dir.path(), {QStringLiteral("out.pdf")}), QStringList()) << sig;
        EXPECT_EQ(readAll(path), QByteArray("old and whole"));
    }
}

// A writer killed outright (SIGKILL) leaves its temporary file; the next
// write to the same target removes it, but not the file of a writer still
// running, nor one whose pid now belongs to another process (its start time
// differs), nor files of other names.
TEST(SafeFile, TheNextWriteRemovesTheTemporaryFileOfAKilledWriter) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.pdf"));
    put(path, "old and whole");
    // forks a writer that stops half-way; its pid
    const auto startWriter = [&] {
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            safefile::Writer w(path);
            w.begin();
            w.write(QByteArray(300 * 1024, 'y'));
            (void)!::write(ready[1], "r", 1);
            for (;;)
                ::pause();
        }
        char c = 0;
        EXPECT_EQ(::read(ready[0], &c, 1), 1);
        ::close(ready[0]);
        ::close(ready[1]);
        return child;
    };
    const pid_t killed = startWriter();
    ASSERT_GT(killed, 0);
    const QStringList left = filesBesides(dir.path(), {QStringLiteral("out.pdf")});
    ASSERT_EQ(left.size(), 1);
    EXPECT_TRUE(left[0].startsWith(QStringLiteral(".out.pdf.%1-").arg(killed))) << left[0].toStdString();
    ASSERT_EQ(::kill(killed, SIGKILL), 0);
    ASSERT_EQ(::waitpid(killed, nullptr, 0), killed);
    EXPECT_EQ(filesBesides(dir.path(), {QStringLiteral("out.pdf")}), left) << "SIGKILL cannot be caught";

    const pid_t running = startWriter();
    ASSERT_GT(running, 0);
    QStringList kept = filesBesides(dir.path(), {QStringLiteral("out.pdf")});
    kept.removeAll(left[0]);
    ASSERT_EQ(kept.size(), 1);
    // this process's pid with another start time: a writer that ran before the pid was reused
    put(dir.filePath(QStringLiteral(".out.pdf.%1-1.abcdef").arg(::getpid())), "reused");
    const QStringList others = {QStringLiteral(".out.pdf.abcdef"), QStringLiteral(".out.pdf.99x-1.abcdef"),
                                QStringLiteral(".other.pdf.%1-1.abcdef").arg(killed)};
    for (const QString& other : others)
        put(dir.filePath(other), "not a temporary file of this target");

    safefile::write(path, "new");
    EXPECT_EQ(readAll(path), QByteArray("new"));
    QStringList expected = kept + others;
    expected.sort();
    QStringList now = filesBesides(dir.path(), {QStringLiteral("out.pdf")});
    now.sort();
    EXPECT_EQ(now, expected);
    ::kill(running, SIGKILL);
    ::waitpid(running, nullptr, 0);
}

TEST(SafeFile, NamesThatAreNotUtf8KeepTheirBytes) {
    const QByteArray big5Name("\xb3\xf8\xaa\xed.csv"); // 報表 in Big5
    const QString name = fsname::decode(big5Name);
    EXPECT_EQ(fsname::encode(name), big5Name);
    EXPECT_EQ(fsname::encode(fsname::decode("\xe5\xa0\xb1.csv")), QByteArray("\xe5\xa0\xb1.csv"));
    EXPECT_EQ(fsname::decode("\xe5\xa0\xb1"), QString::fromUtf8("報"));

    QTemporaryDir dir;
    safefile::write(dir.path() + QLatin1Char('/') + name, "x");
    textfile::append(dir.path() + QLatin1Char('/') + name, QStringLiteral("y"));
    const QByteArray exact = QFile::encodeName(dir.path()) + '/' + big5Name;
    struct stat st {};
    ASSERT_EQ(::stat(exact.constData(), &st), 0) << "not written under its own bytes";
    EXPECT_EQ(st.st_size, 2);
    ::unlink(exact.constData()); // Qt could not name it to clean up
}
