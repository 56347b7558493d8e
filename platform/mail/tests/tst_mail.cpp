#include "platform/mail/mail.h"

#include "platform/core/failure.h"
#include "testing/smtp_server.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <curl/curl.h>

#include <gtest/gtest.h>

using testing_support::makeCertificate;
using testing_support::SmtpTestServer;

namespace {

// The password the send tests give to user "report"; each failure description is checked not to
// contain it.
const QString kPassword = QStringLiteral("Mail-Secret7");

// Two recipients, a non-ASCII subject and body, and two attachments with empty media types, so
// compose must choose each type from the file name.
mail::Message sample(const QString& subject = QStringLiteral("廠商進貨總表 2000/12/01 至 2000/12/12")) {
    mail::Message m;
    m.from = QStringLiteral("report@shop.test");
    m.to = {QStringLiteral("boss@shop.test"), QStringLiteral("clerk@shop.test")};
    m.subject = subject;
    m.body = QStringLiteral("列印期間：2000/12/01 至 2000/12/12\n進貨總金額：1,334.25\n");
    QByteArray binary;
    // 7 is odd, so i * 7 taken modulo 256 runs through all 256 byte values in any 256 steps; 3000
    // steps therefore include NUL, CR and LF many times.
    for (int i = 0; i < 3000; ++i)
        binary += char(i * 7);
    m.attachments = {{QStringLiteral("廠商進貨總表-20001201.pdf"), {}, binary},
                     {QStringLiteral("result.csv"), {}, QByteArray("a,b\r\n.\r\n..x\r\n")}};
    return m;
}

QByteArray bytesOf(const QJsonValue& v) {
    // The reader reports attachment bytes as base64 text inside the JSON.
    return QByteArray::fromBase64(v.toString().toLatin1());
}

// What Python's email package reads in the composed message.
QJsonObject readComposed(const QByteArray& message) {
    // readMessage takes a path, so the message goes through a file in a temporary folder that is
    // removed when the function returns.
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/m.eml");
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(message);
    f.close();
    QString problem;
    QJsonObject read = SmtpTestServer::readMessage(file, &problem);
    // EXPECT, not ASSERT, because gtest's ASSERT macros only work in functions that return void;
    // an empty object means the reader failed, and problem says why.
    EXPECT_FALSE(read.isEmpty()) << problem.toStdString();
    return read;
}

TEST(MailCompose, EveryReaderSeesTheSubjectNamesBodyAndBytesAsGiven) {
    const struct {
        const char* subject;
        const char* fileName;
    } cases[] = {
        {"Purchases 2000/12", "result.pdf"},
        {"廠商進貨總表 2000/12/01 至 2000/12/12", "廠商進貨總表.pdf"},
        // longer than one encoded word and one parameter piece: continued
        // over several, never splitting a character
        {"廠商進貨總表　甲供應商😀乙商行丙公司丁行號戊企業己商店庚工廠辛貿易壬實業癸有限公司",
         "甲供應商😀乙商行丙公司丁行號戊企業己商店庚工廠辛貿易壬實業癸有限公司.xlsx"},
        // a line break or a quote may not end or break a header
        {"line one\r\nBcc: evil@x.test", "a \"quoted\" name\r\nX: y.csv"},
        {"=?UTF-8?B?Zm9v?= looks encoded", "plain-but-rather-long-file-name-of-a-report-2000-12.csv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subject);
        mail::Message m = sample(QString::fromUtf8(c.subject));
        m.attachments[0].fileName = QString::fromUtf8(c.fileName);
        const QByteArray composed = mail::compose(m);
        const QJsonObject read = readComposed(composed);
        // The reader's list of defects must be empty; the whole composed message is printed when
        // it is not.
        EXPECT_EQ(read["defects"].toArray().size(), 0) << composed.toStdString();
        EXPECT_LE(read["longest_line"].toInt(), 78);
        // control characters become blanks, runs of blanks one
        EXPECT_EQ(read["subject"].toString(),
                  QString::fromUtf8(c.subject).replace("\r\n", "  ").simplified());
        EXPECT_EQ(read["from"].toString(), m.from);
        EXPECT_EQ(read["to"].toVariant().toStringList(), m.to);
        EXPECT_EQ(read["content_type"].toString(), "multipart/mixed");
        EXPECT_EQ(read["body_charset"].toString(), "utf-8");
        // The reader hands the body back with CR LF line ends, so they are turned back to plain
        // line feeds before comparing with the body that was given.
        EXPECT_EQ(read["body"].toString().replace("\r\n", "\n"), m.body);
        const QJsonArray files = read["attachments"].toArray();
        ASSERT_EQ(files.size(), 2);
        // Same rule as the subject: "a \"quoted\" name\r\nX: y.csv" should read back as "a
        // \"quoted\" name X: y.csv", with the quotes kept and the line break reduced to one blank.
        EXPECT_EQ(files[0].toObject()["filename"].toString(),
                  QString::fromUtf8(c.fileName).replace("\r\n", "  ").simplified());
        EXPECT_EQ(bytesOf(files[0].toObject()["bytes"]), m.attachments[0].bytes);
        EXPECT_EQ(files[1].toObject()["filename"].toString(), "result.csv");
        // The second attachment's media type was left empty, so "text/csv" can only come from the
        // .csv name.
        EXPECT_EQ(files[1].toObject()["content_type"].toString(), "text/csv");
        EXPECT_EQ(bytesOf(files[1].toObject()["bytes"]), m.attachments[1].bytes);
        // An injected header would show up as CR LF followed by its name at the start of a line;
        // the subject and file name carry such text, and it must not appear that way.
        EXPECT_FALSE(composed.contains("\r\nBcc:"));
        EXPECT_FALSE(composed.contains("\r\nX: y"));
    }
}

TEST(MailCompose, MediaTypesFollowTheFileNames) {
    // Extensions match in any case; a name with no extension gets application/octet-stream.
    EXPECT_EQ(mail::mediaTypeOf("a.PDF"), "application/pdf");
    EXPECT_EQ(mail::mediaTypeOf("a.csv"), "text/csv");
    EXPECT_EQ(mail::mediaTypeOf("a.xlsx"),
              "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
    EXPECT_EQ(mail::mediaTypeOf("grid.txt"), "text/plain");
    EXPECT_EQ(mail::mediaTypeOf("grid"), "application/octet-stream");
}

TEST(MailCompose, AddressesThatCouldBreakAHeaderOrACommandAreRefused) {
    for (const char* bad : {"", "boss", "boss@", "@shop.test", "a b@shop.test",
                            "boss@shop.test\r\nRCPT TO:<x@y>", "boss@shop.test>", "<boss@shop.test>",
                            "老闆@shop.test", "boss@shop..test", "boss@-shop.test", "a,b@shop.test"}) {
        SCOPED_TRACE(bad);
        // Each bad address must be reported by addressProblem, and compose must also throw when it
        // is a recipient, so a bad address cannot get through compose unchecked.
        EXPECT_FALSE(mail::addressProblem(QString::fromUtf8(bad)).isEmpty());
        mail::Message m = sample();
        m.to = {QString::fromUtf8(bad)};
        EXPECT_THROW(mail::compose(m), Failure);
    }
    // Plus signs, hyphens and dots in either part are allowed, and so is a domain of one label
    // such as localhost.
    for (const char* good : {"boss@shop.test", "first.last+report@mail.shop-1.test", "x@localhost"})
        EXPECT_TRUE(mail::addressProblem(good).isEmpty()) << good;
}

TEST(MailSettings, SecurityNamesAndTheirPorts) {
    // Blanks around the name and the letter case are ignored; "tls" is not one of the three names.
    EXPECT_EQ(mail::securityFromText(" SSL "), mail::Security::Ssl);
    EXPECT_EQ(mail::securityFromText("starttls"), mail::Security::StartTls);
    EXPECT_EQ(mail::securityFromText("None"), mail::Security::None);
    EXPECT_FALSE(mail::securityFromText("tls"));
    EXPECT_FALSE(mail::securityFromText(""));
    EXPECT_EQ(mail::defaultPort(mail::Security::Ssl), 465);
    EXPECT_EQ(mail::defaultPort(mail::Security::StartTls), 587);
    EXPECT_EQ(mail::defaultPort(mail::Security::None), 25);
    EXPECT_TRUE(mail::hostProblem("mail.shop.test").isEmpty());
    EXPECT_TRUE(mail::hostProblem("127.0.0.1").isEmpty());
    EXPECT_TRUE(mail::hostProblem("::1").isEmpty());
    // A path, a user part, a URL and a space are each refused as a host; names, IPv4 and IPv6
    // literals are accepted.
    for (const char* bad : {"", "mail.shop.test/x", "user@mail.shop.test", "file:///etc/passwd", "a b"})
        EXPECT_FALSE(mail::hostProblem(bad).isEmpty()) << bad;
}

SmtpTestServer::Options options(const char* mode, const char* user = "", const QString& password = {},
                                const QStringList& refused = {},
                                const char* altNames = "IP:127.0.0.1,DNS:localhost") {
    SmtpTestServer::Options o;
    o.mode = mode;
    o.user = user;
    o.password = password;
    o.refuseRecipients = refused;
    o.altNames = altNames;
    return o;
}

class MailSendTest : public ::testing::Test {
protected:
    mail::Server serverFor(const SmtpTestServer& s, mail::Security security) {
        mail::Server server;
        server.host = QStringLiteral("127.0.0.1");
        server.port = s.port();
        server.security = security;
        // The test server's own certificate is the only one trusted, so verification passes
        // without the system's list.
        server.caFile = s.certificate();
        return server;
    }
    // Sends the sample; the failure thrown, if any.
    std::optional<Failure> trySend(const mail::Server& server, const mail::Message& m = sample(),
                                   const std::function<bool()>& stop = {}) {
        try {
            // compose runs inside the try as well, so a Failure it throws is returned like a send
            // failure; nullopt means the message was delivered.
            mail::send(server, m.from, m.to, mail::compose(m), stop);
            return std::nullopt;
        } catch (const Failure& f) {
            return f;
        }
    }
};

TEST_F(MailSendTest, TheServerReceivesTheMessageWholeOverEachSecurity) {
    const struct {
        const char* mode;
        mail::Security security;
        bool tls;
    } cases[] = {{"starttls", mail::Security::StartTls, true},
                 {"ssl", mail::Security::Ssl, true},
                 {"none", mail::Security::None, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        SmtpTestServer smtp(options(c.mode));
        ASSERT_TRUE(smtp.problem().isEmpty()) << smtp.problem().toStdString();
        const mail::Message m = sample();
        const QByteArray composed = mail::compose(m);
        ASSERT_NO_THROW(mail::send(serverFor(smtp, c.security), m.from, m.to, composed));
        const auto got = smtp.messages();
        ASSERT_EQ(got.size(), 1);
        EXPECT_EQ(got[0].raw, composed); // dot-stuffing undone, nothing added or lost
        // The server records whether the transfer ran over TLS: true for ssl and starttls, false
        // for none.
        EXPECT_EQ(got[0].meta["tls"].toBool(), c.tls);
        EXPECT_EQ(got[0].meta["mail_from"].toString(), m.from);
        EXPECT_EQ(got[0].meta["rcpt_tos"].toVariant().toStringList(), m.to);
        EXPECT_TRUE(got[0].meta["login"].isNull()); // no user, no AUTH
        // The dotted CSV, read back from what the server stored, must have exactly the bytes it
        // was given.
        EXPECT_EQ(bytesOf(got[0].read["attachments"].toArray()[1].toObject()["bytes"]),
                  m.attachments[1].bytes);
    }
}

TEST_F(MailSendTest, AUserLogsInOverTLS) {
    for (const char* mode : {"starttls", "ssl"}) {
        SCOPED_TRACE(mode);
        SmtpTestServer smtp(options(mode, "report", kPassword));
        ASSERT_TRUE(smtp.problem().isEmpty()) << smtp.problem().toStdString();
        mail::Server server =
            serverFor(smtp, QLatin1String(mode) == "ssl" ? mail::Security::Ssl : mail::Security::StartTls);
        // without the user the server refuses the sender
        const auto anonymous = trySend(server);
        ASSERT_TRUE(anonymous);
        // The server's SMTP reply code has to be carried through into the description.
        EXPECT_TRUE(anonymous->description().contains("530")) << anonymous->description().toStdString();
        server.user = QStringLiteral("report");
        server.password = kPassword;
        EXPECT_FALSE(trySend(server));
        const auto got = smtp.messages();
        ASSERT_EQ(got.size(), 1);
        // The server records the login name that was used, so the successful send must have
        // authenticated.
        EXPECT_EQ(got[0].meta["login"].toString(), "report");
    }
}

TEST_F(MailSendTest, FailuresSayWhyAndSendNothing) {
    QTemporaryDir other;
    // A certificate for the same address but from another folder; trusting only this one leaves
    // the test server's certificate untrusted.
    const QString otherCa = makeCertificate(other.path(), "other", "IP:127.0.0.1").cert;
    ASSERT_FALSE(otherCa.isEmpty());
    const struct {
        const char* what;
        SmtpTestServer::Options options;
        std::function<void(mail::Server&)> change;
        long number;
        const char* says;
    } cases[] = {
        {"a certificate nobody trusts", options("starttls"), [&](mail::Server& s) { s.caFile = otherCa; },
         CURLE_PEER_FAILED_VERIFICATION, "SSL"},
        {"a certificate for another host",
         options("ssl", "", {}, {}, "DNS:other.example"),
         {},
         CURLE_PEER_FAILED_VERIFICATION,
         "127.0.0.1"},
        {"a server without STARTTLS", options("none"), {}, CURLE_USE_SSL_FAILED, "SSL"},
        {"a wrong password", options("starttls", "report", "right-one"),
         [](mail::Server& s) {
             s.user = "report";
             // The server expects a different password, so this one is refused, and since it was
             // really sent it must still be masked.
             s.password = kPassword;
         },
         CURLE_LOGIN_DENIED, "535"},
        {"a recipient refused",
         options("starttls", "", {}, {"clerk@shop.test"}),
         {},
         CURLE_SEND_ERROR,
         "550"},
        {"nobody listening", options("starttls"), [](mail::Server& s) { s.port = 1; }, CURLE_COULDNT_CONNECT,
         "127.0.0.1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SmtpTestServer smtp(c.options);
        ASSERT_TRUE(smtp.problem().isEmpty()) << smtp.problem().toStdString();
        mail::Server server = serverFor(smtp, mail::Security::StartTls);
        // Only ssl servers are reached with Ssl; a "none" server is still asked for StartTls, and
        // that is how the case without STARTTLS gets CURLE_USE_SSL_FAILED.
        if (c.options.mode == "ssl") server.security = mail::Security::Ssl;
        if (c.change) c.change(server);
        const auto failure = trySend(server);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->number(), c.number) << failure->description().toStdString();
        EXPECT_TRUE(failure->description().contains(c.says)) << failure->description().toStdString();
        EXPECT_FALSE(failure->description().contains(kPassword));
        // This holds even when only one of two recipients is refused: the accepted one gets
        // nothing either.
        EXPECT_EQ(smtp.messages().size(), 0);
    }
}

TEST_F(MailSendTest, WithoutACAFileOnlyTheSystemsTrustedCertificatesCount) {
    SmtpTestServer smtp(options("ssl"));
    ASSERT_TRUE(smtp.problem().isEmpty()) << smtp.problem().toStdString();
    mail::Server server = serverFor(smtp, mail::Security::Ssl);
    // An empty caFile leaves only the system's list, which does not contain the test certificate.
    server.caFile.clear();
    const auto failure = trySend(server);
    ASSERT_TRUE(failure);
    // not trusted; or, on a machine without the system's list, no list to trust it by
    EXPECT_TRUE(failure->number() == CURLE_PEER_FAILED_VERIFICATION ||
                failure->number() == CURLE_SSL_CACERT_BADFILE)
        << failure->description().toStdString();
    EXPECT_EQ(smtp.messages().size(), 0);
}

TEST_F(MailSendTest, AStopAbandonsTheMessageBeforeItsEnd) {
    SmtpTestServer smtp(options("starttls"));
    ASSERT_TRUE(smtp.problem().isEmpty()) << smtp.problem().toStdString();
    mail::Message m = sample();
    // A 2 MiB attachment keeps the transfer running long enough for the stop to be asked before
    // the message ends.
    m.attachments[0].bytes = QByteArray(qsizetype{2} * 1024 * 1024, 'x');
    // stopped once the server has the connection: in the dialogue or the message
    const auto failure =
        trySend(serverFor(smtp, mail::Security::StartTls), m, [&] { return smtp.connections() > 0; });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->number(), FailNo::Cancelled);
    // Exactly one connection: the stopped send did not try again.
    EXPECT_EQ(smtp.connections(), 1);
    EXPECT_EQ(smtp.messages().size(), 0);
    // the same message without a stop arrives
    EXPECT_FALSE(trySend(serverFor(smtp, mail::Security::StartTls), m, [] { return false; }));
    EXPECT_EQ(smtp.messages().size(), 1);
}

} // namespace
