/*
 * Runs a Python SMTP server as a child process inside a temporary folder. Certificates come from
 * openssl, the port is read from the server's first line of output, and received mail is read back
 * from the files the server writes. The destructor ends the child by closing its input.
 */
#include "testing/smtp_server.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

namespace testing_support {

namespace {

// Helper scripts are looked up under MTL_SOURCE_DIR/testing.
QString script(const QString& name) {
    return qEnvironmentVariable("MTL_SOURCE_DIR") + QStringLiteral("/testing/") + name;
}

// An unreadable file reads as empty.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TestCertificate makeCertificate(const QString& folder, const QString& name, const QString& altNames,
                                QString* problem) {
    // Both paths are fixed before openssl runs, so a success returns exactly where it wrote.
    TestCertificate made{folder + QLatin1Char('/') + name + QStringLiteral(".crt"),
                         folder + QLatin1Char('/') + name + QStringLiteral(".key")};
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    // Makes an unencrypted P-256 key and a certificate valid two days, with CN set to the name and
    // subjectAltName set to altNames.
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                   "-keyout", made.key, "-out", made.cert, "-days", "2", "-subj", "/CN=" + name, "-addext",
                   "subjectAltName=" + altNames});
    // A timeout, a crash or a nonzero exit all count as failure; the merged channels put openssl's
    // error text in the problem.
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit ||
        openssl.exitCode() != 0) {
        if (problem)
            *problem = QStringLiteral("openssl: ") + openssl.errorString() + QLatin1Char(' ') +
                       QString::fromLocal8Bit(openssl.readAll());
        // Empty paths are the failure signal that callers test.
        return {};
    }
    return made;
}

QString SmtpTestServer::python() {
    // the tests may run where another python3 comes first in PATH
    return QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                 : QStringLiteral("python3");
}

SmtpTestServer::SmtpTestServer(const Options& options) : out_(dir_.path() + QStringLiteral("/received")) {
    QDir().mkpath(out_);
    QStringList args{script(QStringLiteral("smtp_server.py")), "--mode", options.mode, "--out", out_,
                     // bounded: a test that hangs leaves no server behind
                     "--timeout", "600"};
    // Mode none runs without TLS and needs no certificate.
    if (options.mode != QLatin1String("none")) {
        cert_ = makeCertificate(dir_.path(), QStringLiteral("mail-test"), options.altNames, &problem_);
        // When the certificate fails, problem_ already holds why, no server starts and port_ stays
        // 0.
        if (cert_.cert.isEmpty()) return;
        args << "--cert" << cert_.cert << "--key" << cert_.key;
    }
    if (!options.user.isEmpty()) args << "--user" << options.user << "--password" << options.password;
    for (const QString& refused : options.refuseRecipients)
        args << "--refuse-rcpt" << refused;
    if (options.rcptDelaySeconds > 0) args << "--rcpt-delay" << QString::number(options.rcptDelaySeconds);
    process_.start(python(), args);
    const QDeadlineTimer deadline(60000);
    QByteArray said;
    // Reads stdout until a full line arrives, the server exits, or a minute passes.
    while (!deadline.hasExpired() && process_.state() != QProcess::NotRunning && !said.contains('\n'))
        if (process_.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            said += process_.readAllStandardOutput();
    // A first line PORT 40123 gives port 40123.
    if (said.startsWith("PORT ")) port_ = said.mid(5).trimmed().toInt();
    // Any other outcome records what the server printed on both channels.
    if (port_ <= 0)
        problem_ = QStringLiteral("the SMTP server did not start: ") + QString::fromUtf8(said) +
                   QString::fromUtf8(process_.readAllStandardError());
}

SmtpTestServer::~SmtpTestServer() {
    // A server that never started or has already exited needs no stopping.
    if (process_.state() == QProcess::NotRunning) return;
    process_.closeWriteChannel(); // the server stops when its input ends
    // It gets 20 seconds to finish on its own before it is killed.
    if (!process_.waitForFinished(20000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

int SmtpTestServer::connections() const {
    // One line per accepted connection; a missing file counts as 0.
    return int(readFile(out_ + QStringLiteral("/connections")).count('\n'));
}

QList<SmtpTestServer::Received> SmtpTestServer::messages() const {
    QList<Received> out;
    // Messages are numbered from 1, and the first missing .eml ends the list.
    for (int n = 1;; ++n) {
        const QString base = out_ + QLatin1Char('/') + QString::number(n);
        if (!QFileInfo::exists(base + QStringLiteral(".eml"))) break;
        Received r;
        r.raw = readFile(base + QStringLiteral(".eml"));
        // A missing or malformed .json gives an empty object.
        r.meta = QJsonDocument::fromJson(readFile(base + QStringLiteral(".json"))).object();
        r.read = readMessage(base + QStringLiteral(".eml"));
        out.append(r);
    }
    return out;
}

QJsonObject SmtpTestServer::readMessage(const QString& file, QString* problem) {
    QProcess reader;
    reader.start(python(), {script(QStringLiteral("mail_read.py")), file});
    // On failure or timeout the result is empty and problem holds the reader's stderr.
    if (!reader.waitForFinished(60000) || reader.exitCode() != 0) {
        if (problem) *problem = QString::fromUtf8(reader.readAllStandardError());
        return {};
    }
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
}

} // namespace testing_support
