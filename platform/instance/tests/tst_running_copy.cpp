#include "platform/instance/running_copy.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

class RunningCopyTest : public ::testing::Test {
protected:
    void TearDown() override { running_copy::stopListening(); }

    // Runs f on a thread of its own (a later start waits on its socket) while
    // this thread, the running copy's, keeps serving; gives f's result.
    bool fromAnotherStart(std::function<bool()> f) {
        std::atomic<bool> done = false;
        bool result = false;
        std::thread other([&] {
            result = f();
            done = true;
        });
        const QDeadlineTimer deadline(20000);
        while (!done && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        other.join();
        // what the running copy still has to read
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return result;
    }

    QTemporaryDir dir;
    const QString path = dir.filePath("MTL630-test.socket");
    int forward = 0;
    const std::function<void()> comeForward = [this] { ++forward; };
};

TEST_F(RunningCopyTest, ALaterStartIsAnsweredAndTheRunningCopyComesForward) {
    ASSERT_TRUE(running_copy::listen(path, comeForward));
    EXPECT_TRUE(running_copy::isListening());
    EXPECT_TRUE(fromAnotherStart([this] { return running_copy::askToComeForward(path); }));
    EXPECT_EQ(forward, 1);
    EXPECT_TRUE(fromAnotherStart([this] { return running_copy::askToComeForward(path); }));
    EXPECT_EQ(forward, 2);
}

TEST_F(RunningCopyTest, OnlyThisUserCanReachTheSocketAndItGoesWhenTheCopyStops) {
    ASSERT_TRUE(running_copy::listen(path, comeForward));
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_uid, ::getuid());
    EXPECT_EQ(st.st_mode & 077, 0u) << std::oct << st.st_mode;
    running_copy::stopListening();
    EXPECT_FALSE(running_copy::isListening());
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(RunningCopyTest, WithNoCopyRunningTheAnswerIsNo) {
    EXPECT_FALSE(running_copy::askToComeForward(path));
    EXPECT_EQ(forward, 0);
}

// A copy killed outright leaves its socket: the next copy takes the name over.
TEST_F(RunningCopyTest, AKilledCopysSocketIsReplaced) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    ASSERT_LT(size_t(name.size()), sizeof address.sun_path);
    std::copy(name.begin(), name.end(), address.sun_path);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd); // the socket stays, with nobody behind it
    EXPECT_FALSE(running_copy::askToComeForward(path, 10000));

    ASSERT_TRUE(running_copy::listen(path, comeForward));
    EXPECT_TRUE(fromAnotherStart([this] { return running_copy::askToComeForward(path); }));
    EXPECT_EQ(forward, 1);
}

// Whatever else carries the name is not this program's: kept as it is, and
// the program runs without being brought forward.
TEST_F(RunningCopyTest, AFileOfThatNameIsLeftAlone) {
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("a user's own file\n");
    }
    EXPECT_FALSE(running_copy::listen(path, comeForward));
    EXPECT_FALSE(running_copy::isListening());
    EXPECT_FALSE(running_copy::askToComeForward(path, 10000));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "a user's own file\n");
}

// Only the program's own request brings the copy forward; a caller that says
// something else, or too much, gets no answer.
TEST_F(RunningCopyTest, AnythingButTheRequestIsIgnored) {
    ASSERT_TRUE(running_copy::listen(path, comeForward));
    for (const QByteArray& said : {QByteArray("hello there, copy\n"), QByteArray(4096, 'x')}) {
        QByteArray answer;
        fromAnotherStart([&] {
            QLocalSocket socket;
            socket.connectToServer(path);
            if (!socket.waitForConnected(5000)) return false;
            socket.write(said);
            socket.waitForBytesWritten(5000);
            socket.waitForReadyRead(1000);
            answer = socket.readAll();
            return true;
        });
        EXPECT_TRUE(answer.isEmpty()) << answer.constData();
    }
    EXPECT_EQ(forward, 0);
    EXPECT_TRUE(fromAnotherStart([this] { return running_copy::askToComeForward(path); }));
    EXPECT_EQ(forward, 1);
}

} // namespace
