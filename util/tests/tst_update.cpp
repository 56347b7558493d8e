/*
 * Tests UpdateAP, UpdateDirFiles and UpdateEXE, which copy an update folder's files into an
 * installation's EXE, DAT and LOG folders, using real files in temporary folders. Each test lays
 * out a share and an install tree with put, setting contents, times to the nanosecond and modes.
 * It then runs an update and checks contents, inode numbers, times, modes, the lines written to
 * the log file and the dialogs recorded by boxes. SetUp names the program MTL630, so files with
 * that name must be left on the share. Some tests reach outside the process: a child with its own
 * mount namespace, a running program, a file-size limit and a read-only folder.
 */
#include "util/update.h"

#include "app/globals.h"
#include "platform/core/program.h"
#include "platform/core/textfile.h"
#include "testing/recording_dialogs.h"
#include "testing/temp_install.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using testing_support::readAll;
using testing_support::RecordingDialogs;
using testing_support::TempInstall;

namespace {

// Every file time below is this base plus an offset, so expected times can be written as the same
// sums.
constexpr qint64 kBase = 1700000000; // a fixed moment, whole seconds

// Returns a zeroed stat when ::stat fails, so a missing file reads as inode 0 and time 0 instead
// of stopping the test.
struct stat statOf(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

// Writes a file with the given content, modification time and mode.
void put(const QString& path, const QByteArray& bytes, qint64 seconds, long nanos = 0, mode_t mode = 0644) {
    // Makes any missing parent folders, so a test can name any nested path under the share or the
    // install.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A fatal assertion inside this helper returns from put only; the calling test carries on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
    f.close();
    ::chmod(QFile::encodeName(path).constData(), mode);
    // Access and modification times get the same seconds and nanoseconds; the update compares
    // modification times to the nanosecond.
    const timespec times[2] = {{seconds, nanos}, {seconds, nanos}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// Every name in the folder, hidden ones too: a copy must leave nothing behind
// but its target, whatever a temporary file is called.
QStringList entries(const QString& folder) {
    // QDir::Hidden and QDir::System add dot files and special files that a default listing would
    // leave out.
    QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

class UpdateTest : public ::testing::Test {
protected:
    // gvLogFile and gvErrFile point into the install's log folder, where trace() reads what the
    // update wrote.
    void SetUp() override {
        resetGlobals();
        program::setId("MTL630");
        gvLogFile = install.log() + "/MTL630.LOG";
        gvErrFile = install.log() + "/MTL630.ERR";
        // the settings file's defaults: the trace shows times in the site's date style
        gvCalendar = "YYYY/MM/DD";
        gvDateSep = "/";
    }
    void TearDown() override {
        // The program id is cleared, so a later test does not inherit MTL630 as the name to skip.
        program::setId({});
        resetGlobals();
    }
    // With no argument this is the share folder itself; otherwise it is a path inside it.
    QString share(const QString& rel = {}) const {
        return rel.isEmpty() ? shareDir.path() : shareDir.path() + "/" + rel;
    }
    QString local(const QString& rel) const { return install.root() + "/" + rel; }
    // A missing log gives an empty list. Otherwise each CRLF-separated line is cut to the text
    // after its first " => ".
    QStringList trace() const {
        if (!QFileInfo::exists(gvLogFile)) return {};
        QStringList lines;
        for (const QString& line : textfile::read(gvLogFile).split("\r\n", Qt::SkipEmptyParts))
            lines << line.mid(line.indexOf(" => ") + 4);
        return lines;
    }

    // The install gives the root, exe and log folders, shareDir is the update folder, and boxes
    // collects the dialogs the tests check.
    TempInstall install;
    QTemporaryDir shareDir;
    RecordingDialogs boxes;
};

TEST_F(UpdateTest, UpdateApMirrorsChangedFilesBothWaysAndSecondRunCopiesNothing) {
    // newer and older updates both replace the local file; so does a time that
    // differs below the second, or a size at the same time (a copy cut short or
    // taken while the source was still being written); equal times and sizes keep it
    put(share("EXE/newer"), "new program", kBase + 100, 500000000, 0755);
    put(local("EXE/newer"), "old program", kBase, 0, 0755);
    put(share("EXE/older"), "update copy", kBase - 100);
    put(local("EXE/older"), "local copy, newer", kBase);
    put(share("EXE/same.dll"), "update side", kBase);
    put(local("EXE/same.dll"), "local side.", kBase, 700000000);
    put(share("EXE/subsecond"), "later", kBase + 7, 600000000);
    put(local("EXE/subsecond"), "early", kBase + 7, 300000000);
    put(share("DAT/grown.log"), "first line\nsecond line", kBase + 2);
    put(local("DAT/grown.log"), "first line\n", kBase + 2);
    put(share("EXE/added"), "added program", kBase + 5, 0, 0750);
    // Names equal to the program id, in any case and with .EXE, stay on the share, as do the
    // hidden file and the subfolder.
    put(share("EXE/MTL630"), "must not replace the running program", kBase + 9, 0, 0755);
    put(share("EXE/mtl630.EXE"), "nor this", kBase + 9);
    put(share("EXE/.hidden"), "hidden", kBase);
    QDir().mkpath(share("EXE/subfolder"));
    put(share("DAT/KVPARAM.INI"), "[PARAM]", kBase + 1);

    UpdateAP(share(), install.root());

    EXPECT_EQ(readAll(local("EXE/newer")), "new program");
    EXPECT_EQ(readAll(local("EXE/older")), "update copy");
    // Equal seconds, and the update side's nanoseconds are 0, so the times count as equal. Both
    // texts are 11 bytes, so the local copy stays.
    EXPECT_EQ(readAll(local("EXE/same.dll")), "local side.");
    // Both sides carry nanoseconds, 600000000 against 300000000, so the update is newer.
    EXPECT_EQ(readAll(local("EXE/subsecond")), "later");
    // Same time but 22 bytes against 11, so the file is copied.
    EXPECT_EQ(readAll(local("DAT/grown.log")), "first line\nsecond line");
    EXPECT_EQ(readAll(local("EXE/added")), "added program");
    EXPECT_EQ(readAll(local("DAT/KVPARAM.INI")), "[PARAM]");
    for (const char* skipped : {"EXE/MTL630", "EXE/mtl630.EXE", "EXE/.hidden", "EXE/subfolder"})
        EXPECT_FALSE(QFileInfo::exists(local(skipped))) << skipped;
    // the copy carries the source's time to the nanosecond and its mode
    const struct stat newer = statOf(local("EXE/newer"));
    EXPECT_EQ(newer.st_mtim.tv_sec, kBase + 100);
    EXPECT_EQ(newer.st_mtim.tv_nsec, 500000000);
    EXPECT_EQ(statOf(local("EXE/added")).st_mode & 07777, 0750u);
    // The trace is sorted because the order of the folder listing is not fixed.
    QStringList sorted = trace();
    sorted.sort();
    EXPECT_EQ(sorted, QStringList({"ADDNEW:" + local("DAT/KVPARAM.INI"), "ADDNEW:" + local("EXE/added"),
                                   "UPDATE:" + local("DAT/grown.log"), "UPDATE:" + local("EXE/newer"),
                                   "UPDATE:" + local("EXE/older"), "UPDATE:" + local("EXE/subsecond")}));
    EXPECT_TRUE(boxes.boxes.isEmpty());
    // An exact listing shows that no temporary file was left next to any copy.
    EXPECT_EQ(entries(local("EXE")), QStringList({"added", "newer", "older", "same.dll", "subsecond"}));
    EXPECT_EQ(entries(local("DAT")), QStringList({"KVPARAM.INI", "grown.log"}));
    const struct stat subsecond = statOf(local("EXE/subsecond"));
    EXPECT_EQ(subsecond.st_mtim.tv_sec, kBase + 7);
    EXPECT_EQ(subsecond.st_mtim.tv_nsec, 600000000);

    // a file system with whole-second times keeps only the seconds: not a reason to copy again
    const timespec whole[2] = {{kBase + 100, 0}, {kBase + 100, 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(local("EXE/newer")).constData(), whole, 0);
    // An unchanged inode after the second run is taken as proof that the file was not replaced.
    const ino_t before = statOf(local("EXE/newer")).st_ino;
    const qsizetype lines = trace().size();
    // Backslashes and trailing separators on both arguments must name the same folders as before.
    QString windowsStyle = share();
    windowsStyle.replace('/', '\\');
    UpdateAP(windowsStyle + "\\", install.root() + "/");
    // No new trace line, so nothing was copied on this run.
    EXPECT_EQ(trace().size(), lines);
    EXPECT_EQ(statOf(local("EXE/newer")).st_ino, before);
}

TEST_F(UpdateTest, UpdateApWithOnlyDatUpdatesDatAndMakesLog) {
    put(share("DAT/rates.txt"), "9600", kBase);
    const QString site = install.root() + "/site/kv";
    // The log is moved into the site so that trace() reads this site's log.
    gvLogFile = site + "/LOG/MTL630.LOG";
    UpdateAP(share(), site);
    EXPECT_TRUE(QFileInfo(site + "/LOG").isDir());
    EXPECT_EQ(readAll(site + "/DAT/rates.txt"), "9600");
    // The share has no EXE folder, so none is made locally; LOG is made regardless.
    EXPECT_FALSE(QFileInfo::exists(site + "/EXE"));
    EXPECT_EQ(trace(), QStringList({"ADDNEW:" + site + "/DAT/rates.txt"}));

    // no root: the program's own folder
    UpdateAP(share());
    EXPECT_EQ(readAll(install.exe() + "/DAT/rates.txt"), "9600");
    EXPECT_TRUE(QFileInfo(install.exe() + "/LOG").isDir());

    // an update folder that is not there does nothing
    UpdateAP(share("missing"), site);
    // An empty update folder returns at once, without the root-folder dialog.
    UpdateAP("", site);
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

TEST_F(UpdateTest, UpdateApRefusesFileSystemRoots) {
    // A name unique to this process, so a file found at a root afterwards could only come from
    // this run.
    const QString marker = "kv-update-test-" + QString::number(::getpid());
    put(share("DAT/" + marker), "x", kBase);
    // Each case reaches the root in a different way: directly, through backslashes or doubled
    // slashes, as a drive, or through enough ".." to climb to "/".
    const struct {
        QString update;
        QString root;
    } cases[] = {
        {"/", install.root()},
        {"\\", install.root()},
        {"//", install.root()},
        {"/tmp/../..", install.root()},
        {share(), "/"},
        {share(), "\\"},
        {share(), "C:"},
        {share(), "C:\\"},
        {share(), install.root() + "/../../../../../../.."},
    };
    for (const auto& c : cases) {
        // Cleared each round, so exactly one dialog per refused call is counted.
        boxes.clear();
        UpdateAP(c.update, c.root);
        ASSERT_EQ(boxes.boxes.size(), 1) << c.update.toStdString() << " | " << c.root.toStdString();
        EXPECT_EQ(boxes.boxes[0].text, "Can Not Use root dir for update..");
        EXPECT_EQ(boxes.boxes[0].buttons, dlg::Buttons::Ok);
        EXPECT_EQ(gvPrompt, "Can Not Use root dir for update..");
    }
    // Nothing from the share's DAT reached the real root or the install root.
    EXPECT_FALSE(QFileInfo::exists("/DAT/" + marker));
    EXPECT_FALSE(QFileInfo::exists(install.root() + "/DAT/" + marker));
    EXPECT_TRUE(trace().isEmpty());
}

// The trace line's times are the site's date style and the 24-hour time,
// whatever the locale of the workstation.
TEST_F(UpdateTest, TraceTimesReadTheSiteDateStyleAndTheTwentyFourHourTime) {
    // local times of the afternoon: a locale's own form would give them a day period
    const QDateTime updated(QDate(2023, 11, 14), QTime(15, 4, 5));
    // Both moments are in the afternoon. The CC/MM/DD case writes the year 2023 as 112.
    const QDateTime installed(QDate(2023, 11, 2), QTime(13, 0, 9));
    const struct {
        const char* calendar;
        const char* sep;
        const char* expected;
    } cases[] = {
        {"YYYY/MM/DD", "/", "a.dll, UpdateTime:2023/11/14 15:04:05, LocalTime:2023/11/02 13:00:09"},
        {"CC/MM/DD", "/", "a.dll, UpdateTime:112/11/14 15:04:05, LocalTime:112/11/02 13:00:09"},
        {"YYYY/MM/DD", "-", "a.dll, UpdateTime:2023-11-14 15:04:05, LocalTime:2023-11-02 13:00:09"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.calendar);
        gvCalendar = c.calendar;
        gvDateSep = c.sep;
        // Removed each round, so trace() holds only this round's single line.
        QFile::remove(gvLogFile);
        put(share("a.dll"), "same", updated.toSecsSinceEpoch());
        // The update is newer and a.dll has neither an EXE ending nor a program header, so it goes
        // to DAT, and its line shows both times.
        put(local("DAT/a.dll"), "same", installed.toSecsSinceEpoch());
        UpdateEXE(share(), install.root());
        EXPECT_EQ(trace(), QStringList{QString::fromUtf8(c.expected)});
    }
}

TEST_F(UpdateTest, UpdateExeSortsByContentAndEndingAndNeverGoesBack) {
    // The literal is split so that \x7f does not swallow the following E as a hex digit. The
    // length 4 keeps exactly the four header bytes before "tool v2" is appended.
    const QByteArray elf = QByteArray("\x7f"
                                      "ELF",
                                      4) +
                           "tool v2";
    put(share("setup.exe"), "setup v2", kBase + 50);
    put(local("EXE/setup.exe"), "setup v1", kBase);
    // a share may show every file as executable, or none: the content says what is a program
    put(share("Tool"), elf, kBase + 50, 0, 0644);
    // Starts with #!, so it counts as a program despite mode 0644.
    put(share("backup"), "#!/bin/sh\nexit 0\n", kBase + 50, 0, 0644);
    // Mode 0755, but plain text, so it goes to DAT.
    put(share("KVPARAM.INI"), "[PARAM]", kBase + 3, 0, 0755);
    put(share("notes"), "plain text", kBase + 3, 0, 0777);
    // The update is older than the local copy, so the local copy stays.
    put(share("report.dll"), "report v1", kBase);
    put(local("DAT/report.dll"), "report v2, local and newer", kBase + 60);
    // The name ends in EXE, case ignored, so it is a program whatever its content.
    put(share("Label.EXE"), "label printer", kBase + 4);
    // as old as the local copy but longer: the copy was cut short
    put(share("rates.txt"), "9600 8 N 1", kBase + 5);
    put(local("DAT/rates.txt"), "9600", kBase + 5);
    // newer below the second
    put(share("codes.txt"), "codes v2", kBase + 5, 900000000);
    put(local("DAT/codes.txt"), "codes v1", kBase + 5, 100000000);
    put(share("MTL630"), "the running program", kBase + 99, 0, 0755);
    put(share("mtl630.exe"), "the running program", kBase + 99);

    UpdateEXE(share() + "/", install.root());

    EXPECT_EQ(readAll(local("EXE/setup.exe")), "setup v2");
    EXPECT_EQ(readAll(local("EXE/Tool")), elf);
    EXPECT_EQ(readAll(local("EXE/backup")), "#!/bin/sh\nexit 0\n");
    EXPECT_EQ(readAll(local("EXE/Label.EXE")), "label printer");
    EXPECT_EQ(readAll(local("DAT/report.dll")), "report v2, local and newer");
    EXPECT_EQ(readAll(local("DAT/KVPARAM.INI")), "[PARAM]");
    EXPECT_EQ(readAll(local("DAT/notes")), "plain text");
    EXPECT_EQ(readAll(local("DAT/rates.txt")), "9600 8 N 1");
    EXPECT_EQ(readAll(local("DAT/codes.txt")), "codes v2");
    EXPECT_EQ(entries(local("EXE")), QStringList({"Label.EXE", "Tool", "backup", "setup.exe"}));
    EXPECT_EQ(entries(local("DAT")),
              QStringList({"KVPARAM.INI", "codes.txt", "notes", "rates.txt", "report.dll"}));
    EXPECT_EQ(statOf(local("EXE/Tool")).st_mtim.tv_sec, kBase + 50);
    EXPECT_EQ(statOf(local("DAT/codes.txt")).st_mtim.tv_nsec, 900000000);

    QStringList lines = trace();
    lines.sort();
    // Nine files are looked at, leaving out the two named after the program. Each gets a line
    // whether or not it was copied.
    ASSERT_EQ(lines.size(), 9) << lines.join('\n').toStdString();
    // In sorted order KVPARAM.INI comes first. It had no local copy, so its local time is written
    // as 0.
    EXPECT_TRUE(lines[0].startsWith("KVPARAM.INI, UpdateTime:")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(", LocalTime:0"));
    EXPECT_TRUE(lines[2].startsWith("Tool, UpdateTime:")) << lines[2].toStdString();
    EXPECT_TRUE(lines[7].startsWith("report.dll, UpdateTime:")) << lines[7].toStdString();
    // Built in the same style as SetUp's YYYY/MM/DD with "/", in 24-hour time.
    const QString localTime = QDateTime::fromSecsSinceEpoch(kBase + 60).toString("yyyy/MM/dd HH:mm:ss");
    EXPECT_TRUE(lines[7].endsWith(", LocalTime:" + localTime)) << lines[7].toStdString();

    // the second run copies nothing, yet writes a line for every file
    QList<ino_t> copied;
    for (const char* file : {"EXE/setup.exe", "EXE/Tool", "DAT/rates.txt", "DAT/codes.txt"})
        copied << statOf(local(file)).st_ino;
    UpdateEXE(share(), install.root());
    QList<ino_t> again;
    for (const char* file : {"EXE/setup.exe", "EXE/Tool", "DAT/rates.txt", "DAT/codes.txt"})
        again << statOf(local(file)).st_ino;
    EXPECT_EQ(again, copied);
    // Nine lines from the first run plus nine from the second.
    EXPECT_EQ(trace().size(), 18);
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// A share mounted on a folder, and an installation on a volume of its own,
// are folders like any other. Mounting needs a mount namespace of its own,
// made in a child process so that the test run's view stays as it was.
TEST_F(UpdateTest, MountedFoldersAreNoRootDir) {
    const QString mountedShare = share("mnt");
    const QString mountedSite = install.root() + "/site";
    QDir().mkpath(mountedShare);
    QDir().mkpath(mountedSite);
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    // The fork keeps the namespace and the mounts to the child, so the test run's view of the file
    // system stays as it was.
    const pid_t child = ::fork();
    if (child == 0) {
        auto writeFile = [](const char* path, const QByteArray& text) {
            const int fd = ::open(path, O_WRONLY);
            const bool ok = fd >= 0 && ::write(fd, text.constData(), text.size()) == text.size();
            if (fd >= 0) ::close(fd);
            return ok;
        };
        // Root can make a mount namespace directly. Another user first makes a user namespace and
        // maps its own ids to root inside it.
        if (uid == 0) {
            // Exit code 77 marks any setup failure; the parent reads it as a skip, not a failure.
            if (::unshare(CLONE_NEWNS) != 0) ::_exit(77);
        } else {
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) ::_exit(77);
            writeFile("/proc/self/setgroups", "deny");
            if (!writeFile("/proc/self/uid_map", "0 " + QByteArray::number(uid) + " 1") ||
                !writeFile("/proc/self/gid_map", "0 " + QByteArray::number(gid) + " 1"))
                ::_exit(77);
        }
        // Making every mount private keeps the tmpfs mounts below from propagating to the parent's
        // namespace.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(77);
        for (const QString& folder : {mountedShare, mountedSite})
            if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, nullptr) != 0)
                ::_exit(77);
        QDir().mkpath(mountedShare + "/DAT");
        QFile rates(mountedShare + "/DAT/rates.txt");
        if (!rates.open(QIODevice::WriteOnly) || rates.write("9600") != 4) ::_exit(77);
        rates.close();
        // The share and the site are now tmpfs mount points, each its own volume, yet they must be
        // updated like ordinary folders.
        UpdateAP(mountedShare, mountedSite);
        const bool copied = readAll(mountedSite + "/DAT/rates.txt") == "9600";
        ::_exit(copied && boxes.boxes.isEmpty() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace can be made here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a mounted folder was refused or not updated";
}

TEST_F(UpdateTest, RunningProgramKeepsRunningAndTheNextStartUsesTheNewFile) {
    // a program file in use cannot be written over in place (ETXTBSY); it is replaced by rename
    ASSERT_TRUE(QFile::copy("/bin/sleep", local("EXE/sleeper")));
    // The local copy is older than the share's kBase + 10, so the update replaces it.
    const timespec old[2] = {{kBase, 0}, {kBase, 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(local("EXE/sleeper")).constData(), old, 0);
    ::chmod(QFile::encodeName(local("EXE/sleeper")).constData(), 0755);
    QProcess running;
    running.start(local("EXE/sleeper"), {"30"});
    ASSERT_TRUE(running.waitForStarted());
    put(share("EXE/sleeper"), readAll("/bin/true"), kBase + 10, 0, 0755);

    UpdateAP(share(), install.root());

    // The old process keeps running while the file name now gives the new program.
    EXPECT_EQ(running.state(), QProcess::Running);
    EXPECT_EQ(readAll(local("EXE/sleeper")), readAll("/bin/true"));
    EXPECT_EQ(trace(), QStringList({"UPDATE:" + local("EXE/sleeper")}));
    EXPECT_TRUE(boxes.boxes.isEmpty());
    QProcess next;
    // /bin/true exits 0 at once, while the old sleep would run 30 seconds, far past the 5-second
    // wait.
    next.start(local("EXE/sleeper"), {"30"});
    ASSERT_TRUE(next.waitForFinished(5000));
    EXPECT_EQ(next.exitCode(), 0);
    running.kill();
    running.waitForFinished();
}

// Files may grow to 64 KiB only, as on a nearly full disk.
class FileSizeLimit {
public:
    // Saves the limit and the SIGXFSZ handler, then lowers only the soft limit. With SIGXFSZ
    // ignored, a write past the limit fails with EFBIG instead of ending the process.
    FileSizeLimit() {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved_;
        small.rlim_cur = rlim_t{64} * 1024;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    // Restores both, so later tests can write files of any size again.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

TEST_F(UpdateTest, CopyCutShortLeavesTheOldTargetWhole) {
    // 1 MiB, well over the 64 KiB limit.
    const QByteArray big(qsizetype{1024} * 1024, 'n');
    put(share("DAT/prices.dat"), big, kBase + 10);
    put(local("DAT/prices.dat"), "old prices", kBase);
    // At the share's top level and without program content, so UpdateEXE sends it to DAT.
    put(share("big.dat"), big, kBase + 10);
    put(local("DAT/big.dat"), "old big", kBase);
    {
        FileSizeLimit full;
        UpdateAP(share(), install.root());
        UpdateEXE(share(), install.root());
    }
    EXPECT_EQ(readAll(local("DAT/prices.dat")), "old prices");
    EXPECT_EQ(readAll(local("DAT/big.dat")), "old big");
    EXPECT_EQ(entries(local("DAT")), QStringList({"big.dat", "prices.dat"}));
    ASSERT_EQ(boxes.boxes.size(), 1); // UpdateEXE stays silent
    EXPECT_TRUE(boxes.boxes[0].text.contains("(UpdateDirFiles)"));
    // The update reports EFBIG under the same number as a full disk, 61.
    EXPECT_TRUE(boxes.boxes[0].text.contains("61"));
    EXPECT_TRUE(trace().contains("Update Dir Failed:" + share() + "/DAT"));
    EXPECT_TRUE(trace().filter("UPDATE:").isEmpty());

    // with room again the same update goes through
    boxes.clear();
    // Once the limit is lifted, the same update must copy the full 1 MiB.
    UpdateAP(share(), install.root());
    EXPECT_EQ(readAll(local("DAT/prices.dat")), big);
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// The target folder cannot be written: read-only, and for root (who may write
// anywhere) the update runs as an ordinary user for the while.
class ReadOnlyFolder {
public:
    // The listed folders are opened to everyone, so the switched user can still reach them and
    // write the log. The target itself becomes 0555.
    ReadOnlyFolder(const QString& folder, const QStringList& open) : folder_(folder) {
        for (const QString& path : open)
            ::chmod(QFile::encodeName(path).constData(), 0777);
        ::chmod(QFile::encodeName(folder).constData(), 0555);
        // Root switches its effective user to 65534 for the while; asRoot_ records whether that
        // worked, so the destructor switches back.
        if (::geteuid() == 0) asRoot_ = ::seteuid(65534) == 0;
    }
    // false when root could not become an ordinary user, and the folder is not read-only for it
    bool holds() const { return ::geteuid() != 0; }
    // Root is taken back first, so that the chmod below works on the folder made under root.
    ~ReadOnlyFolder() {
        if (asRoot_) (void)::seteuid(0);
        ::chmod(QFile::encodeName(folder_).constData(), 0755);
    }

private:
    QString folder_;
    bool asRoot_ = false;
};

TEST_F(UpdateTest, ReadOnlyTargetFolderFailsWithoutHarm) {
    put(share("EXE/a"), "new a", kBase + 10);
    put(local("EXE/a"), "old a", kBase);
    put(share("b.exe"), "new b", kBase + 10);
    put(local("EXE/b.exe"), "old b", kBase);
    // Share files are made readable by all, so the switched user can still read them.
    for (const QString& f : {share("EXE/a"), share("b.exe")})
        ::chmod(QFile::encodeName(f).constData(), 0644);
    bool result = true;
    {
        ReadOnlyFolder readOnly(local("EXE"), {install.root(), share(), share("EXE"), install.log()});
        // GTEST_SKIP leaves the block through the destructor, which restores root and the folder's
        // mode.
        if (!readOnly.holds()) GTEST_SKIP() << "running as root without the right to act as another user";
        // UpdateDirFiles reports failure through its result and a dialog, while UpdateEXE swallows
        // its copy failure and shows none.
        result = UpdateDirFiles(share("EXE"), local("EXE"));
        UpdateEXE(share(), install.root());
    }
    EXPECT_FALSE(result);
    EXPECT_EQ(readAll(local("EXE/a")), "old a");
    EXPECT_EQ(readAll(local("EXE/b.exe")), "old b");
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].text.contains("(UpdateDirFiles)"));
    EXPECT_TRUE(boxes.boxes[0].text.contains(" 75"));
    // UpdateEXE still writes its line for b.exe although the copy failed.
    EXPECT_EQ(trace().filter("b.exe, UpdateTime:").size(), 1);
}

} // namespace
