/*
 * Reads and checks the report mail settings of an ini file, splits the recipient list, and
 * composes and sends the report mail with its files attached. readReportMailSettings fills the
 * settings field by field and returns the first problem as a text, empty when everything is
 * usable. The mail password comes from the settings store; a password key in the ini file refuses
 * the whole file. SendReportMail reads every attachment into memory before mail::send is called,
 * skips files that are not regular files, and then builds the body from the names actually
 * attached.
 */
#include "purchase_summary/report_mail.h"

#include "app/settings.h"
#include "app/signon.h"
#include "platform/core/failure.h"
#include "platform/core/fsname.h"
#include "platform/core/safefile.h"
#include "platform/core/settings_store.h"

#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Keys under which a site might write a password into the file by mistake.
const QStringList kPasswordKeys{QStringLiteral("Password"), QStringLiteral("Pwd"), QStringLiteral("Pass"),
                                QStringLiteral("MailPwd")};

bool filled(const QString& s) {
    return !s.trimmed().isEmpty();
}

// The file's bytes when it is a regular file; nothing when it is not (a
// device or a pipe, which would give no end or other bytes than were
// written). Throws Failure when it cannot be read.
std::optional<QByteArray> regularFileBytes(const QString& path) {
    const QByteArray name = fsname::encode(path);
    // O_NONBLOCK lets a pipe with no writer open at once instead of hanging; the fstat check below
    // then turns it away.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw Failure(safefile::failureNumber(errno), QStringLiteral("無法讀取附件 ") + path +
                                                          QStringLiteral(": ") + safefile::reasonText(errno));
    struct stat st {};
    // Checked on the open descriptor, so the file judged regular is the very one read below.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray bytes;
    // Sized from fstat; the loop fills exactly this many bytes unless the file ends first.
    bytes.resize(qsizetype(st.st_size));
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        // An interrupted read is retried, not treated as a failure.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            throw Failure(safefile::failureNumber(error), QStringLiteral("無法讀取附件 ") + path +
                                                              QStringLiteral(": ") +
                                                              safefile::reasonText(error));
        }
        if (n == 0) break;
        got += n;
    }
    ::close(fd);
    // A file that shrank after fstat ends the loop early and leaves got short, so it fails here
    // instead of being sent cut off.
    if (got != bytes.size()) throw Failure(FailNo::FileIo, QStringLiteral("附件在讀取時改變了: ") + path);
    return bytes;
}

// Example: "01" to "05" with names "  East " and "" gives "01 East - 05"; names are trimmed but
// numbers are not, and two blank ends give 全部.
QString range(const QString& from, const QString& to, const QString& fromName = {},
              const QString& toName = {}) {
    if (!filled(from) && !filled(to)) return QStringLiteral("全部");
    const auto named = [](const QString& no, const QString& name) {
        return filled(name) ? no + QLatin1Char(' ') + name.trimmed() : no;
    };
    return named(from, fromName) + QStringLiteral(" - ") + named(to, toName);
}

} // namespace

QString readReportMailSettings(const QString& iniFile, ReportMailSettings& s) {
    const auto value = [&](const char* key) { return ReadIni(iniFile, kMailSection, QLatin1String(key)); };
    const QString where = QStringLiteral("設定檔 ") + iniFile + QStringLiteral(" [Mail] ");
    // The file's own problem is returned as it is, without the [Mail] prefix.
    if (QString problem = iniFileProblem(iniFile); !problem.isEmpty()) return problem;
    // A nonempty value under any of these keys refuses the whole file before any other key is
    // read.
    for (const QString& key : kPasswordKeys)
        if (!ReadIni(iniFile, kMailSection, key).isEmpty())
            return where + key +
                   QStringLiteral(": 郵件密碼不可寫在設定檔中，請用 mtl-dbtool mail-password 存入設定存放區");

    s.server.host = value("Server");
    if (const QString problem = mail::hostProblem(s.server.host); !problem.isEmpty())
        return where + QStringLiteral("Server: ") + problem;
    // An empty Security means StartTls; a text securityFromText does not know is refused.
    const QString security = value("Security");
    if (security.isEmpty()) {
        s.server.security = mail::Security::StartTls;
    } else if (const auto known = mail::securityFromText(security)) {
        s.server.security = *known;
    } else {
        return where + QStringLiteral("Security: 須為 ssl、starttls 或 none");
    }
    const QString port = value("Port");
    // The port follows the security unless Port is given; "0", "70000" or "25x" are refused.
    s.server.port = mail::defaultPort(s.server.security);
    if (!port.isEmpty()) {
        bool ok = false;
        s.server.port = port.toInt(&ok);
        if (!ok || s.server.port < 1 || s.server.port > 65535)
            return where + QStringLiteral("Port: 須為 1 至 65535 的數字");
    }
    s.from = value("From");
    if (const QString problem = mail::addressProblem(s.from); !problem.isEmpty())
        return where + QStringLiteral("From: ") + problem;
    s.server.user = value("User");
    // Cleared first so that a password left in s from an earlier read cannot stay when User is
    // empty.
    s.server.password.clear();
    if (!s.server.user.isEmpty()) {
        // The value stored under kKeyMailPwd, passed through Encrypt with scrambleKey(); an empty
        // outcome is refused, so a user is never sent without a password.
        s.server.password = Encrypt(store::GetSetting(kAppOrb, kSectionDbPwd, kKeyMailPwd), scrambleKey());
        if (s.server.password.isEmpty())
            return where + QStringLiteral("User: 設定存放區沒有郵件密碼，請先執行 mtl-dbtool mail-password");
    }
    // Cleared for the same reason as the password; a CAFile given relative is resolved with the
    // ini file's folder as the base.
    s.server.caFile.clear();
    if (const QString ca = value("CAFile"); !ca.isEmpty()) {
        s.server.caFile = fsname::absolute(ca, QFileInfo(iniFile).absolutePath());
        if (!QFileInfo(s.server.caFile).isFile() || !QFileInfo(s.server.caFile).isReadable())
            return where + QStringLiteral("CAFile: 無法讀取 ") + s.server.caFile;
    }
    // An empty text means every setting was read and is usable.
    return {};
}

QString splitMailRecipients(const QString& list, QStringList& recipients) {
    recipients.clear();
    // Example: "a@x, ,A@X,b@y" gives a@x and b@y: empty parts are skipped and a repeat that
    // differs only in case keeps the first spelling. The first bad address stops the split, with
    // the earlier ones left in recipients.
    for (const QString& part : list.split(QLatin1Char(','))) {
        const QString address = part.trimmed();
        if (address.isEmpty()) continue;
        if (const QString problem = mail::addressProblem(address); !problem.isEmpty())
            return QStringLiteral("--mail-to: ") + problem;
        if (!recipients.contains(address, Qt::CaseInsensitive)) recipients << address;
    }
    if (recipients.isEmpty()) return QStringLiteral("--mail-to: 沒有收件人");
    return {};
}

QString defaultReportMailSubject(const ReportFields& f) {
    return kReportTitle + QLatin1Char(' ') + f.dateB + QStringLiteral(" 至 ") + f.dateE;
}

QString reportMailBody(const ReportMailFacts& facts, const QStringList& attached) {
    const ReportFields& f = facts.fields;
    QStringList lines{kReportTitle,
                      QStringLiteral("列印期間：") + f.dateB + QStringLiteral(" 至 ") + f.dateE,
                      QStringLiteral("店別部門：") + range(f.glcom1, f.glcom2, f.glcomName1, f.glcomName2),
                      QStringLiteral("廠商：") + range(f.suppNo1, f.suppNo2),
                      QStringLiteral("廠商數：") + QString::number(facts.suppliers),
                      QStringLiteral("進貨總金額：") + facts.total};
    if (!attached.isEmpty()) {
        lines << QString() << QStringLiteral("附件：");
        for (const QString& name : attached)
            lines << QStringLiteral("  ") + name;
    }
    // Lines end with "\n", the last one too.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void SendReportMail(const ReportMailSettings& settings, const QStringList& to, const QString& subject,
                    const ReportMailFacts& facts, const std::function<bool()>& stop, QStringList* skipped) {
    mail::Message message;
    message.from = settings.from;
    message.to = to;
    // A subject of blanks alone is replaced by the default built from the period.
    message.subject = filled(subject) ? subject : defaultReportMailSubject(facts.fields);
    QStringList attached;
    // every file is read before the server hears of the message: it goes
    // whole or not at all
    for (const QString& path : facts.files) {
        // A failure reading any file propagates before mail::send, so nothing is sent; a file that
        // is not regular is only skipped and, when skipped is given, listed there.
        const std::optional<QByteArray> bytes = regularFileBytes(path);
        if (!bytes) {
            if (skipped) *skipped << path;
            continue;
        }
        const QString name = QFileInfo(path).fileName();
        message.attachments.append({name, {}, *bytes});
        attached << name;
    }
    // Built after the files so that the body names only what was really attached, never a skipped
    // file.
    message.body = reportMailBody(facts, attached);
    // stop goes to mail::send as it is.
    mail::send(settings.server, message.from, message.to, mail::compose(message), stop);
}
