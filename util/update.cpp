#include "util/update.h"

#include "app/globals.h"
#include "app/logs.h"
#include "dates/dates.h"
#include "platform/core/dialogs.h"
#include "platform/core/failure.h"
#include "platform/core/program.h"
#include "platform/core/safefile.h"
#include "util/files.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kRootRefused = QStringLiteral("Can Not Use root dir for update..");
constexpr long kDiskFull = 61;

// "\" becomes "/" and one trailing separator goes.
QString normalised(const QString& folder) {
    QString path = folder;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.endsWith(QLatin1Char('/'))) path.chop(1);
    return path;
}

// A drive such as "D:" or the file system's root "/": the update would
// scatter EXE/DAT/LOG over a whole volume. A mounted share is an ordinary
// folder, however: the usual update folder is one.
bool isFileSystemRoot(const QString& normalised) {
    if (normalised.endsWith(QLatin1Char(':'))) return true;
    const QString absolute = QDir(normalised.isEmpty() ? QStringLiteral("/") : normalised).absolutePath();
    // "..", and links, resolved as the file system does; a root not made yet as written
    const QString real = QFileInfo(absolute).canonicalFilePath();
    return (real.isEmpty() ? QDir::cleanPath(absolute) : real) == QStringLiteral("/");
}

Failure errnoFailure(int error, const QString& path) {
    long number = FailNo::FileIo;
    if (error == ENOSPC || error == EFBIG || error == EDQUOT)
        number = kDiskFull;
    else if (error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY || error == EISDIR)
        number = FailNo::PathAccess;
    else if (error == ENOENT)
        number = FailNo::FileNotFound;
    return Failure(number, safefile::systemText(error) + QStringLiteral(": ") + path);
}

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Copies source over target through the safe writer, carrying the source's
// times and mode. Throws Failure; the target is either the old file or the
// whole new one, never a part of it. A running program is replaced by rename
// (it cannot be written in place), so is one the user may not write.
void copyOver(const QString& source, const QString& target) {
    const QByteArray src = QFile::encodeName(source);
    Fd in(::open(src.constData(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) throw errnoFailure(errno, source);
    struct stat st {};
    if (::fstat(in.get(), &st) != 0) throw errnoFailure(errno, source);

    safefile::Writer out(target);
    out.replaceAsCopy(st.st_mode, st.st_atim, st.st_mtim);
    try {
        out.begin();
        char buffer[64 * 1024];
        for (;;) {
            const ssize_t got = ::read(in.get(), buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) throw errnoFailure(errno, source);
            // a failed write is reported by commit with its reason
            if (got == 0 || out.write(buffer, got) != got) break;
        }
        out.commit();
    } catch (const Failure&) {
        // the update's own numbers for what the system said (a file-size limit is a full disk too)
        if (out.failedWith() != 0) throw errnoFailure(out.failedWith(), target);
        throw;
    }
}

struct Version {
    bool exists = false;
    timespec modified{};
    off_t size = 0;
};

Version versionOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
    return {true, st.st_mtim, st.st_size};
}

// Compares modification times to the finest step both file systems keep: a
// side that stores whole seconds only (its nanoseconds are zero) is compared
// in seconds, otherwise to the nanosecond. Negative, zero or positive.
int compareTimes(const timespec& a, const timespec& b) {
    if (a.tv_sec != b.tv_sec) return a.tv_sec < b.tv_sec ? -1 : 1;
    if (a.tv_nsec == 0 || b.tv_nsec == 0 || a.tv_nsec == b.tv_nsec) return 0;
    return a.tv_nsec < b.tv_nsec ? -1 : 1;
}

// A file written again within the same second as its last copy shows no
// difference in whole seconds; its size still tells.
bool sameVersion(const Version& a, const Version& b) {
    return compareTimes(a.modified, b.modified) == 0 && a.size == b.size;
}

// A program by its content (an ELF image or a script with "#!") or by the
// suite's own rule, a name ending in EXE. A run bit says nothing: a share may
// show every file as executable.
bool isProgram(const QString& path, const QString& name) {
    if (name.endsWith(QStringLiteral("EXE"), Qt::CaseInsensitive)) return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = file.read(4);
    return head == QByteArrayLiteral("\x7f"
                                     "ELF") ||
           head.startsWith("#!");
}

bool isOwnProgram(const QString& name) {
    const QString id = program::id();
    return !id.isEmpty() && (name.compare(id, Qt::CaseInsensitive) == 0 ||
                             name.compare(id + QStringLiteral(".exe"), Qt::CaseInsensitive) == 0);
}

// Ordinary files only: no folders, no hidden files, no devices or pipes.
QStringList ordinaryFiles(const QString& folder) {
    QStringList names;
    const QDir dir(folder);
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted))
        if (info.isFile() && !info.isHidden()) names << info.fileName();
    return names;
}

QString rootOrProgramFolder(const QString& root) {
    return normalised(root.isEmpty() ? program::folder() : root);
}

void makeDirsQuietly(const QString& path) {
    try {
        MakeDirs(path);
    } catch (...) {
        // a folder that cannot be made shows up as a failed copy later
    }
}

QString timeText(qint64 seconds) {
    return dateTimeDisp(QDateTime::fromSecsSinceEpoch(seconds));
}

} // namespace

void UpdateAP(const QString& updateFolder, const QString& root) {
    try {
        if (updateFolder.isEmpty()) return;
        const QString update = normalised(updateFolder);
        if (!IsDir(update.isEmpty() ? QStringLiteral("/") : update)) return;
        const QString home = rootOrProgramFolder(root);
        if (isFileSystemRoot(update) || isFileSystemRoot(home)) {
            gvPrompt = kRootRefused;
            dlg::MsgBox(gvPrompt, dlg::Icon::None, dlg::Buttons::Ok);
            return;
        }
        makeDirsQuietly(home + QStringLiteral("/LOG"));
        for (const QString& sub : {QStringLiteral("/EXE"), QStringLiteral("/DAT")}) {
            if (!IsDir(update + sub)) continue;
            makeDirsQuietly(home + sub);
            if (!UpdateDirFiles(update + sub, home + sub))
                WriteLog(QStringLiteral("Update Dir Failed:") + update + sub);
        }
    } catch (...) {
        // the update never stops the program that asked for it
    }
}

bool UpdateDirFiles(const QString& sourceFolder, const QString& targetFolder) {
    try {
        const QString source = normalised(sourceFolder);
        const QString target = normalised(targetFolder);
        if (!IsDir(source)) throw Failure(FailNo::PathNotFound, QStringLiteral("Path not found: ") + source);
        for (const QString& name : ordinaryFiles(source)) {
            if (isOwnProgram(name)) continue;
            const QString from = source + QLatin1Char('/') + name;
            const QString to = target + QLatin1Char('/') + name;
            if (IsFile(to)) {
                if (sameVersion(versionOf(from), versionOf(to))) continue;
                copyOver(from, to);
                WriteLog(QStringLiteral("UPDATE:") + to);
            } else {
                copyOver(from, to);
                WriteLog(QStringLiteral("ADDNEW:") + to);
            }
        }
        return true;
    } catch (...) {
        WriteErr(QStringLiteral("UpdateDirFiles"));
        return false;
    }
}

void UpdateEXE(const QString& updateFolder, const QString& root) {
    try {
        if (updateFolder.isEmpty()) return;
        const QString update = normalised(updateFolder);
        if (!IsDir(update.isEmpty() ? QStringLiteral("/") : update)) return;
        const QString home = rootOrProgramFolder(root);
        for (const QString& sub : {QStringLiteral("/EXE"), QStringLiteral("/DAT"), QStringLiteral("/LOG")})
            makeDirsQuietly(home + sub);
        for (const QString& name : ordinaryFiles(update)) {
            if (isOwnProgram(name)) continue;
            const QString from = update + QLatin1Char('/') + name;
            const QString to =
                home + (isProgram(from, name) ? QStringLiteral("/EXE/") : QStringLiteral("/DAT/")) + name;
            const Version source = versionOf(from);
            const Version target = IsFile(to) ? versionOf(to) : Version{};
            // Only a newer update replaces a local file; at equal times a
            // different size means the local copy was cut short or written
            // within the second of its source.
            const int newer = target.exists ? compareTimes(source.modified, target.modified) : 1;
            if (newer > 0 || (newer == 0 && source.size != target.size)) {
                try {
                    copyOver(from, to);
                } catch (...) {
                    // in use or unreadable: the next update tries again
                }
            }
            const qint64 sourceTime = source.modified.tv_sec;
            const qint64 localTime = target.exists ? target.modified.tv_sec : 0;
            WriteLog(name + QStringLiteral(", UpdateTime:") + timeText(sourceTime) +
                     QStringLiteral(", LocalTime:") +
                     (localTime == 0 ? QStringLiteral("0") : timeText(localTime)));
        }
    } catch (...) {
        // an update that cannot run leaves the workstation on its current files
    }
}
