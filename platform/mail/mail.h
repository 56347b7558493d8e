#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Mail for programs that deliver their files without a person at the screen:
// one MIME message built here, sent through libcurl's SMTP. Certificates and
// the server's host name are verified unless the settings say plainly that
// the connection is not encrypted.
namespace mail {

enum class Security {
    Ssl,      // TLS from the first byte (SMTPS)
    StartTls, // plain connection turned to TLS before anything is sent; refused when the server cannot
    None      // no encryption at all: only when a site asks for it by name
};

// "ssl", "starttls" or "none" (any case); nothing for any other text.
std::optional<Security> securityFromText(const QString& text);
QString securityText(Security security);
// 465 for ssl, 587 for starttls, 25 for none.
int defaultPort(Security security);

struct Server {
    QString host;
    int port = 0; // 0: the security's default
    Security security = Security::StartTls;
    QString user;     // empty: no AUTH
    QString password; // never shown: every text this room gives out has it masked
    QString caFile;   // empty: the system's trusted certificates
    int connectTimeoutSeconds = 30;
    // a transfer that moves no byte for this long is given up
    int stallSeconds = 60;
};

// Why the text cannot stand as a host name or an IP address of a server, or
// the empty text.
QString hostProblem(const QString& host);
// Why the text cannot be used as a mail address (a plain ASCII
// "local@domain", nothing that could end a header or an SMTP command), or the
// empty text.
QString addressProblem(const QString& address);

struct Attachment {
    QString fileName;     // the name the reader sees, without a folder
    QByteArray mediaType; // e.g. "application/pdf"; empty: chosen from the name
    QByteArray bytes;
};

struct Message {
    QString from;
    QStringList to;
    QString subject;
    QString body; // plain text, sent as UTF-8
    QList<Attachment> attachments;
    QDateTime date; // invalid: now
};

// The media type the file name's extension stands for
// (application/octet-stream when unknown).
QByteArray mediaTypeOf(const QString& fileName);

// The whole message as it goes on the wire: RFC 5322 header, lines ended by
// CR LF, none longer than 78 characters; a MIME multipart body with the text
// as UTF-8 and every attachment in base64; the subject in RFC 2047 encoded
// words, file names in RFC 2231 parameters (with an RFC 2047 name for older
// readers). Throws Failure when an address cannot be used.
QByteArray compose(const Message& message);

// Sends the composed message from one address to every recipient in one
// transaction: all recipients accepted or nothing is sent. stop, when given,
// is asked while the transfer runs; when it says yes the transfer is
// abandoned before the message ends, so the server delivers nothing.
// Throws Failure on any failure: the number is libcurl's code
// (FailNo::Cancelled when stopped), the description says what failed and
// what the server answered, with the password masked.
void send(const Server& server, const QString& from, const QStringList& to, const QByteArray& message,
          const std::function<bool()>& stop = {});

} // namespace mail
