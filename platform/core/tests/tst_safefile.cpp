#include "platform/core/safefile.h"

#include "platform/core/failure.h"
#include "platform/core/fsname.h"
#include "platform/core/textfile.h"
#include "testing/file_bytes.h"
#include "testing/small_disk.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

using testing_support::filesBesides;
using testing_support::incompressible;
using testing_support::SmallDisk;

namespace {

constexpr qsizetype kKiB = 1024;

using testing_support::put;
using testing_support::readAll;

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

// The system's text for every kind of errno value: the known ones (which
// strerror_r may hand back without touching the buffer), success and values
// the system has no text for.
TEST(SafeFile, SystemTextIsTheSystemsOwn) {
    for (int e : {ENOSPC, EACCES, ENOENT, EPIPE, EINTR, 0, 4095, -3}) {
        const QString expected = QString::fromStdString(std::generic_category().message(e));
        EXPECT_EQ(safefile::systemText(e), expected) << e;
        EXPECT_FALSE(expected.isEmpty()) << e;
    }
    EXPECT_TRUE(safefile::systemText(4095).contains("4095"));
    EXPECT_TRUE(safefile::reasonText(EACCES).contains(safefile::systemText(EACCES)));
}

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
    const Failure f = writeFailure(path, incompressible(200 * kKiB));
    EXPECT_EQ(f.number(), 61);
    EXPECT_TRUE(f.description().contains(QString::fromUtf8("磁碟已滿"))) << f.description().toStdString();
    EXPECT_TRUE(f.description().contains(QStringLiteral("disk full")));
    EXPECT_TRUE(f.description().contains(path));
    EXPECT_EQ(readAll(path), QByteArray("the good file"));
    EXPECT_EQ(disk.othersThan({QStringLiteral("report.csv")}), QStringList());
    EXPECT_EQ(safefile::openTemporaryFiles(), 0);

    // appending (the logs) reports the full disk too, and keeps what was there
    try {
        safefile::append(path, incompressible(200 * kKiB));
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
        rlimit limit{16 * rlim_t{1024}, 16 * rlim_t{1024}};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const Failure f = writeFailure(path, QByteArray(64 * kKiB, 'x'));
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
            w.write(QByteArray(300 * kKiB, 'y')); // half of it, past the buffer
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

namespace {

std::atomic<int> g_programStop{0};
// a program that stops its own work on a signal, installed beneath the
// writers' handling or above it (then it tells the writers itself)
void programStops(int sig) {
    g_programStop = sig;
}
void programStopsWriters(int sig) {
    g_programStop = sig;
    safefile::stopWriters(sig);
}

constexpr char kStoppedWriterCase[] = "MTL_STOPPED_WRITER_CASE";

} // namespace

// Run by the test below in a process of its own (which of the two handlers
// comes first depends on what the process did before): a program that
// handles the signal itself, a writer half-way, the signal, what the writer
// then does. Its exit status says what went wrong.
TEST(SafeFileHelper, DISABLED_StoppedWriter) {
    const QStringList args = qEnvironmentVariable(kStoppedWriterCase).split('|');
    if (args.size() != 4) GTEST_SKIP() << "started by AProgramStoppingOnASignalStopsTheWriter";
    const QString& path = args[0];
    const QString& later = args[1];
    const int sig = args[2].toInt();
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    if (args[3] == "writers first") {
        safefile::catchSignals();
        sa.sa_handler = programStopsWriters;
    } else {
        sa.sa_handler = programStops; // the writers' handling comes with the first temporary file
    }
    ::sigaction(sig, &sa, nullptr);
    // the signal is taken only while the writer waits for it
    sigset_t block, waiting;
    sigemptyset(&block);
    sigaddset(&block, sig);
    ::pthread_sigmask(SIG_BLOCK, &block, &waiting);
    sigdelset(&waiting, sig);
    safefile::Writer w(path);
    w.begin();
    w.write(QByteArray(300 * kKiB, 'y'));
    std::printf("ready\n");
    std::fflush(stdout);
    while (g_programStop == 0)
        ::sigsuspend(&waiting); // NOLINT(concurrency-mt-unsafe): the mask is this thread's
    if (w.write(QByteArray(300 * kKiB, 'z')) != -1) _exit(10);
    try {
        w.commit();
        _exit(11);
    } catch (const Failure& f) {
        if (f.number() != FailNo::Cancelled) _exit(12);
    }
    if (safefile::openTemporaryFiles() != 0) _exit(13);
    const Failure refused = writeFailure(later, "after the stop");
    if (refused.number() != FailNo::Cancelled) _exit(14);
    if (safefile::writersStopped() != sig) _exit(15);
    safefile::resumeWriters();
    _exit(writeFailure(later, "resumed").description().isNull() ? 0 : 16);
}

// A program that handles SIGINT or SIGTERM itself goes on after the signal to
// end its work cleanly: the writer in progress must not lose its temporary
// file under it (it would fail at the rename, "無法取代 …: 資料夾不存在"), but
// stop, refuse to replace the earlier file with a Cancelled failure, and take
// its temporary file away; later writers refuse until the program resumes
// them. The same whichever handler was installed first.
TEST(SafeFile, AProgramStoppingOnASignalStopsTheWriterAndKeepsTheEarlierFile) {
    const struct {
        int sig;
        const char* order;
    } cases[] = {{SIGINT, "writers first"},
                 {SIGTERM, "writers first"},
                 {SIGINT, "program first"},
                 {SIGTERM, "program first"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "signal " << c.sig << ", " << c.order);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.pdf"));
        const QString later = dir.filePath(QStringLiteral("later.txt"));
        put(path, "old and whole");
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kStoppedWriterCase, QStringList{path, later, QString::number(c.sig), c.order}.join('|'));
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=SafeFileHelper.DISABLED_StoppedWriter"});
        ASSERT_TRUE(p.waitForStarted());
        QByteArray out;
        while (!out.contains("ready\n") && p.waitForReadyRead(30000))
            out += p.readAllStandardOutput();
        ASSERT_TRUE(out.contains("ready\n")) << out.toStdString();
        // the temporary file is there while it writes
        EXPECT_EQ(filesBesides(dir.path(), {QStringLiteral("out.pdf")}).size(), 1);
        ::kill(pid_t(p.processId()), c.sig);
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << "ended by the signal";
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().toStdString();
        EXPECT_EQ(readAll(path), QByteArray("old and whole"));
        EXPECT_EQ(readAll(later), QByteArray("resumed"));
        EXPECT_EQ(filesBesides(dir.path(), {QStringLiteral("out.pdf"), QStringLiteral("later.txt")}),
                  QStringList());
    }
}

namespace {

// What identifies a writer, read here independently of the writer.
QByteArray ownBootId() {
    QFile f(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().trimmed().replace('-', QByteArray());
}
QByteArray ownPidNamespace() {
    char buf[64];
    const ssize_t n = ::readlink("/proc/self/ns/pid", buf, sizeof buf);
    const QString text = QString::fromLatin1(buf, n > 0 ? n : 0);
    if (!text.startsWith(QStringLiteral("pid:[")) || !text.endsWith(QLatin1Char(']'))) return {};
    return text.mid(5, text.size() - 6).toLatin1();
}
QByteArray ownStartTime() {
    QFile f(QStringLiteral("/proc/self/stat"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray stat = f.readAll();
    // the fields after the name; the start time is the 22nd field of all
    return stat.mid(stat.lastIndexOf(')') + 2).split(' ').value(22 - 3);
}
// A pid that ran a moment ago and has been reaped.
pid_t deadPid() {
    const pid_t child = ::fork();
    if (child == 0) _exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

} // namespace

// A writer killed outright (SIGKILL) leaves its temporary file; the next
// write to the same target removes it, and only what is certainly such a file
// of a writer certainly gone: a writer still running, one in another PID
// namespace (a container) or on another machine or boot sharing the folder,
// one whose start is unknown, and every file that merely looks like a
// temporary file (a user's ".out.pdf.2023-12.backup") stay.
TEST(SafeFile, TheNextWriteRemovesOnlyTemporaryFilesOfWritersProvenGone) {
    const QByteArray boot = ownBootId();
    const QByteArray space = ownPidNamespace();
    if (boot.size() != 32 || space.isEmpty()) GTEST_SKIP() << "no boot id or PID namespace in /proc";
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
            w.write(QByteArray(300 * kKiB, 'y'));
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
    // the name tells this writer's marker, the boot, the namespace and the pid
    const QString tag = QStringLiteral(".out.pdf.kvsafe~%1~%2~%3~")
                            .arg(QString::fromLatin1(boot), QString::fromLatin1(space))
                            .arg(killed);
    EXPECT_TRUE(left[0].startsWith(tag)) << left[0].toStdString() << " is not " << tag.toStdString();
    ASSERT_EQ(::kill(killed, SIGKILL), 0);
    ASSERT_EQ(::waitpid(killed, nullptr, 0), killed);
    EXPECT_EQ(filesBesides(dir.path(), {QStringLiteral("out.pdf")}), left) << "SIGKILL cannot be caught";

    const pid_t running = startWriter();
    ASSERT_GT(running, 0);
    QStringList live = filesBesides(dir.path(), {QStringLiteral("out.pdf")});
    live.removeAll(left[0]);
    ASSERT_EQ(live.size(), 1);

    const QString b = QString::fromLatin1(boot);
    const QString ns = QString::fromLatin1(space);
    const QString otherBoot = QString(32, boot.startsWith('a') ? QLatin1Char('b') : QLatin1Char('a'));
    const QString otherNs = QString::number(space.toULongLong() + 1);
    const QString me = QString::number(::getpid());
    const QString myStart = QString::fromLatin1(ownStartTime());
    const QString dead = QString::number(deadPid());
    const auto name = [](const QString& bootPart, const QString& nsPart, const QString& pid,
                         const QString& start) {
        return QStringLiteral(".out.pdf.kvsafe~%1~%2~%3~%4~Ab12Cd").arg(bootPart, nsPart, pid, start);
    };
    const struct {
        QString name;
        bool removed;
        const char* why;
    } cases[] = {
        {name(b, ns, dead, QStringLiteral("4242")), true, "this machine's writer, gone"},
        {name(b, ns, me, QStringLiteral("1")), true, "its pid now another process's"},
        {name(b, ns, me, myStart), false, "a writer still running"},
        {name(otherBoot, ns, dead, QStringLiteral("4242")), false, "another machine or boot"},
        {name(b, otherNs, dead, QStringLiteral("4242")), false, "another PID namespace"},
        {name(QStringLiteral("0"), ns, dead, QStringLiteral("4242")), false, "boot unknown"},
        {name(b, QStringLiteral("0"), dead, QStringLiteral("4242")), false, "namespace unknown"},
        {name(b, ns, dead, QStringLiteral("0")), false, "start unknown"},
        {QStringLiteral(".out.pdf.2023-12.backup"), false, "a user's backup"},
        {QStringLiteral(".out.pdf.%1-5.abcdef").arg(dead), false, "an older writer's form"},
        {name(b.toUpper(), ns, dead, QStringLiteral("4242")), false, "not the writer's spelling"},
        {name(b, ns, dead, QStringLiteral("4242")) + QStringLiteral(".bak"), false, "more after it"},
        {name(b, ns, dead, QStringLiteral("4242")).chopped(1), false, "one character short"},
        {name(b, ns, QStringLiteral("-") + dead, QStringLiteral("4242")), false, "no pid"},
        {name(b, ns, dead, QStringLiteral("4242")).mid(1), false, "not hidden"},
        {name(b, ns, dead, QStringLiteral("4242"))
             .replace(QStringLiteral(".out.pdf."), QStringLiteral(".other.pdf.")),
         false, "another target's"},
    };
    for (const auto& c : cases)
        put(dir.filePath(c.name), "a file beside the target");
    // a folder and a link with a name the writer would take for its own
    const QString folder = name(b, ns, dead, QStringLiteral("4243"));
    const QString link = name(b, ns, dead, QStringLiteral("4244"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(folder));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("out.pdf")), dir.filePath(link)));

    safefile::write(path, "new");
    EXPECT_EQ(readAll(path), QByteArray("new"));
    const QStringList now = filesBesides(dir.path(), {QStringLiteral("out.pdf")});
    EXPECT_FALSE(now.contains(left[0])) << "the killed writer's temporary file stayed";
    EXPECT_TRUE(now.contains(live[0])) << "the running writer's temporary file went";
    for (const auto& c : cases)
        EXPECT_EQ(now.contains(c.name), !c.removed) << c.why << ": " << c.name.toStdString();
    EXPECT_TRUE(now.contains(folder));
    EXPECT_TRUE(now.contains(link));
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

TEST(SafeFile, ALogMadeInAFolderSharedByAGroupIsGivenToTheGroup) {
    // The packaged log folder is setgid and group-writable; a run under umask
    // 022 that makes a log there must not shut the other members out of it.
    struct Case {
        const char* name;
        mode_t folderMode;
        bool existingFile;
        mode_t expected;
    };
    const Case cases[] = {
        {"shared folder, new file", 02775, false, 0664},
        {"shared folder, existing file left as it is", 02775, true, 0644},
        {"folder without setgid", 0775, false, 0644},
        {"setgid folder the group cannot write", 02755, false, 0644},
    };
    const mode_t oldMask = ::umask(022);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), c.folderMode), 0);
        const QString path = dir.filePath(QStringLiteral("MTL630.LOG"));
        if (c.existingFile) safefile::append(path, "first\r\n");
        if (c.existingFile) ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
        safefile::append(path, "record\r\n");
        EXPECT_EQ(modeOf(QFile::encodeName(path).constData()) & 07777, c.expected);
    }
    ::umask(oldMask);
}
