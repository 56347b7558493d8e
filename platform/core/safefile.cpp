#include "platform/core/safefile.h"

#include "platform/core/failure.h"
#include "platform/core/fsname.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace safefile {
namespace {

// Temporary files in the making, kept where a signal handler can reach them
// without allocating.
constexpr int kSlots = 32;
struct Slot {
    std::atomic<bool> used{false};
    char path[PATH_MAX + 1];
};
Slot g_slots[kSlots];

void removeAll() {
    for (Slot& s : g_slots)
        if (s.used.load()) ::unlink(s.path);
}

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction g_previous[std::size(kSignals)];
std::atomic<int> g_stoppedBy{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

bool isFunction(const struct sigaction& action) {
    return (action.sa_flags & SA_SIGINFO) || (action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN);
}

void onSignal(int sig, siginfo_t* info, void* context) {
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        if (kSignals[i] != sig) continue;
        const struct sigaction& old = g_previous[i];
        if (isFunction(old)) {
            // The program stops its own work on this signal and decides how
            // it ends: the writers stop with it, and each takes its temporary
            // file away as the work unwinds. Removing them here would leave
            // a writer carrying on into a file that is no longer there.
            stopWriters(sig);
            if (old.sa_flags & SA_SIGINFO)
                old.sa_sigaction(sig, info, context);
            else
                old.sa_handler(sig);
            return;
        }
        removeAll();
        // ends the program the way the signal would have
        sigaction(sig, &old, nullptr);
        raise(sig);
        return;
    }
}

void installHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (size_t i = 0; i < std::size(kSignals); ++i) {
            struct sigaction current {};
            sigaction(kSignals[i], nullptr, &current);
            if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN) {
                g_previous[i] = current;
                continue; // a program started to ignore it goes on ignoring it
            }
            struct sigaction ours {};
            ours.sa_sigaction = onSignal;
            sigemptyset(&ours.sa_mask);
            ours.sa_flags = SA_RESTART | SA_SIGINFO;
            sigaction(kSignals[i], &ours, &g_previous[i]);
        }
        // A file-size limit makes write() fail with EFBIG instead of ending the program.
        struct sigaction xfsz {};
        sigaction(SIGXFSZ, nullptr, &xfsz);
        if (!(xfsz.sa_flags & SA_SIGINFO) && xfsz.sa_handler == SIG_DFL) signal(SIGXFSZ, SIG_IGN);
        std::atexit(removeAll);
    });
}

int takeSlot(const QByteArray& path) {
    installHandlers();
    if (path.size() > PATH_MAX) return -1;
    for (int i = 0; i < kSlots; ++i) {
        Slot& s = g_slots[i];
        if (s.used.load()) continue;
        std::memcpy(s.path, path.constData(), size_t(path.size()));
        s.path[path.size()] = '\0';
        bool expected = false;
        if (s.used.compare_exchange_strong(expected, true)) return i;
    }
    return -1;
}

void releaseSlot(int& slot) {
    if (slot >= 0) g_slots[slot].used.store(false);
    slot = -1;
}

std::function<void(const QString&)> g_temporaryFileHook;

const QString kStoppedText = QStringLiteral("程式已收到停止信號，保留原來的檔案");

QString what(const QString& action, const QString& path) {
    return action + QLatin1Char(' ') + path + QStringLiteral(": ");
}

mode_t currentUmask() {
    const mode_t m = ::umask(022);
    ::umask(m);
    return m;
}

bool writeAll(int fd, const char* data, qint64 len, int& error, qint64* done = nullptr) {
    if (done) *done = 0;
    while (len > 0) {
        const ssize_t n = ::write(fd, data, size_t(len));
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        if (n == 0) {
            error = EIO;
            return false;
        }
        data += n;
        len -= n;
        if (done) *done += n;
    }
    return true;
}

QByteArray folderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) return QByteArrayLiteral(".");
    if (slash == 0) return QByteArrayLiteral("/");
    return path.left(slash);
}

// When a process started (clock ticks after boot), 0 when that cannot be read.
unsigned long long startTimeOf(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char buf[1024];
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0) return 0;
    buf[n] = '\0';
    // the name (field 2) may hold blanks and parentheses; the fields after it do not
    const char* p = std::strrchr(buf, ')');
    if (!p) return 0;
    ++p;
    for (int field = 3; *p; ++field) {
        while (*p == ' ')
            ++p;
        if (field == 22) return std::strtoull(p, nullptr, 10);
        while (*p && *p != ' ')
            ++p;
    }
    return 0;
}

// The bytes of a small file of the kernel's (a /proc or /sys entry), without
// its last line end; empty when it cannot be read.
QByteArray kernelText(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    char buf[128];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    ::close(fd);
    if (n <= 0) return {};
    return QByteArray(buf, n).trimmed();
}

// The running kernel's boot: a random 128-bit id drawn anew at every boot, so
// another machine (or this one before a restart) never has the same.
QByteArray bootId() {
    QByteArray id = kernelText("/proc/sys/kernel/random/boot_id");
    id.replace('-', QByteArray());
    if (id.size() != 32) return {};
    for (char c : id)
        if (!std::isxdigit(static_cast<unsigned char>(c)) || std::isupper(static_cast<unsigned char>(c)))
            return {};
    return id;
}

// The PID namespace a process id counts in ("pid:[4026531836]" gives
// 4026531836): the same pid in a container is another process.
QByteArray pidNamespace() {
    char link[64];
    const ssize_t n = ::readlink("/proc/self/ns/pid", link, sizeof link - 1);
    if (n <= 0) return {};
    const QByteArray text(link, n);
    if (!text.startsWith("pid:[") || !text.endsWith(']')) return {};
    const QByteArray number = text.mid(5, text.size() - 6);
    bool ok = false;
    return number.toULongLong(&ok) > 0 && ok ? number : QByteArray();
}

// A temporary file's name says that this writer made it and who its writer
// is, so that a later write to the same target can remove it once that
// writer is certainly gone:
//     .<target>.<kTempMarker><boot id>~<pid namespace>~<pid>~<start time>~XXXXXX
// The boot id stands for the machine and its boot, the namespace for the
// pid's meaning there, the start time tells a reused pid. Every part is read
// anew each time (a forked child writes under its own pid); a part that
// cannot be read is written as 0, and such a file is never taken for
// abandoned.
constexpr char kTempMarker[] = "kvsafe~";

QByteArray writerTag() {
    const pid_t pid = ::getpid();
    const QByteArray boot = bootId();
    const QByteArray space = pidNamespace();
    return kTempMarker + (boot.isEmpty() ? QByteArrayLiteral("0") : boot) + '~' +
           (space.isEmpty() ? QByteArrayLiteral("0") : space) + '~' + QByteArray::number(qlonglong(pid)) +
           '~' + QByteArray::number(qulonglong(startTimeOf(pid))) + '~';
}

bool allDigits(const QByteArray& s) {
    return !s.isEmpty() && s.size() <= 20 &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The writer named by a temporary file's name (after the target's prefix)
// when the name is exactly one this writer makes.
struct TempWriter {
    QByteArray boot, space;
    qlonglong pid = 0;
    qulonglong start = 0;
};
std::optional<TempWriter> writerOf(const QByteArray& rest) {
    constexpr qsizetype kMarkerSize = sizeof kTempMarker - 1;
    if (!rest.startsWith(kTempMarker)) return std::nullopt;
    const QList<QByteArray> parts = rest.mid(kMarkerSize).split('~');
    if (parts.size() != 5) return std::nullopt;
    const QByteArray& unique = parts[4]; // what mkostemp put in place of XXXXXX
    if (unique.size() != 6 || !std::all_of(unique.begin(), unique.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c));
        }))
        return std::nullopt;
    for (int i = 1; i <= 3; ++i)
        if (!allDigits(parts[i])) return std::nullopt;
    TempWriter w;
    w.boot = parts[0];
    w.space = parts[1];
    w.pid = parts[2].toLongLong();
    w.start = parts[3].toULongLong();
    return w;
}

// Only a writer proven gone: one of this boot of this machine, counting pids
// in this namespace, whose pid no longer runs or now belongs to a process
// started at another time. A writer on another machine sharing the folder,
// in another container, or one whose start could not be read is taken to
// run still.
bool writerGone(const TempWriter& w, const QByteArray& boot, const QByteArray& space) {
    if (boot.isEmpty() || space.isEmpty() || w.boot != boot || w.space != space) return false;
    if (w.pid <= 0 || w.pid > INT_MAX || w.start == 0) return false;
    const pid_t pid = pid_t(w.pid);
    if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
    const unsigned long long now = startTimeOf(pid);
    // another user's process, or no /proc: taken as the writer
    return now != 0 && now != w.start;
}

// Removes the temporary files of earlier writers to a target (prefix: the
// folder and the start of their names) whose writer is certainly gone.
void removeAbandoned(const QByteArray& folder, const QByteArray& prefix) {
    const QByteArray boot = bootId();
    const QByteArray space = pidNamespace();
    if (boot.isEmpty() || space.isEmpty()) return; // nothing could be proven
    DIR* dir = ::opendir(folder.constData());
    if (!dir) return;
    // a stream of this call's own: no other thread reads it
    while (const dirent* e = ::readdir(dir)) { // NOLINT(concurrency-mt-unsafe)
        const QByteArray name(e->d_name);
        if (!name.startsWith(prefix)) continue;
        const std::optional<TempWriter> writer = writerOf(name.mid(prefix.size()));
        if (!writer || !writerGone(*writer, boot, space)) continue;
        const QByteArray path = folder + '/' + name;
        struct stat st {};
        if (::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
            ::unlink(path.constData());
    }
    ::closedir(dir);
}

// strerror_r comes in two forms: GNU's returns the text (a fixed one or the
// buffer), the POSIX one fills the buffer and returns 0 on success.
[[maybe_unused]] const char* strerrorText(const char* result, const char*) {
    return result;
}
[[maybe_unused]] const char* strerrorText(int result, const char* buffer) {
    return result == 0 ? buffer : nullptr;
}

} // namespace

QString systemText(int error) {
    char buffer[256] = {};
    const char* text = strerrorText(::strerror_r(error, buffer, sizeof buffer), buffer);
    if (!text) return QStringLiteral("Unknown error %1").arg(error);
    return QString::fromLocal8Bit(text);
}

QString reasonText(int error) {
    QString system = systemText(error);
    switch (error) {
    case ENOSPC:
        return QStringLiteral("磁碟已滿 (disk full)");
    case EDQUOT:
        return QStringLiteral("磁碟配額已用完 (disk quota exceeded)");
    case EFBIG:
        return QStringLiteral("檔案超過允許的大小 (") + system + QLatin1Char(')');
    case EACCES:
    case EPERM:
        return QStringLiteral("沒有權限 (") + system + QLatin1Char(')');
    case EROFS:
        return QStringLiteral("唯讀的檔案系統 (") + system + QLatin1Char(')');
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("資料夾不存在 (") + system + QLatin1Char(')');
    case EISDIR:
        return QStringLiteral("這是資料夾 (") + system + QLatin1Char(')');
    case ENXIO:
        return QStringLiteral("沒有程式在讀取這個管道 (") + system + QLatin1Char(')');
    case EPIPE:
        return QStringLiteral("讀取端已關閉 (") + system + QLatin1Char(')');
    case EIO:
        return QStringLiteral("磁碟讀寫錯誤 (") + system + QLatin1Char(')');
    default:
        return system;
    }
}

long failureNumber(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return 61; // Disk full
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return FailNo::PathAccess;
    case ENOENT:
    case ENOTDIR:
        return FailNo::PathNotFound;
    default:
        return FailNo::FileIo;
    }
}

Writer::Writer(QString path) : path_(std::move(path)) {}

Writer::~Writer() {
    discard();
}

void Writer::fail(int error, const QString& action) {
    if (writersStopped()) refuseStopped();
    discard();
    failedWith_ = error;
    throw Failure(failureNumber(error), what(action, path_) + reasonText(error));
}

void Writer::refuseStopped() {
    discard();
    failedWith_ = ECANCELED;
    throw Failure(FailNo::Cancelled, what(QStringLiteral("未寫入"), path_) + kStoppedText);
}

void Writer::begin() {
    if (fd_ >= 0) return;
    if (path_.isEmpty()) throw Failure(FailNo::FileNotFound, QStringLiteral("沒有指定檔名"));
    if (writersStopped()) refuseStopped();
    const QByteArray name = fsname::encode(path_);
    struct stat st {};
    const bool exists = ::stat(name.constData(), &st) == 0;
    if (!exists && errno != ENOENT) fail(errno, QStringLiteral("無法寫入"));
    if (exists && S_ISDIR(st.st_mode)) fail(EISDIR, QStringLiteral("無法寫入"));
    if (exists && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
        // A device or a pipe: written where it is, never replaced. A pipe
        // nobody reads is refused rather than waited on.
        const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) fail(errno, QStringLiteral("無法寫入裝置"));
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        fd_ = fd;
        inPlace_ = true;
        target_ = name;
    } else if (exists && !S_ISREG(st.st_mode)) {
        throw Failure(FailNo::PathAccess, what(QStringLiteral("無法寫入"), path_) +
                                              QStringLiteral("不是一般檔案，不會寫入或取代"));
    } else {
        // A file the user may not write is not replaced behind its back.
        if (exists && !asCopy_ && ::access(name.constData(), W_OK) != 0)
            fail(errno, QStringLiteral("無法寫入"));
        // A link to a file is followed: the file it names is the one replaced.
        target_ = name;
        if (exists && !asCopy_) {
            char real[PATH_MAX];
            if (::realpath(name.constData(), real)) target_ = QByteArray(real);
        }
        const qsizetype slash = target_.lastIndexOf('/');
        const QByteArray base = slash < 0 ? target_ : target_.mid(slash + 1);
        // the writer's part of the name takes up to 100 bytes of the 255 a name may have
        const QByteArray prefix = "." + base.left(140) + ".";
        removeAbandoned(folderOf(target_), prefix);
        QByteArray pattern = folderOf(target_) + '/' + prefix + writerTag() + "XXXXXX";
        const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0) fail(errno, QStringLiteral("無法在檔案所在的資料夾建立暫存檔，無法寫入"));
        temp_ = pattern;
        slot_ = takeSlot(temp_);
        fd_ = fd;
        const mode_t mode = asCopy_    ? copyMode_
                            : private_ ? mode_t(0600)
                            : exists   ? (st.st_mode & 07777)
                                       : (0666 & ~currentUmask());
        if (::fchmod(fd_, mode) != 0 && asCopy_) fail(errno, QStringLiteral("無法寫入"));
        if (exists && geteuid() == 0) (void)!::fchown(fd_, st.st_uid, st.st_gid);
    }
    error_ = 0;
    failedWith_ = 0;
    written_ = 0;
    buffer_.clear();
    byName_ = false;
    QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    if (g_temporaryFileHook && !temp_.isEmpty()) g_temporaryFileHook(fsname::decode(temp_));
}

bool Writer::flushBuffer() {
    if (buffer_.isEmpty() || error_) return !error_;
    if (!writeAll(fd_, buffer_.constData(), buffer_.size(), error_)) return false;
    written_ += buffer_.size();
    buffer_.clear();
    return true;
}

qint64 Writer::writeData(const char* data, qint64 len) {
    if (fd_ < 0 || error_) return -1;
    // a stopped program writes no further: the rest would be thrown away
    if (writersStopped()) {
        error_ = ECANCELED;
        return -1;
    }
    constexpr qsizetype kBuffer = 1 << 16;
    if (buffer_.size() + len > kBuffer && !flushBuffer()) return -1;
    if (len >= kBuffer) {
        if (!writeAll(fd_, data, len, error_)) return -1;
        written_ += len;
        return len;
    }
    buffer_.append(data, len);
    return len;
}

void Writer::commit() {
    if (fd_ < 0)
        throw Failure(FailNo::Generic,
                      what(QStringLiteral("無法寫入"), path_) + QStringLiteral("檔案沒有開啟"));
    QIODevice::close();
    if (writersStopped()) refuseStopped();
    if (!flushBuffer()) fail(error_, QStringLiteral("無法寫入"));
    if (inPlace_) {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0 && errno != EINTR) fail(errno, QStringLiteral("無法寫入"));
        return;
    }
    if (byName_) {
        // the library may have made the file anew under the name
        const int fd = ::open(temp_.constData(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) fail(errno, QStringLiteral("無法寫入"));
        ::close(fd_);
        fd_ = fd;
    }
    if (asCopy_ && ::futimens(fd_, copyTimes_) != 0) fail(errno, QStringLiteral("無法寫入"));
    if (::fsync(fd_) != 0) fail(errno, QStringLiteral("無法寫入"));
    struct stat st {};
    if (::fstat(fd_, &st) != 0) fail(errno, QStringLiteral("無法寫入"));
    if (!byName_ && st.st_size != written_) fail(EIO, QStringLiteral("寫入的檔案不完整"));
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) fail(errno, QStringLiteral("無法寫入"));
    // The last moment the earlier file can be kept. A signal after it finds
    // the new file whole in its place.
    if (writersStopped()) refuseStopped();
    if (::rename(temp_.constData(), target_.constData()) != 0) fail(errno, QStringLiteral("無法取代"));
    releaseSlot(slot_);
    temp_.clear();
    const int dir = ::open(folderOf(target_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

void Writer::discard() {
    if (isOpen()) QIODevice::close();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.isEmpty()) ::unlink(temp_.constData());
    temp_.clear();
    releaseSlot(slot_);
    buffer_.clear();
}

QByteArray Writer::nameToWrite() {
    if (fd_ < 0)
        throw Failure(FailNo::Generic,
                      what(QStringLiteral("無法寫入"), path_) + QStringLiteral("檔案沒有開啟"));
    byName_ = true;
    return inPlace_ ? target_ : temp_;
}

void Writer::replaceAsCopy(mode_t mode, const struct timespec& accessed, const struct timespec& modified) {
    asCopy_ = true;
    copyMode_ = mode & 07777;
    copyTimes_[0] = accessed;
    copyTimes_[1] = modified;
}

void write(const QString& path, const QByteArray& bytes) {
    Writer w(path);
    w.begin();
    w.write(bytes);
    w.commit();
}

namespace {

// A log folder shared by a group (setgid and group-writable, as the packaged
// /var/log/mtl630) is written by every member's runs. The run that makes a
// log file there gives it to the group too, whatever its umask, or the other
// members' records could no longer be appended to it.
void shareWithFolderGroup(int fd, const struct stat& file, const QByteArray& name) {
    if (file.st_size != 0 || file.st_uid != ::geteuid() || (file.st_mode & S_IWGRP)) return;
    const qsizetype slash = name.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : name.left(slash);
    struct stat dir {};
    if (::stat(folder.constData(), &dir) != 0) return;
    if ((dir.st_mode & S_ISGID) && (dir.st_mode & S_IWGRP) && file.st_gid == dir.st_gid)
        (void)::fchmod(fd, (file.st_mode & 07777) | S_IRGRP | S_IWGRP);
}

} // namespace

void append(const QString& path, const QByteArray& bytes) {
    if (path.isEmpty()) throw Failure(FailNo::FileNotFound, QStringLiteral("沒有指定檔名"));
    installHandlers();
    const QByteArray name = fsname::encode(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    const auto failWith = [&](int error) {
        throw Failure(failureNumber(error), what(QStringLiteral("無法寫入"), path) + reasonText(error));
    };
    if (fd < 0) failWith(errno);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    struct stat before {};
    const bool regular = ::fstat(fd, &before) == 0 && S_ISREG(before.st_mode);
    if (regular) shareWithFolderGroup(fd, before, name);
    int error = 0;
    qint64 done = 0;
    if (!writeAll(fd, bytes.constData(), bytes.size(), error, &done)) {
        // A record cut short (disk full, size limit) would run into the next
        // one: the part that went in is taken out again, unless another
        // writer has appended since, whose lines must stay.
        struct stat after {};
        if (regular && done > 0 && ::fstat(fd, &after) == 0 && after.st_size == before.st_size + done)
            (void)::ftruncate(fd, before.st_size);
        ::close(fd);
        failWith(error);
    }
    if (::close(fd) != 0 && errno != EINTR) failWith(errno);
}

void stopWriters(int signal) noexcept {
    int none = 0;
    g_stoppedBy.compare_exchange_strong(none, signal > 0 ? signal : SIGINT);
}

int writersStopped() noexcept {
    return g_stoppedBy.load();
}

void resumeWriters() noexcept {
    g_stoppedBy.store(0);
}

void catchSignals() {
    installHandlers();
}

void setTemporaryFileHook(std::function<void(const QString&)> hook) {
    g_temporaryFileHook = std::move(hook);
}

int openTemporaryFiles() {
    int n = 0;
    for (const Slot& s : g_slots)
        if (s.used.load()) ++n;
    return n;
}

} // namespace safefile
