#include "util/ports.h"

#include "app/globals.h"
#include "platform/core/settings_store.h"
#include "platform/core/textfile.h"
#include "testing/recording_dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

using testing_support::RecordingDialogs;

namespace {

// A pseudo-terminal pair standing in for a serial port, mapped to a port name
// through the settings store as a site maps a USB adapter.
class PortTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetGlobals();
        char name[256] = {};
        ASSERT_EQ(::openpty(&master_, &slave_, name, nullptr, nullptr), 0);
        // programs the tests start must not hold the port through an inherited descriptor
        ::fcntl(master_, F_SETFD, FD_CLOEXEC);
        ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
        device_ = QString::fromLocal8Bit(name);
        gvLogFile = dir_.path() + "/MTL630.LOG";
        map("COM2", device_);
        setOddLine();
    }
    void TearDown() override {
        for (const char* port : {"COM1", "COM2", "COM3", "COM4", "COM9", "LPT1", "PRN", "LockDir"})
            store::DeleteSetting("SYS", "Ports", port);
        ::close(slave_);
        ::close(master_);
        resetGlobals();
    }
    static void map(const QString& port, const QString& device) {
        store::SaveSetting("SYS", "Ports", port, device);
    }
    // 19200 baud, 7 data bits, even parity, 2 stop bits: anything but the suite's setting
    void setOddLine() {
        termios mode{};
        ASSERT_EQ(::tcgetattr(slave_, &mode), 0);
        ::cfsetispeed(&mode, B19200);
        ::cfsetospeed(&mode, B19200);
        mode.c_cflag = (mode.c_cflag & ~CSIZE) | CS7 | PARENB | CSTOPB;
        ASSERT_EQ(::tcsetattr(slave_, TCSANOW, &mode), 0);
    }
    termios line() const {
        termios mode{};
        ::tcgetattr(slave_, &mode);
        return mode;
    }
    bool isSuiteLine() const {
        const termios mode = line();
        return ::cfgetospeed(&mode) == B9600 && ::cfgetispeed(&mode) == B9600 &&
               (mode.c_cflag & CSIZE) == CS8 && !(mode.c_cflag & PARENB) && !(mode.c_cflag & CSTOPB);
    }
    QStringList trace() const {
        if (!QFileInfo::exists(gvLogFile)) return {};
        QStringList lines;
        for (const QString& line : textfile::read(gvLogFile).split("\r\n", Qt::SkipEmptyParts))
            lines << line.mid(line.indexOf(" => ") + 4);
        return lines;
    }

    QTemporaryDir dir_;
    int master_ = -1, slave_ = -1;
    QString device_;
    RecordingDialogs boxes;
};

TEST_F(PortTest, PortNamesAndTheirDevices) {
    map("COM3", dir_.path() + "/ttyUSB0");
    const struct {
        const char* name;
        QString device;
    } cases[] = {
        {"COM1", "/dev/ttyS0"}, {"com4", "/dev/ttyS3"}, {"COM2", device_}, {"com3", dir_.path() + "/ttyUSB0"},
        {"LPT1", "/dev/lp0"},   {"lpt2", "/dev/lp1"},   {"COM0", ""},      {"PRN", ""},
        {"COM1/../x", ""},      {"COMX", ""},           {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(portDevice(c.name), c.device) << c.name;
}

TEST_F(PortTest, ChkPortOpensOnlyPorts) {
    map("LPT1", device_);
    map("PRN", device_); // a setting does not turn a name that is no port into one
    map("COM9", dir_.path() + "/no-such-device");
    const struct {
        const char* name;
        bool open;
    } cases[] = {{"COM2", true},  {"com2", true},        {"LPT1", true}, {"PRN", false},
                 {"COM9", false}, {"report.txt", false}, {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(ChkPort(c.name), c.open) << c.name;
}

TEST_F(PortTest, ChkPortDoesNotTakeThePortAsControllingTerminal) {
    ASSERT_TRUE(ChkPort("COM2"));
    // the child checks a port nobody else holds open
    ::close(slave_);
    slave_ = -1;
    const pid_t child = ::fork();
    if (child == 0) {
        // a new session has no controlling terminal until a terminal is opened without O_NOCTTY
        ::setsid();
        const bool opened = ChkPort("COM2");
        const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY);
        ::_exit(opened && tty < 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Another program holds the port open, has its lock file, or keeps it in
// exclusive mode: the port is in use until it lets go. This process's own
// descriptor (the fixture's) does not count.
TEST_F(PortTest, ChkPortIsFalseWhileAnotherProgramUsesThePort) {
    const QString locks = dir_.path() + "/lock";
    ASSERT_TRUE(QDir().mkpath(locks));
    store::SaveSetting("SYS", "Ports", "LockDir", locks);
    const QString lockFile = locks + "/LCK.." + device_.mid(5).replace('/', '_');
    ASSERT_TRUE(ChkPort("COM2"));

    QProcess holder;
    holder.start("/bin/sh", {"-c", "exec 3<>\"$1\"; echo ready; exec sleep 30", "sh", device_});
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    EXPECT_FALSE(ChkPort("COM2"));
    holder.kill();
    holder.waitForFinished();
    EXPECT_TRUE(ChkPort("COM2"));

    QProcess other;
    other.start("/bin/sleep", {"30"});
    ASSERT_TRUE(other.waitForStarted());
    const pid_t dead = ::fork();
    if (dead == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
    const int live = static_cast<int>(other.processId());
    const struct {
        const char* what;
        QByteArray content;
        bool free;
    } locksCases[] = {
        {"another live process, as text", QByteArray::number(live).rightJustified(10) + "\n", false},
        {"another live process, as a binary int", QByteArray(reinterpret_cast<const char*>(&live), 4), false},
        {"a process that ended (a stale lock)", QByteArray::number(dead).rightJustified(10) + "\n", true},
        {"this process", QByteArray::number(::getpid()) + "\n", true},
        {"no pid at all", "garbage", true},
    };
    for (const auto& c : locksCases) {
        QFile lock(lockFile);
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
        lock.write(c.content);
        lock.close();
        EXPECT_EQ(ChkPort("COM2"), c.free) << c.what;
        // a site's path to the port leads to the same lock file
        const QString alias = dir_.path() + "/ttyAlias";
        QFile::remove(alias);
        ASSERT_TRUE(QFile::link(device_, alias));
        map("COM3", alias);
        EXPECT_EQ(ChkPort("COM3"), c.free) << c.what << " (through a link)";
    }
    QFile::remove(lockFile);
    other.kill();
    other.waitForFinished();

    ASSERT_EQ(::ioctl(slave_, TIOCEXCL), 0);
    EXPECT_FALSE(ChkPort("COM2"));
    ASSERT_EQ(::ioctl(slave_, TIOCNXCL), 0);
    EXPECT_TRUE(ChkPort("COM2"));
}

TEST_F(PortTest, ResetComPortSetsTheSuiteLine) {
    ASSERT_FALSE(isSuiteLine());
    EXPECT_TRUE(ResetComPort("COM2"));
    EXPECT_TRUE(isSuiteLine());
    EXPECT_TRUE(boxes.boxes.isEmpty());
    EXPECT_TRUE(trace().isEmpty());

    // a device path with blanks and quotes is still one word of the command line
    const QString odd = dir_.path() + "/serial \"adapter\" 1";
    ASSERT_TRUE(QFile::link(device_, odd));
    map("COM4", odd);
    setOddLine();
    EXPECT_TRUE(ResetComPort("COM4"));
    EXPECT_TRUE(isSuiteLine());
}

TEST_F(PortTest, ResetComPortRefusesOtherNamesAndRunsNothing) {
    map("COM1", device_);
    for (const char* name : {"com1", "COM5", "LPT1", "COM2:", ""}) {
        boxes.clear();
        EXPECT_FALSE(ResetComPort(name)) << name;
        ASSERT_EQ(boxes.boxes.size(), 1) << name;
        EXPECT_EQ(boxes.boxes[0].text, "只能重設COM1-COM4通訊埠");
        EXPECT_EQ(boxes.boxes[0].icon, dlg::Icon::Warning);
        EXPECT_EQ(boxes.boxes[0].buttons, dlg::Buttons::Ok);
    }
    EXPECT_EQ(gvPrompt, "只能重設COM1-COM4通訊埠");
    EXPECT_FALSE(isSuiteLine());
    EXPECT_TRUE(trace().isEmpty());
}

TEST_F(PortTest, ResetComPortFailureIsTraced) {
    // a plain file is no terminal: stty fails
    QFile plain(dir_.path() + "/not-a-port");
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    map("COM3", plain.fileName());
    map("COM1", dir_.path() + "/missing");
    EXPECT_FALSE(ResetComPort("COM3"));
    EXPECT_FALSE(ResetComPort("COM1"));
    EXPECT_EQ(trace(), QStringList({"重設COM通訊埠失敗", "重設COM通訊埠失敗"}));
    EXPECT_EQ(gvPrompt, "重設COM通訊埠失敗");
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

TEST_F(PortTest, SuccessOnlyWhenTheLineReadsBackSo) {
    // an stty that says it succeeded and did nothing
    QDir(dir_.path()).mkdir("bin");
    QFile fake(dir_.path() + "/bin/stty");
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("#!/bin/sh\nexit 0\n");
    fake.close();
    fake.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(dir_.path() + "/bin:") + path);
    const bool result = ResetComPort("COM2");
    qputenv("PATH", path);
    EXPECT_FALSE(result);
    EXPECT_FALSE(isSuiteLine());
    EXPECT_EQ(trace(), QStringList({"重設COM通訊埠失敗"}));
}

} // namespace
