#include "platform/instance/running_copy.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace running_copy {
namespace {

const QByteArray kRequest = QByteArrayLiteral("MTL come forward\n");
const QByteArray kAnswer = QByteArrayLiteral("MTL forward\n");
// A caller that does not say its request in this time is let go.
constexpr int kRequestWaitMs = 5000;

QPointer<QLocalServer> g_server;
std::function<void()> g_comeForward;
// For the end of a program that exits without unwinding its application
// object: the socket goes with it instead of waiting for the next start.
std::string g_socketPath;

// A socket of this user: what a copy of the program made (one killed left it
// behind); never a file or a socket of anyone else.
bool isOwnSocket(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return false;
    return S_ISSOCK(st.st_mode) && st.st_uid == ::getuid();
}

bool exists(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

void removeAtExit() {
    if (g_socketPath.empty() || !g_server) return;
    const QString path = QFile::decodeName(g_socketPath.c_str());
    if (isOwnSocket(path)) ::unlink(g_socketPath.c_str());
}

void serve(QLocalSocket* caller) {
    QObject::connect(caller, &QLocalSocket::disconnected, caller, &QObject::deleteLater);
    QTimer::singleShot(kRequestWaitMs, caller, [caller] {
        caller->abort();
        caller->deleteLater();
    });
    auto request = std::make_shared<QByteArray>();
    QObject::connect(caller, &QLocalSocket::readyRead, caller, [caller, request] {
        // never more than a request's length is read
        request->append(caller->read(kRequest.size() - request->size()));
        if (request->size() < kRequest.size()) return;
        if (*request == kRequest) {
            if (g_comeForward) g_comeForward();
            caller->write(kAnswer);
        }
        caller->disconnectFromServer();
    });
}

} // namespace

bool listen(const QString& path, std::function<void()> comeForward) {
    stopListening();
    if (isOwnSocket(path)) QFile::remove(path);
    // someone else's file or socket under this name is theirs to keep
    if (exists(path)) return false;
    auto* server = new QLocalServer(QCoreApplication::instance());
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path)) {
        delete server;
        return false;
    }
    QObject::connect(server, &QLocalServer::newConnection, server, [server] {
        while (QLocalSocket* caller = server->nextPendingConnection())
            serve(caller);
    });
    g_server = server;
    g_comeForward = std::move(comeForward);
    static const bool registered = std::atexit(removeAtExit) == 0;
    (void)registered;
    g_socketPath = QFile::encodeName(path).toStdString();
    return true;
}

void stopListening() {
    g_comeForward = {};
    g_socketPath.clear();
    if (!g_server) return;
    g_server->close(); // removes the socket
    delete g_server.data();
}

bool isListening() {
    return g_server && g_server->isListening();
}

bool askToComeForward(const QString& path, int timeoutMs) {
    // only a socket of this user is asked anything
    if (!isOwnSocket(path)) return false;
    const QDeadlineTimer deadline(timeoutMs);
    const auto left = [&] { return int(std::max<qint64>(0, deadline.remainingTime())); };
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(left())) return false;
    socket.write(kRequest);
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(left())) return false;
    QByteArray answer;
    while (answer.size() < kAnswer.size()) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(left())) break;
        answer.append(socket.read(kAnswer.size() - answer.size()));
    }
    return answer == kAnswer;
}

} // namespace running_copy
