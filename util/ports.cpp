#include "util/ports.h"

#include "app/globals.h"
#include "app/logs.h"
#include "platform/dialogs.h"
#include "platform/settings_store.h"
#include "util/shell.h"

#include <QFile>
#include <QRegularExpression>

#include <fcntl.h>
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

} // namespace

QString portDevice(const QString& name) {
    static const QRegularExpression port(QStringLiteral("^(COM|LPT)([0-9]{1,3})$"));
    const QString upper = name.toUpper();
    const QRegularExpressionMatch match = port.match(upper);
    if (!match.hasMatch()) return {};
    const QString mapped = store::GetSetting(QStringLiteral("SYS"), QStringLiteral("Ports"), upper);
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
    const int fd = openPort(device);
    if (fd < 0) return false;
    ::close(fd);
    return true;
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
