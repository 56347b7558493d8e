#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testing_support {

// A self-signed certificate and its key, made with openssl for the names in
// subjectAltName form ("IP:127.0.0.1,DNS:localhost"). Empty paths when
// openssl failed (the reason in *problem).
struct TestCertificate {
    QString cert, key;
};
TestCertificate makeCertificate(const QString& folder, const QString& name, const QString& altNames,
                                QString* problem = nullptr);

// A real SMTP server (testing/smtp_server.py on Debian's aiosmtpd), started
// for one test on 127.0.0.1 and a free port, with TLS on a certificate made
// for it. It stops when this object goes, and by itself after a while should
// the test never end.
class SmtpTestServer {
public:
    struct Options {
        QString mode = QStringLiteral("starttls"); // ssl, starttls or none
        QString user, password;                    // a user: AUTH required
        QStringList refuseRecipients;              // answered 550 at RCPT
        double rcptDelaySeconds = 0;               // each RCPT answered this late
        QString altNames = QStringLiteral("IP:127.0.0.1,DNS:localhost");
    };
    explicit SmtpTestServer(const Options& options);
    ~SmtpTestServer();
    SmtpTestServer(const SmtpTestServer&) = delete;
    SmtpTestServer& operator=(const SmtpTestServer&) = delete;

    // Empty when the server listens; else why it does not.
    QString problem() const { return problem_; }
    int port() const { return port_; }
    // The server's certificate: a CA file that trusts it.
    QString certificate() const { return cert_.cert; }
    // Connections the server accepted so far.
    int connections() const;

    struct Received {
        QByteArray raw;   // the bytes as the server received them
        QJsonObject meta; // mail_from, rcpt_tos, login, tls
        QJsonObject read; // what Python's email package reads in it (testing/mail_read.py)
    };
    QList<Received> messages() const;

    // What Python's email package reads in the message file.
    static QJsonObject readMessage(const QString& file, QString* problem = nullptr);
    // The interpreter that has Debian's python3-aiosmtpd.
    static QString python();

private:
    QTemporaryDir dir_;
    QString out_;
    TestCertificate cert_;
    QProcess process_;
    QString problem_;
    int port_ = 0;
};

} // namespace testing_support
