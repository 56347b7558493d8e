#include "util/ports.h"

#include "app/globals.h"
#include "app/logs.h"
#include "platform/core/dialogs.h"
#include "platform/core/settings_store.h"
#include "util/shell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

const QString kOnlyCom1To4 = QStringLiteral("只能重設COM1-COM4通訊埠");
const QString kResetFailed = QStringLiteral("重設COM通訊埠失敗");

int openPort(const QString& device) {
    return ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

// A command-line word that QProcess::splitCommand gives back unchanged.
QString quoted(const QString& word) {
    QString inner = word;
    inner.replace(QStringLiteral("\""), QStringLiteral("\"\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

bool hasSuiteLineSettings(const QString& device) {
    const int fd = openPort(device);
    if (fd < 0) return false;
    termios mode{};
    const bool read = ::tcgetattr(fd, &mode) == 0;
    ::close(fd);
    return read && ::cfgetispeed(&mode) == B9600 && ::cfgetospeed(&mode) == B9600 &&
           (mode.c_cflag & CSIZE) == CS8 && !(mode.c_cflag & PARENB) && !(mode.c_cflag & CSTOPB);
}

// The lock file programs put beside a serial port they use (uucp, minicom,
// the modem daemons): LCK.. and the device's path below /dev with "/" as "_".
QString lockFileOf(const QString& device) {
    const QString real = QFileInfo(device).canonicalFilePath();
    QString name = real.isEmpty() ? device : real;
    if (name.startsWith(QStringLiteral("/dev/")))
        name = name.mid(5);
    else
        name = QFileInfo(name).fileName();
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    const QString folder = store::GetSetting(QStringLiteral("SYS"), QStringLiteral("Ports"),
                                             QStringLiteral("LockDir"), QStringLiteral("/var/lock"));
    return folder + QStringLiteral("/LCK..") + name;
}

// The owner written in a lock file: its pid as text, or in the oldest form as
// four bytes of a binary int. 0 when there is none.
pid_t lockOwner(const QString& lockFile) {
    QFile file(lockFile);
    if (!file.open(QIODevice::ReadOnly)) return 0;
    const QByteArray content = file.read(64);
    bool text = false;
    const long pid = content.trimmed().toLong(&text);
    if (text) return pid > 0 ? static_cast<pid_t>(pid) : 0;
    if (content.size() == static_cast<qsizetype>(sizeof(int))) {
        int binary = 0;
        std::memcpy(&binary, content.constData(), sizeof binary);
        return binary > 0 ? binary : 0;
    }
    return 0;
}

bool isOtherLiveProcess(pid_t pid) {
    return pid > 0 && pid != ::getpid() && (::kill(pid, 0) == 0 || errno == EPERM);
}

// True when another process has the device open: some /proc/<pid>/fd entry
// leads to the same device (or, for a port mapped to something else, the same
// file). Processes whose descriptors may not be read are not seen.
bool openElsewhere(const struct stat& device) {
    DIR* proc = ::opendir("/proc");
    if (!proc) return false;
    const QByteArray own = QByteArray::number(::getpid());
    bool found = false;
    while (!found) {
        // streams of this call's own: no other thread reads them
        const dirent* entry = ::readdir(proc); // NOLINT(concurrency-mt-unsafe)
        if (!entry) break;
        const QByteArray pid(entry->d_name);
        bool numeric = false;
        pid.toLong(&numeric);
        if (!numeric || pid == own) continue;
        const QByteArray fdFolder = "/proc/" + pid + "/fd";
        DIR* fds = ::opendir(fdFolder.constData());
        if (!fds) continue;
        while (const dirent* fd = ::readdir(fds)) { // NOLINT(concurrency-mt-unsafe)
            if (fd->d_name[0] == '.') continue;
            struct stat st {};
            if (::stat((fdFolder + '/' + fd->d_name).constData(), &st) != 0) continue;
            const bool same = S_ISCHR(device.st_mode)
                                  ? S_ISCHR(st.st_mode) && st.st_rdev == device.st_rdev
                                  : st.st_dev == device.st_dev && st.st_ino == device.st_ino;
            if (same) {
                found = true;
                break;
            }
        }
        ::closedir(fds);
    }
    ::closedir(proc);
    return found;
}

// Exclusive mode (TIOCEXCL) makes other opens fail, except for a privileged
// process, which must ask.
bool isExclusive(int fd) {
#ifdef TIOCGEXCL
    int exclusive = 0;
    return ::ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
#else
    (void)fd;
    return false;
#endif
}

} // namespace

QString portDevice(const QString& name) {
    static const QRegularExpression port(QStringLiteral("^(COM|LPT)([0-9]{1,3})$"));
    const QString upper = name.toUpper();
    const QRegularExpressionMatch match = port.match(upper);
    if (!match.hasMatch()) return {};
    QString mapped = store::GetSetting(QStringLiteral("SYS"), QStringLiteral("Ports"), upper);
    if (!mapped.isEmpty()) return mapped;
    const int number = match.captured(2).toInt();
    if (number < 1) return {};
    const QString base =
        match.captured(1) == QStringLiteral("COM") ? QStringLiteral("/dev/ttyS") : QStringLiteral("/dev/lp");
    return base + QString::number(number - 1);
}

bool ChkPort(const QString& name) {
    const QString upper = name.toUpper();
    if (!upper.startsWith(QStringLiteral("LPT")) && !upper.startsWith(QStringLiteral("COM"))) return false;
    const QString device = portDevice(upper);
    if (device.isEmpty()) return false;
    // In use by another program: a live owner in its lock file, another
    // process holding it open, or exclusive mode set by its holder.
    struct stat st {};
    if (::stat(QFile::encodeName(device).constData(), &st) != 0) return false;
    if (isOtherLiveProcess(lockOwner(lockFileOf(device)))) return false;
    if (openElsewhere(st)) return false;
    const int fd = openPort(device);
    if (fd < 0) return false;
    const bool exclusive = isExclusive(fd);
    ::close(fd);
    return !exclusive;
}

bool ResetComPort(const QString& name) {
    if (name != QStringLiteral("COM1") && name != QStringLiteral("COM2") && name != QStringLiteral("COM3") &&
        name != QStringLiteral("COM4")) {
        gvPrompt = kOnlyCom1To4;
        dlg::MsgBox(gvPrompt, dlg::Icon::Warning, dlg::Buttons::Ok);
        return false;
    }
    const QString device = portDevice(name);
    const long code = ShellExitCode(QStringLiteral("stty -F ") + quoted(device) +
                                    QStringLiteral(" 9600 cs8 -parenb -cstopb"));
    if (code == 0 && hasSuiteLineSettings(device)) return true;
    gvPrompt = kResetFailed;
    WriteLog(gvPrompt);
    return false;
}
