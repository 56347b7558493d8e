/*
 * Runs runHeadlessReport in the same process against an installed suite and a local SMTP test
 * server, and checks the mail path from end to end. The tests cover one message with every written
 * file, settings read from another file, attaching only regular files, refusals made before any
 * query runs or any file is written, send failures that keep the files, stops by signal that
 * deliver nothing, and named periods. Each run writes its standard output and error into buffers.
 * The stored mail password is deleted before and after every test, so no test sees another's
 * password.
 */
#include "purchase_summary/headless_report.h"

#include "app/globals.h"
#include "app/signon.h"
#include "platform/core/big5.h"
#include "platform/core/program.h"
#include "platform/core/settings_store.h"
#include "testing/db/suite_install.h"
#include "testing/recording_dialogs.h"
#include "testing/smtp_server.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>

#include <atomic>
#include <csignal>
#include <thread>

#include <gtest/gtest.h>

using testing_support::makeCertificate;
using testing_support::readAll;
using testing_support::RecordingDialogs;
using testing_support::SmtpTestServer;
using testing_support::SuiteInstall;

namespace {

// Within 2000/12/01 to 2000/12/12 there are two lines from two suppliers, 100 + 1234.25 =
// 1,334.25. The October, September and August lines are there for the named periods.
const char* const kSuiteData = R"SQL(
INSERT INTO Supp (SuppNo, SuppName) VALUES ('S001', '甲供應商😀');
INSERT INTO Supp (SuppNo, SuppName) VALUES ('0002', '乙商行');
INSERT INTO STK (STKNo, STKNo_S, STKName, Unit) VALUES ('A001', 'SP-1', '螺絲', '個');
INSERT INTO Corp (CompNo, CompSName, DeptNo) VALUES ('A01', '總公司', '01');
INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES ('2000/12/01 00:00:00', 'A01', 'S001', 'A001', 3, 100);
INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES ('2000/12/05 00:00:00', 'A01', '0002', 'A001', 2, 1234.25);
INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES ('2000/10/31 00:00:00', 'A01', 'S001', 'A001', 1, 7);
INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES ('2000/09/01 00:00:00', 'A01', 'S001', 'A001', 1, 5);
INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES ('2000/08/31 00:00:00', 'A01', 'S001', 'A001', 1, 3)
)SQL";

// The password is looked for in the output and the error log, where it must never appear.
const QString kPassword = QStringLiteral("Mail-Secret7");

SmtpTestServer::Options serverOptions(const char* mode, const char* user = "", const QString& password = {}) {
    SmtpTestServer::Options o;
    o.mode = mode;
    o.user = user;
    o.password = password;
    return o;
}

class HeadlessMailTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetGlobals();
        store::DeleteSetting(kAppOrb, kSectionDbPwd, kKeyMailPwd);
    }
    void TearDown() override {
        gCnn.reset();
        resetGlobals();
        store::DeleteSetting(kAppOrb, kSectionDbPwd, kKeyMailPwd);
    }

    struct Result {
        int status = -1;
        QString out, err;
    };
    // Runs the report in this process; status is its return value, and out and err are what it
    // wrote, decoded as UTF-8.
    Result run(const QStringList& args) {
        QBuffer out, err;
        out.open(QIODevice::WriteOnly);
        err.open(QIODevice::WriteOnly);
        Result r;
        r.status = runHeadlessReport(args, out, err);
        r.out = QString::fromUtf8(out.data());
        r.err = QString::fromUtf8(err.data());
        return r;
    }
    Result runPeriod(const QStringList& more) {
        return run(QStringList{"--from", "2000/12/01", "--to", "2000/12/12"} + more);
    }

    // [Mail] of the settings file, after [PARAM].
    void mailSettings(const QByteArray& lines, const QString& file = {}) {
        // Each call rewrites the whole settings file, so a case sees only its own [Mail] lines.
        install.writeBytes(file.isEmpty() ? install.dat() + "/KVPARAM.INI" : file,
                           "[PARAM]\r\nAmtFmt=#,##0.00\r\n[Mail]\r\n" + lines);
    }
    // CAFile defaults to the test server's own certificate, so TLS succeeds unless a case passes
    // another one.
    QByteArray serverLines(const SmtpTestServer& smtp, const char* security, const QString& caFile = {}) {
        return "Server=127.0.0.1\r\nPort=" + QByteArray::number(smtp.port()) + "\r\nSecurity=" + security +
               "\r\nFrom=report@shop.test\r\nCAFile=" +
               (caFile.isEmpty() ? smtp.certificate() : caFile).toUtf8() + "\r\n";
    }
    void storePassword(const QString& password) {
        // Stores the password scrambled, in the same store entry the report reads it from.
        store::SaveSetting(kAppOrb, kSectionDbPwd, kKeyMailPwd, Encrypt(password, scrambleKey()));
    }
    // The error log is written in Big5, so it is decoded before any text is searched.
    QString errorLog() { return big5::decode(readAll(install.log() + "/MTL630.ERR")); }

    SuiteInstall install{kSuiteData};
    RecordingDialogs boxes;
};

QByteArray bytesOf(const QJsonValue& v) {
    return QByteArray::fromBase64(v.toString().toLatin1());
}

TEST_F(HeadlessMailTest, SendsEveryFileWrittenInOneMessageAndSaysToWhom) {
    SmtpTestServer smtp(serverOptions("starttls", "report", kPassword));
    ASSERT_TRUE(smtp.problem().isEmpty()) << smtp.problem().toStdString();
    mailSettings(serverLines(smtp, "starttls") + "User=report\r\n");
    storePassword(kPassword);
    const QString dir = install.root();
    // The file names hold blanks, Chinese characters and parentheses, and each must come through
    // as an attachment name.
    const QStringList files{dir + "/明細 grid.txt", dir + "/進貨總表.xlsx", dir + "/進貨總表 十二月.csv",
                            dir + "/廠商進貨總表-20001201-20001212 (十二月).pdf"};
    const Result r = runPeriod({"--grid", files[0], "--xlsx", files[1], "--csv", files[2], "--pdf", files[3],
                                "--mail-to", "boss@shop.test, clerk@shop.test", "--mail-subject",
                                QString::fromUtf8("十二月 進貨報表 ✓")});
    ASSERT_EQ(r.status, headless::Done) << r.err.toStdString();
    // the mail's line comes just before the total, which still ends the output
    const QStringList lines = r.out.trimmed().split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.last(), QString::fromUtf8("進貨總金額：1,334.25"));
    EXPECT_EQ(lines[lines.size() - 2], QString::fromUtf8("已寄給：boss@shop.test, clerk@shop.test"));

    const auto got = smtp.messages();
    ASSERT_EQ(got.size(), 1);
    // starttls mode with a User line: the session was upgraded to TLS and logged in as "report".
    EXPECT_TRUE(got[0].meta["tls"].toBool());
    EXPECT_EQ(got[0].meta["login"].toString(), "report");
    EXPECT_EQ(got[0].meta["mail_from"].toString(), "report@shop.test");
    EXPECT_EQ(got[0].meta["rcpt_tos"].toVariant().toStringList(),
              QStringList({"boss@shop.test", "clerk@shop.test"}));
    // read is the server's parse of the received message. No defects means its MIME structure
    // parsed cleanly.
    const QJsonObject& m = got[0].read;
    EXPECT_EQ(m["defects"].toArray().size(), 0);
    EXPECT_EQ(m["subject"].toString(), QString::fromUtf8("十二月 進貨報表 ✓"));
    EXPECT_EQ(m["from"].toString(), "report@shop.test");
    const QString body = m["body"].toString();
    for (const char* line : {"列印期間：2000/12/01 至 2000/12/12", "店別部門：全部", "廠商：全部",
                             "廠商數：2", "進貨總金額：1,334.25"})
        EXPECT_TRUE(body.contains(QString::fromUtf8(line))) << line << "\n" << body.toStdString();
    // Attachments come in the same order as files, each under its bare file name, with bytes equal
    // to the file on disk, and the body names every one.
    const QJsonArray attachments = m["attachments"].toArray();
    ASSERT_EQ(attachments.size(), files.size());
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QJsonObject a = attachments[i].toObject();
        const QString name = files[i].mid(dir.size() + 1);
        EXPECT_EQ(a["filename"].toString(), name);
        EXPECT_TRUE(body.contains(name)) << name.toStdString();
        const QByteArray written = readAll(files[i]);
        EXPECT_FALSE(written.isEmpty());
        EXPECT_EQ(bytesOf(a["bytes"]), written) << name.toStdString();
    }
    EXPECT_EQ(attachments[3].toObject()["content_type"].toString(), "application/pdf");
    EXPECT_FALSE(r.err.contains(kPassword));
}

TEST_F(HeadlessMailTest, SettingsFromAnotherFileOverSSLWithTheDefaultSubject) {
    SmtpTestServer smtp(serverOptions("ssl"));
    ASSERT_TRUE(smtp.problem().isEmpty()) << smtp.problem().toStdString();
    // The site's own file names a host that cannot resolve (.invalid is reserved), so a delivery
    // proves the --mail-settings file was the one used.
    mailSettings("Server=nowhere.invalid\r\n"); // the site's own is not used
    const QString other = install.root() + "/mail.ini";
    mailSettings(serverLines(smtp, "SSL"), other);
    const QString csv = install.root() + "/x.csv";
    const Result r =
        runPeriod({"--mail-to", "boss@shop.test", "--mail-settings", other, "--csv", csv, "--dept-from",
                   "A01", "--dept-to", "A01", "--supp-from", "0002", "--supp-to", "0002"});
    ASSERT_EQ(r.status, headless::Done) << r.err.toStdString();
    const auto got = smtp.messages();
    ASSERT_EQ(got.size(), 1);
    EXPECT_TRUE(got[0].meta["tls"].toBool());
    // The other file has no User line, so the client never logs in.
    EXPECT_TRUE(got[0].meta["login"].isNull()); // no user: no AUTH
    // Without --mail-subject, the subject is the report's title followed by the period.
    EXPECT_EQ(got[0].read["subject"].toString(), QString::fromUtf8("廠商進貨總表 2000/12/01 至 2000/12/12"));
    const QString body = got[0].read["body"].toString();
    EXPECT_TRUE(body.contains(QString::fromUtf8("店別部門：A01 總公司"))) << body.toStdString();
    EXPECT_TRUE(body.contains(QString::fromUtf8("廠商：0002 - 0002"))) << body.toStdString();
    EXPECT_TRUE(body.contains(QString::fromUtf8("進貨總金額：1,234.25"))) << body.toStdString();
    ASSERT_EQ(got[0].read["attachments"].toArray().size(), 1);
    EXPECT_EQ(bytesOf(got[0].read["attachments"].toArray()[0].toObject()["bytes"]), readAll(csv));
}

// A device or a pipe is written where it is, never replaced: it is not a file
// to attach.
TEST_F(HeadlessMailTest, OnlyRegularFilesAreAttached) {
    SmtpTestServer smtp(serverOptions("starttls"));
    ASSERT_TRUE(smtp.problem().isEmpty()) << smtp.problem().toStdString();
    mailSettings(serverLines(smtp, "starttls"));
    const QString pdf = install.root() + "/r.pdf";
    // /dev/null is written to as the CSV, reported on stderr as not attached, and left out; only
    // the PDF goes.
    const Result r = runPeriod({"--mail-to", "boss@shop.test", "--csv", "/dev/null", "--pdf", pdf});
    ASSERT_EQ(r.status, headless::Done) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("/dev/null")) << r.err.toStdString();
    const auto got = smtp.messages();
    ASSERT_EQ(got.size(), 1);
    const QJsonArray attachments = got[0].read["attachments"].toArray();
    ASSERT_EQ(attachments.size(), 1);
    EXPECT_EQ(attachments[0].toObject()["filename"].toString(), "r.pdf");
}

// Every case fails before any mail is sent. Refused settings and arguments are found before the
// query runs, and NoData stops before sending, so the server never sees a connection.
TEST_F(HeadlessMailTest, NothingIsSentWhenTheRunHasNothingToSendOrIsRefused) {
    SmtpTestServer smtp(serverOptions("starttls", "report", kPassword));
    ASSERT_TRUE(smtp.problem().isEmpty()) << smtp.problem().toStdString();
    const QByteArray good = serverLines(smtp, "starttls") + "User=report\r\n";
    const QString csv = install.root() + "/r.csv";
    const struct {
        const char* what;
        QByteArray settings;
        bool password;
        QStringList args;
        int status;
    } cases[] = {
        {"no data",
         good,
         true,
         {"--from", "2001/01/01", "--to", "2001/01/31", "--csv", csv},
         headless::NoData},
        {"a criterion refused",
         good,
         true,
         {"--from", "2000/12/01", "--to", "2000/12/12", "--dept-from", "Z99", "--csv", csv},
         headless::Refused},
        {"a recipient that is no address",
         good,
         true,
         {"--from", "2000/12/01", "--to", "2000/12/12", "--mail-to", "boss@shop.test,not an address"},
         headless::Refused},
        {"a subject without recipients",
         good,
         true,
         {"--from", "2000/12/01", "--to", "2000/12/12", "--mail-subject", "x"},
         headless::Refused},
        {"no server",
         "Security=starttls\r\nFrom=report@shop.test\r\n",
         true,
         {"--from", "2000/12/01", "--to", "2000/12/12", "--csv", csv},
         headless::Refused},
        {"an unknown security",
         "Security=tls\r\n" + good,
         true,
         {"--from", "2000/12/01", "--to", "2000/12/12", "--csv", csv},
         headless::Refused},
        {"no sender",
         "Server=127.0.0.1\r\n",
         true,
         {"--from", "2000/12/01", "--to", "2000/12/12", "--csv", csv},
         headless::Refused},
        {"a password in the file",
         good + "Password=" + kPassword.toUtf8() + "\r\n",
         true,
         {"--from", "2000/12/01", "--to", "2000/12/12", "--csv", csv},
         headless::Refused},
        {"a user without a stored password",
         good,
         false,
         {"--from", "2000/12/01", "--to", "2000/12/12", "--csv", csv},
         headless::Refused},
        {"a CA file that is not there",
         "Server=127.0.0.1\r\nFrom=report@shop.test\r\nCAFile=none.pem\r\n",
         true,
         {"--from", "2000/12/01", "--to", "2000/12/12", "--csv", csv},
         headless::Refused},
        {"a port that is no number",
         "Port=abc\r\n" + good,
         true,
         {"--from", "2000/12/01", "--to", "2000/12/12", "--csv", csv},
         headless::Refused},
        {"a settings file that is not there",
         good,
         true,
         {"--from", "2000/12/01", "--to", "2000/12/12", "--mail-settings", "nowhere.ini", "--csv", csv},
         headless::Refused},
    };
    // (the first of two lines of a key counts)
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mailSettings(c.settings);
        if (c.password) {
            storePassword(kPassword);
        } else {
            store::DeleteSetting(kAppOrb, kSectionDbPwd, kKeyMailPwd);
        }
        install.signOn();
        QStringList args = c.args;
        // --mail-to is added unless the case brings its own mail option, so "a subject without
        // recipients" keeps --mail-subject alone and is refused by the argument check.
        if (!args.contains("--mail-to") && !args.contains("--mail-subject"))
            args << "--mail-to"
                 << "boss@shop.test";
        const Result r = run(args);
        EXPECT_EQ(r.status, c.status) << r.err.toStdString();
        EXPECT_FALSE(r.out.contains(QString::fromUtf8("已寄給")));
        EXPECT_FALSE(r.err.contains(kPassword)) << r.err.toStdString();
        // refused settings are known before the query runs and any file is written
        if (c.status == headless::Refused) {
            // A refusal must leave no CSV behind, which shows it came before the file was written.
            EXPECT_FALSE(QFile::exists(csv));
        }
        QFile::remove(csv);
    }
    // These totals cover all twelve cases together.
    EXPECT_EQ(smtp.connections(), 0);
    EXPECT_EQ(smtp.messages().size(), 0);
}

TEST_F(HeadlessMailTest, AFailureToSendIsExitSixKeepsTheFilesAndSaysWhy) {
    QTemporaryDir other;
    const QString otherCa = makeCertificate(other.path(), "other", "IP:127.0.0.1").cert;
    ASSERT_FALSE(otherCa.isEmpty());
    const struct {
        const char* what;
        SmtpTestServer::Options options;
        const char* security;
        QByteArray more;
        bool useOtherCa, serverDown;
        const char* says;
    } cases[] = {
        {"a certificate nobody trusts", serverOptions("ssl"), "ssl", {}, true, false, "SSL"},
        {"a login the server refuses", serverOptions("starttls", "report", "another"), "starttls",
         "User=report\r\n", false, false, "535"},
        {"a server that only speaks plain SMTP", serverOptions("none"), "starttls", {}, false, false, "SSL"},
        {"a recipient refused",
         [] {
             auto o = serverOptions("starttls");
             o.refuseRecipients = {"clerk@shop.test"};
             return o;
         }(),
         "starttls",
         {},
         false,
         false,
         "550"},
        {"no server listening", serverOptions("starttls"), "starttls", {}, false, true, "127.0.0.1"},
    };
    storePassword(kPassword);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SmtpTestServer smtp(c.options);
        ASSERT_TRUE(smtp.problem().isEmpty()) << smtp.problem().toStdString();
        QByteArray lines = serverLines(smtp, c.security, c.useOtherCa ? otherCa : QString()) + c.more;
        // Port 1 replaces the server's port, so the connection is refused.
        if (c.serverDown) lines.replace("Port=" + QByteArray::number(smtp.port()), "Port=1");
        mailSettings(lines);
        const QString pdf = install.root() + "/r.pdf", csv = install.root() + "/r.csv";
        QFile::remove(pdf);
        QFile::remove(csv);
        install.signOn();
        const Result r =
            runPeriod({"--mail-to", "boss@shop.test,clerk@shop.test", "--pdf", pdf, "--csv", csv});
        // Each case ends with the mail failure status, with the case's own mark in the error:
        // "SSL" for TLS trouble, 535 for a refused login, 550 for a refused recipient, or the
        // server address when nothing listens.
        EXPECT_EQ(r.status, headless::MailFailure) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("(SendReportMail)")) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(kPassword));
        EXPECT_FALSE(r.out.contains(QString::fromUtf8("進貨總金額")));
        // the files stay, whole, and the error says where
        EXPECT_TRUE(readAll(pdf).startsWith("%PDF"));
        EXPECT_FALSE(readAll(csv).isEmpty());
        EXPECT_TRUE(r.err.contains(pdf)) << r.err.toStdString();
        EXPECT_EQ(smtp.messages().size(), 0);
    }
    const QString log = errorLog();
    // The log builds up across all the cases, so it holds one "(SendReportMail)" entry per case.
    EXPECT_EQ(log.count("(SendReportMail)"), int(std::size(cases))) << log.toStdString();
    EXPECT_FALSE(log.contains(kPassword));
}

// A stop while the query runs or while the server is being talked to: 128 +
// the signal, and the server delivers nothing.
TEST_F(HeadlessMailTest, AStopSendsNothing) {
    SmtpTestServer::Options slow = serverOptions("starttls");
    // The server waits 20 seconds at RCPT, which leaves time for a signal to arrive
    // mid-conversation.
    slow.rcptDelaySeconds = 20;
    SmtpTestServer smtp(slow);
    ASSERT_TRUE(smtp.problem().isEmpty()) << smtp.problem().toStdString();
    mailSettings(serverLines(smtp, "starttls"));
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        install.signOn();
        // comes while the query runs, the first time the run takes events
        QMetaObject::invokeMethod(
            qApp, [sig] { ::raise(sig); }, Qt::QueuedConnection);
        const Result r = runPeriod({"--mail-to", "boss@shop.test"});
        // The status is kStoppedBySignal plus the signal's number.
        EXPECT_EQ(r.status, headless::kStoppedBySignal + sig) << r.err.toStdString();
    }
    EXPECT_EQ(smtp.connections(), 0);

    // now while the server takes its time over the recipient
    install.signOn();
    std::atomic<bool> done{false};
    // Polls until the server sees a connection and then sends SIGTERM to this process; done stops
    // the thread if the run ends first.
    std::thread stopper([&] {
        while (!done && smtp.connections() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!done) ::kill(::getpid(), SIGTERM);
    });
    const QString csv = install.root() + "/r.csv";
    const Result r = runPeriod({"--mail-to", "boss@shop.test", "--csv", csv});
    done = true;
    stopper.join();
    EXPECT_EQ(r.status, headless::kStoppedBySignal + SIGTERM) << r.err.toStdString();
    // One connection was made and cut during RCPT, so no message was delivered, and the CSV
    // written before the mail is kept.
    EXPECT_EQ(smtp.connections(), 1);
    EXPECT_EQ(smtp.messages().size(), 0);
    EXPECT_FALSE(readAll(csv).isEmpty()); // written before the mail, and kept
    EXPECT_FALSE(r.out.contains(QString::fromUtf8("已寄給")));
}

// --from and --to take named periods, counted from today.
TEST_F(HeadlessMailTest, NamedPeriodsGiveTheFirstAndLastDay) {
    const struct {
        QDate today;
        const char* from;
        const char* to;
        const char* period;
        const char* total;
    } cases[] = {
        {{2000, 12, 12}, "this-month", "this-month", "2000/12/01 至 2000/12/31", "1,334.25"},
        {{2001, 1, 1}, "last-month", "last-month", "2000/12/01 至 2000/12/31", "1,334.25"},
        {{2000, 12, 31}, "this-tax-period", "this-tax-period", "2000/11/01 至 2000/12/31", "1,334.25"},
        {{2000, 11, 1}, "last-tax-period", "last-tax-period", "2000/09/01 至 2000/10/31", "12.00"},
        {{2000, 12, 12}, "2000/08/31", "last-month", "2000/08/31 至 2000/11/30", "15.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.period);
        // Fixes the program's notion of now, so each named period is counted from the case's own
        // day.
        program::setNowForTesting(QDateTime(c.today, QTime(6, 0)));
        install.signOn();
        const Result r = run({"--from", c.from, "--to", c.to});
        ASSERT_EQ(r.status, headless::Done) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QString::fromUtf8("列印期間：") + QString::fromUtf8(c.period)))
            << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QString::fromUtf8("進貨總金額：") + c.total)) << r.out.toStdString();
    }
    install.signOn();
    // next-month is not one of the named periods, so the command line is refused.
    EXPECT_EQ(run({"--from", "next-month", "--to", "this-month"}).status, headless::Refused);
}

} // namespace
