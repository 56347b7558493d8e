/*
 * Builds a multipart MIME mail as bytes and sends it over SMTP through libcurl. compose checks the
 * addresses, writes headers folded near a 76-character width, then base64 parts for the body and
 * each attachment between random boundaries. send checks the host and envelope addresses, sets up
 * an owned curl handle with a Transfer that the read, progress and debug callbacks share, and runs
 * one blocking transfer. Any failure throws a Failure whose text carries the server's last
 * replies, with every form of the password masked. send never reads inside the message, so the
 * envelope addresses come from its own arguments.
 */
#include "platform/mail/mail.h"

#include "platform/core/failure.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <curl/curl.h>

#include <cstring>
#include <mutex>

namespace mail {

namespace {

const QByteArray kCrLf = "\r\n";
// The longest line this writer makes; RFC 5322 asks for at most 78.
constexpr int kLineWidth = 76;

// An empty input gives empty output. 100 bytes make 136 base64 characters, cut into lines of 76
// and 60. The reserve counts 136 characters, plus 2 per full line, plus 2, which is exactly 140.
QByteArray base64Lines(const QByteArray& bytes) {
    const QByteArray all = bytes.toBase64();
    QByteArray out;
    out.reserve(all.size() + all.size() / kLineWidth * 2 + 2);
    for (qsizetype at = 0; at < all.size(); at += kLineWidth)
        out += all.mid(at, kLineWidth) + kCrLf;
    return out;
}

// The text's characters one by one as UTF-8, so that no encoded piece ever
// splits a character.
QList<QByteArray> utf8Characters(const QString& text) {
    QList<QByteArray> out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A high surrogate takes its partner with it, so a character outside the Basic
        // Multilingual Plane stays in one piece. A lone high surrogate at the end is taken alone,
        // and the next line skips the partner already taken.
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        out.append(text.mid(i, n).toUtf8());
        i += n - 1;
    }
    return out;
}

// Control characters (a line break above all) never reach a header.
QString oneLine(QString text) {
    for (QChar& c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) c = QLatin1Char(' ');
    // Control characters first become spaces, then simplified() trims the ends and collapses runs,
    // so "a\r\n b" becomes "a b".
    return text.simplified();
}

// Only space through tilde counts as plain, and an empty string counts as plain.
bool plainAscii(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e) return false;
    return true;
}

// An unstructured header (the subject) as "Name: value": plain when it is
// short printable ASCII, else as RFC 2047 encoded words of whole characters,
// one per line, each line within kLineWidth.
QByteArray unstructuredHeader(const QByteArray& name, const QString& value) {
    const QString text = oneLine(value);
    const QByteArray head = name + ": ";
    // The "=?" test keeps a plain subject from looking like an encoded word. "Subject: " is 9
    // characters, so a plain subject of up to 67 stays on one line.
    if (plainAscii(text) && !text.contains(QLatin1String("=?")) && head.size() + text.size() <= kLineWidth)
        return head + text.toLatin1() + kCrLf;
    // "=?UTF-8?B?" and "?=" take 12 characters; 42 bytes give 56 of base64
    constexpr qsizetype kWordBytes = 42;
    QList<QByteArray> words;
    QByteArray piece;
    for (const QByteArray& c : utf8Characters(text)) {
        // A character that would pass 42 bytes starts a new word, so no word ends mid-character.
        // For example, 15 three-byte characters make 45 bytes: 14 of them (42 bytes) fill the
        // first word and the 15th starts the second. A full 42-byte word has no base64 padding and
        // encodes to 56 characters.
        if (piece.size() + c.size() > kWordBytes) {
            words.append(piece);
            piece.clear();
        }
        piece += c;
    }
    if (!piece.isEmpty() || words.isEmpty()) words.append(piece);
    QByteArray out = head;
    for (qsizetype i = 0; i < words.size(); ++i)
        out += (i ? "\r\n " : "") + QByteArray("=?UTF-8?B?") + words[i].toBase64() + "?=";
    return out + kCrLf;
}

// RFC 2231's attribute characters: what stands in an extended value as it is.
bool attributeChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           QByteArray("!#$&+-.^_`|~").contains(c);
}

// A header parameter holding a file name: name="value" when the name is
// short plain ASCII, else the RFC 2231 form in UTF-8, continued over
// numbered pieces (name*0*=, name*1*=, ...) that never split a character.
QByteArray fileNameParameter(const QByteArray& name, const QString& value) {
    const QString text = oneLine(value);
    // The quoted form is used only without a quote or backslash, which would need escaping, and
    // for at most 40 characters.
    if (plainAscii(text) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\\')) &&
        text.size() <= 40)
        return name + "=\"" + text.toLatin1() + '"';
    // Pieces are measured after percent-encoding, so a three-byte character costs 9 characters,
    // and a piece breaks before any character that would take it past 48.
    constexpr qsizetype kPieceChars = 48;
    QList<QByteArray> pieces;
    QByteArray piece;
    for (const QByteArray& c : utf8Characters(text)) {
        QByteArray encoded;
        for (const char b : c)
            encoded += attributeChar(b) ? QByteArray(1, b) : '%' + QByteArray(1, b).toHex().toUpper();
        if (piece.size() + encoded.size() > kPieceChars) {
            pieces.append(piece);
            piece.clear();
        }
        piece += encoded;
    }
    pieces.append(piece);
    // A single piece needs no numbering. For example, a 60-letter ASCII name fails the 40 limit
    // and splits into 48 and 12 characters, giving name*0*=UTF-8''... then ";\r\n name*1*=...".
    // Only piece 0 carries the charset prefix.
    if (pieces.size() == 1) return name + "*=UTF-8''" + pieces[0];
    QByteArray out;
    for (qsizetype i = 0; i < pieces.size(); ++i)
        out += (i ? ";\r\n " : "") + name + '*' + QByteArray::number(i) + "*=" + (i ? "" : "UTF-8''") +
               pieces[i];
    return out;
}

QByteArray randomHex(int bytes) {
    // Uses the system generator, and the result is hex, so 16 bytes give 32 digits; it supplies
    // both the boundary and the Message-ID.
    QByteArray raw(bytes, Qt::Uninitialized);
    for (char& b : raw)
        b = char(QRandomGenerator::system()->bounded(256));
    return raw.toHex();
}

bool ipv4(const QString& host) {
    in_addr a{};
    return ::inet_pton(AF_INET, host.toLatin1().constData(), &a) == 1;
}

bool ipv6(const QString& host) {
    in6_addr a{};
    return plainAscii(host) && ::inet_pton(AF_INET6, host.toLatin1().constData(), &a) == 1;
}

QString domainOf(const QString& address) {
    // Takes everything after the last @. With no @, lastIndexOf gives -1, so the whole text is
    // returned.
    return address.mid(address.lastIndexOf(QLatin1Char('@')) + 1);
}

void checkAddress(const QString& address) {
    // An empty problem text means the address passed.
    if (const QString problem = addressProblem(address); !problem.isEmpty())
        throw Failure(FailNo::Generic, problem);
}

// The password in every form it could take on the wire, for masking.
QStringList secretForms(const Server& server) {
    // With no password there is nothing to mask.
    if (server.password.isEmpty()) return {};
    const QByteArray user = server.user.toUtf8(), pw = server.password.toUtf8();
    // The forms are the raw password, its base64, and the base64 of the NUL-separated SASL PLAIN
    // strings, both without and with the user as authorization identity.
    return {server.password, QString::fromLatin1(pw.toBase64()),
            QString::fromLatin1(('\0' + user + '\0' + pw).toBase64()),
            QString::fromLatin1((user + '\0' + user + '\0' + pw).toBase64())};
}

QString masked(QString text, const Server& server) {
    for (const QString& secret : secretForms(server))
        text.replace(secret, QStringLiteral("****"));
    return text;
}

// What one transfer needs from its callbacks.
struct Transfer {
    // This is send's message, which stays alive through the whole perform.
    const QByteArray* message = nullptr;
    // This counts the bytes of message already handed to curl.
    qsizetype sent = 0;
    // This points to send's stop function, which may be empty.
    const std::function<bool()>* stop = nullptr;
    // progress sets this so that send can tell a cancellation from any other failure.
    bool stopped = false;
    QStringList replies; // the server's last reply lines
};

size_t readMessage(char* buffer, size_t size, size_t count, void* data) {
    auto* t = static_cast<Transfer*>(data);
    // Copies at most size*count bytes from where the last call stopped, and returns 0 once
    // everything is sent, which ends the upload. For example, a 70000-byte message read into a
    // 65536-byte buffer goes as 65536, then 4464, then 0.
    const qsizetype n = qMin(qsizetype(size * count), t->message->size() - t->sent);
    std::memcpy(buffer, t->message->constData() + t->sent, size_t(n));
    t->sent += n;
    return size_t(n);
}

int progress(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(data);
    // An empty std::function is tested first, so with no stop function the transfer is never
    // stopped here.
    if (*t->stop && (*t->stop)()) {
        t->stopped = true;
        return 1; // abandons the transfer before the message's end
    }
    return 0;
}

// Keeps what the server said (its reply lines only: what this side sends
// holds the credentials and is never kept).
int debugLine(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    // Only incoming header data, the server's reply lines, is looked at; every other debug type,
    // including outgoing data, is dropped.
    if (type != CURLINFO_HEADER_IN) return 0;
    auto* t = static_cast<Transfer*>(user);
    const QString text = QString::fromUtf8(data, qsizetype(size)).trimmed();
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        t->replies.append(line.trimmed());
        if (t->replies.size() > 4) t->replies.removeFirst();
    }
    return 0;
}

void globalInit() {
    static std::once_flag once;
    // call_once runs the global setup a single time, even when sends start on several threads.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Owns the handle and recipient list, so every throw after they exist still frees both. A null
// handle from curl_easy_init is checked by send.
struct Easy {
    CURL* handle = curl_easy_init();
    curl_slist* recipients = nullptr;
    ~Easy() {
        curl_slist_free_all(recipients);
        if (handle) curl_easy_cleanup(handle);
    }
};

} // namespace

std::optional<Security> securityFromText(const QString& text) {
    // Case and surrounding spaces are ignored, so " SSL " gives Ssl. An unknown word gives
    // nullopt, not a default.
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("ssl")) return Security::Ssl;
    if (t == QLatin1String("starttls")) return Security::StartTls;
    if (t == QLatin1String("none")) return Security::None;
    return std::nullopt;
}

QString securityText(Security security) {
    switch (security) {
    case Security::Ssl:
        return QStringLiteral("ssl");
    case Security::StartTls:
        return QStringLiteral("starttls");
    case Security::None:
        break;
    }
    // None and any out-of-range value both fall through to "none".
    return QStringLiteral("none");
}

int defaultPort(Security security) {
    switch (security) {
    case Security::Ssl:
        return 465;
    case Security::StartTls:
        return 587;
    case Security::None:
        break;
    }
    // Ports are 465 for Ssl and 587 for StartTls; None and out-of-range values get 25.
    return 25;
}

QString hostProblem(const QString& host) {
    if (host.isEmpty()) return QStringLiteral("沒有郵件伺服器");
    // A literal IPv4 or IPv6 address skips the name check. Otherwise each label has 1 to 63
    // letters, digits or hyphens and starts with no hyphen, one trailing dot is allowed, and the
    // whole is at most 253 characters.
    if (!ipv4(host) && !ipv6(host)) {
        static const QRegularExpression name(
            QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,62})(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,62}))*\\.?$"));
        if (host.size() > 253 || !name.match(host).hasMatch())
            return QStringLiteral("郵件伺服器名稱不正確: ") + oneLine(host);
    }
    return {};
}

QString addressProblem(const QString& address) {
    static const QRegularExpression form(QStringLiteral(
        R"(^[A-Za-z0-9!#$%&'*+/=?^_`{|}~.-]{1,64}@[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?(\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)*$)"));
    // The local part has 1 to 64 characters, including dots anywhere, and no quoted form. Domain
    // labels start and end with a letter or digit, and a single label such as user@localhost
    // passes. Total length is at most 254.
    if (address.size() > 254 || !form.match(address).hasMatch())
        return QStringLiteral("郵件地址不正確: ") + oneLine(address);
    return {};
}

QByteArray mediaTypeOf(const QString& fileName) {
    // Only the lower-cased suffix counts, so "Report.PDF" gives application/pdf; an unknown or
    // missing suffix gives application/octet-stream.
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QLatin1String("pdf")) return "application/pdf";
    if (ext == QLatin1String("csv")) return "text/csv";
    if (ext == QLatin1String("xlsx"))
        return "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
    if (ext == QLatin1String("txt")) return "text/plain";
    return "application/octet-stream";
}

QByteArray compose(const Message& message) {
    // Every address is checked before anything is built, so a bad one throws and no partial
    // message results. The accepted forms are ASCII, which makes the toLatin1 calls below
    // lossless.
    checkAddress(message.from);
    if (message.to.isEmpty()) throw Failure(FailNo::Generic, QStringLiteral("沒有收件人"));
    for (const QString& to : message.to)
        checkAddress(to);
    // An invalid or unset date means now.
    const QDateTime date = message.date.isValid() ? message.date : QDateTime::currentDateTime();
    // Body and attachment contents are all base64, whose alphabet has no underscore, so none of
    // their lines can contain this boundary.
    const QByteArray boundary = "=_mtl_" + randomHex(16);

    QByteArray out;
    out += "Date: " + date.toString(Qt::RFC2822Date).toLatin1() + kCrLf;
    out += "From: " + message.from.toLatin1() + kCrLf;
    QByteArray to = "To: ";
    int lineLength = int(to.size());
    for (qsizetype i = 0; i < message.to.size(); ++i) {
        const QByteArray address = message.to[i].toLatin1();
        if (i) {
            to += ',';
            // The comma stays on the current line, and an address that with ", " would pass 76
            // starts a new line. For example, "To: " plus a 40-character address makes 44; a
            // second 40-character address would reach 86, so it wraps, with lineLength restarting
            // at 2 and ending at 42.
            if (lineLength + 2 + address.size() > kLineWidth) {
                to += "\r\n";
                lineLength = 0;
            }
            to += ' ';
            lineLength += 2;
        }
        to += address;
        lineLength += int(address.size());
    }
    out += to + kCrLf;
    out += unstructuredHeader("Subject", message.subject);
    out += "Message-ID: <" + randomHex(16) + '@' + domainOf(message.from).toLatin1() + '>' + kCrLf;
    out += "MIME-Version: 1.0" + kCrLf;
    out += "Content-Type: multipart/mixed;\r\n boundary=\"" + boundary + '"' + kCrLf;
    out += kCrLf;
    out += "This is a message in MIME format." + kCrLf;

    out += kCrLf + "--" + boundary + kCrLf;
    out += "Content-Type: text/plain; charset=UTF-8" + kCrLf;
    out += "Content-Transfer-Encoding: base64" + kCrLf + kCrLf;
    QString body = message.body;
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // CRLF first becomes LF, then every LF becomes CRLF, so "a\r\nb\nc" ends as "a\r\nb\r\nc" with
    // no doubled CR. A lone CR is left as it is.
    body.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    out += base64Lines(body.toUtf8());

    for (const Attachment& a : message.attachments) {
        // The attachment's own media type wins, and only an empty one is looked up from the file
        // name.
        const QByteArray type = a.mediaType.isEmpty() ? mediaTypeOf(a.fileName) : a.mediaType;
        out += kCrLf + "--" + boundary + kCrLf;
        // the spreadsheet's type alone nearly fills a line
        const QByteArray typeLine = "Content-Type: " + type + ';';
        // "Content-Type: " (14) plus the 65-character xlsx type and ';' makes 80, so a line like
        // that puts the type on a continuation line instead.
        out += (typeLine.size() > kLineWidth ? "Content-Type:\r\n " + type + ';' : typeLine) + "\r\n " +
               fileNameParameter("name", a.fileName) + kCrLf;
        out += "Content-Disposition: attachment;\r\n " + fileNameParameter("filename", a.fileName) + kCrLf;
        out += "Content-Transfer-Encoding: base64" + kCrLf + kCrLf;
        out += base64Lines(a.bytes);
    }
    // The final boundary ends with "--".
    out += kCrLf + "--" + boundary + "--" + kCrLf;
    return out;
}

void send(const Server& server, const QString& from, const QStringList& to, const QByteArray& message,
          const std::function<bool()>& stop) {
    // Host and addresses are checked before any network work, so a malformed value throws without
    // a connection.
    if (const QString problem = hostProblem(server.host); !problem.isEmpty())
        throw Failure(FailNo::Generic, problem);
    checkAddress(from);
    if (to.isEmpty()) throw Failure(FailNo::Generic, QStringLiteral("沒有收件人"));
    for (const QString& address : to)
        checkAddress(address);

    globalInit();
    Easy easy;
    if (!easy.handle) throw Failure(FailNo::OutOfMemory, QStringLiteral("無法建立郵件連線"));
    CURL* c = easy.handle;
    // A port of 0 or below takes the mode's default, so StartTls with port 0 connects to 587.
    const int port = server.port > 0 ? server.port : defaultPort(server.security);
    const QString host = ipv6(server.host) ? QLatin1Char('[') + server.host + QLatin1Char(']') : server.host;
    const QByteArray url =
        (server.security == Security::Ssl ? QByteArray("smtps://") : QByteArray("smtp://")) +
        host.toLatin1() + ':' + QByteArray::number(port);
    const QByteArray fromBytes = '<' + from.toLatin1() + '>';
    for (const QString& address : to)
        easy.recipients = curl_slist_append(easy.recipients, ('<' + address.toLatin1() + '>').constData());
    const QByteArray user = server.user.toUtf8(), password = server.password.toUtf8();
    const QByteArray caFile = server.caFile.toLocal8Bit();

    Transfer transfer;
    transfer.message = &message;
    transfer.stop = &stop;
    char error[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    // only mail: a setting can never turn this into a transfer of another kind
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    // Ssl and StartTls both require TLS for the whole session, so a server that cannot start TLS
    // fails the transfer rather than getting plain text.
    curl_easy_setopt(c, CURLOPT_USE_SSL,
                     server.security == Security::None ? long(CURLUSESSL_NONE) : long(CURLUSESSL_ALL));
    // The peer certificate and host name are always checked; caFile, when set, names the CA bundle
    // to check against.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty()) curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
    // Credentials are set only with a user name, so a password alone is never sent.
    if (!user.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, fromBytes.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, easy.recipients);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(message.size()));
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &readMessage);
    curl_easy_setopt(c, CURLOPT_READDATA, &transfer);
    // Progress callbacks are enabled so that progress can poll stop during the transfer.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
    // the server's replies reach the debug function only with VERBOSE on;
    // nothing goes to standard error
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, &debugLine);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(server.connectTimeoutSeconds));
    // A transfer moving under 1 byte per second for stallSeconds is abandoned.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long(server.stallSeconds));

    const CURLcode code = curl_easy_perform(c);
    if (code == CURLE_OK) return;
    // A requested stop is reported as Cancelled whatever code curl gave, because it is checked
    // before the code is described.
    if (transfer.stopped) throw Failure(FailNo::Cancelled, QStringLiteral("寄送已中止，郵件未送出"));
    // The reason joins the URL, curl's text for the code, the error buffer and the last replies.
    // Every password form is then masked, and the curl code becomes the failure number.
    QString reason = QStringLiteral("郵件無法寄出 (") + QString::fromLatin1(url) + QStringLiteral("): ") +
                     QString::fromUtf8(curl_easy_strerror(code));
    if (error[0]) reason += QStringLiteral(": ") + QString::fromUtf8(error).trimmed();
    if (!transfer.replies.isEmpty())
        reason += QStringLiteral("; 伺服器回應: ") + transfer.replies.join(QStringLiteral(" / "));
    throw Failure(long(code), masked(reason, server));
}

} // namespace mail
