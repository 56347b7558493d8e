#include "app/settings.h"

#include "app/globals.h"
#include "app/logs.h"
#include "app/signon.h"
#include "platform/core/big5.h"
#include "platform/core/failure.h"
#include "platform/core/fsname.h"
#include "platform/core/program.h"
#include "platform/core/safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QSysInfo>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A value of the settings file holds at most 127 bytes of Big5.
constexpr qsizetype kIniValueBytes = 127;

// The settings file as last read, kept while the file stays the same, so that
// start-up reads it once however many keys it asks for.
struct IniCache {
    QByteArray name;
    struct stat st {};
    QStringList lines;
};
IniCache& iniCache() {
    static IniCache cache;
    return cache;
}
int g_iniReads = 0;
std::function<QString()> g_loginSource;

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Why the file cannot serve as a settings file, or the empty text when it can
// (a missing file can: it reads as empty). Nothing is opened: a pipe or a
// device would block start-up or never end.
QString iniProblem(const QByteArray& name, struct stat& st) {
    if (::stat(name.constData(), &st) != 0) return {};
    if (!S_ISREG(st.st_mode)) return QStringLiteral("不是一般檔案，不讀取");
    if (st.st_size > kIniMaxBytes)
        return QStringLiteral("檔案太大 (%1 位元組，上限 %2)").arg(st.st_size).arg(kIniMaxBytes);
    return {};
}

// The file's bytes when it is a regular file within the limit; throws Failure
// with the reason otherwise. A missing file gives no bytes.
QByteArray readIniBytes(const QString& file, struct stat* seen = nullptr) {
    const QByteArray name = fsname::encode(file);
    struct stat st {};
    if (const QString problem = iniProblem(name, st); !problem.isEmpty())
        throw Failure(FailNo::PathAccess, QStringLiteral("設定檔") + problem + QStringLiteral(": ") + file);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return {};
        throw Failure(safefile::failureNumber(errno), QStringLiteral("無法讀取設定檔 ") + file +
                                                          QStringLiteral(": ") + safefile::reasonText(errno));
    }
    QByteArray bytes;
    // the file may have been swapped for something else since it was looked at
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kIniMaxBytes) {
        ::close(fd);
        throw Failure(FailNo::PathAccess, QStringLiteral("設定檔不是一般檔案，不讀取: ") + file);
    }
    ++g_iniReads;
    bytes.resize(qsizetype(st.st_size));
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += n;
    }
    ::close(fd);
    bytes.truncate(got);
    if (seen) *seen = st;
    return bytes;
}

QStringList splitLines(const QByteArray& bytes) {
    QString text = big5::decode(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.split(QLatin1Char('\n'));
}

// The lines of the settings file; empty when it is missing or cannot serve.
QStringList iniLines(const QString& file) {
    IniCache& cache = iniCache();
    const QByteArray name = fsname::encode(file);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) return {};
    if (cache.name == name && sameFile(cache.st, st)) return cache.lines;
    try {
        struct stat seen {};
        QStringList lines = splitLines(readIniBytes(file, &seen));
        cache.name = name;
        cache.st = seen;
        cache.lines = lines;
        return lines;
    } catch (...) {
        return {};
    }
}

bool isSectionLine(const QString& trimmed) {
    return trimmed.startsWith(QLatin1Char('[')) && trimmed.contains(QLatin1Char(']'));
}

QString sectionName(const QString& trimmed) {
    return trimmed.mid(1, trimmed.indexOf(QLatin1Char(']')) - 1).trimmed();
}

// The key of a "key=value" line, or a null text for other lines.
QString lineKey(const QString& line) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) return {};
    return line.left(eq).trimmed();
}

QString joinPath(const QString& folder, const QString& name) {
    return QDir::cleanPath(folder + QLatin1Char('/') + name);
}

void checkSize(const QString& file, int limitKB) {
    QFileInfo info(file);
    if (!file.isEmpty() && info.isFile() && info.size() > 1024LL * limitKB) QFile::remove(file);
}

} // namespace

int iniFileReads() {
    return g_iniReads;
}

QString iniFileProblem(const QString& file) {
    struct stat st {};
    const QString problem = iniProblem(fsname::encode(file), st);
    return problem.isEmpty() ? problem : QStringLiteral("設定檔") + problem + QStringLiteral(": ") + file;
}

QString ReadIni(const QString& file, const QString& section, const QString& key) {
    bool inSection = false;
    for (const QString& line : iniLines(file)) {
        const QString trimmed = line.trimmed();
        if (isSectionLine(trimmed)) {
            inSection = sectionName(trimmed).compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection) continue;
        const QString k = lineKey(line);
        if (!k.isNull() && k.compare(key, Qt::CaseInsensitive) == 0) {
            const QString value = line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
            QString cut = big5::cutToBytes(value, kIniValueBytes);
            // the value ends at a NUL, as the suite's readers see it, and
            // what is left is trimmed like any value
            const qsizetype nul = cut.indexOf(QChar(0));
            return (nul >= 0 ? cut.left(nul) : cut).trimmed();
        }
    }
    return {};
}

void WriteIni(const QString& file, const QString& section, const QString& key, const QString& value) {
    try {
        // Only the line written changes; every other byte stays as it was,
        // also bytes that are not valid Big5.
        QByteArray bytes = readIniBytes(file);
        struct Line {
            qsizetype start, end, next; // content [start, end), next line at next
        };
        QList<Line> lines;
        // Lines end where the reader ends them: at CR LF, LF or a CR alone
        // (Big5 never has these bytes inside a character).
        for (qsizetype at = 0; at < bytes.size();) {
            qsizetype end = at;
            while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r')
                ++end;
            qsizetype next = end;
            if (next < bytes.size()) next += bytes.mid(next, 2) == "\r\n" ? 2 : 1;
            lines.append({at, end, next});
            at = next;
        }
        const QByteArray entry = big5::encode(key + QLatin1Char('=') + value);
        qsizetype sectionAt = -1, insertAt = -1;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString line = big5::decode(bytes.mid(lines[i].start, lines[i].end - lines[i].start));
            const QString trimmed = line.trimmed();
            if (isSectionLine(trimmed)) {
                if (sectionAt >= 0) break;
                if (sectionName(trimmed).compare(section, Qt::CaseInsensitive) == 0) sectionAt = insertAt = i;
                continue;
            }
            if (sectionAt < 0) continue;
            const QString k = lineKey(line);
            if (!k.isNull() && k.compare(key, Qt::CaseInsensitive) == 0) {
                bytes.replace(lines[i].start, lines[i].end - lines[i].start, entry);
                safefile::write(file, bytes);
                return;
            }
            if (!trimmed.isEmpty()) insertAt = i;
        }
        if (sectionAt < 0) {
            if (!bytes.isEmpty() && !bytes.endsWith('\n')) bytes += "\r\n";
            bytes += "[" + big5::encode(section) + "]\r\n" + entry + "\r\n";
        } else {
            const Line& after = lines[insertAt];
            QByteArray insert = entry + "\r\n";
            if (after.next == after.end) insert.prepend("\r\n"); // the last line had no line end
            bytes.insert(after.next, insert);
        }
        safefile::write(file, bytes);
    } catch (...) {
        WriteErr(QStringLiteral("WriteIni"));
    }
}

void ChkLogFileSize(int limitKB) {
    checkSize(gvLogFile, limitKB);
}
void ChkErrFileSize(int limitKB) {
    checkSize(gvErrFile, limitKB);
}

QString GetWorkStation() {
    QString name = QSysInfo::machineHostName();
    const qsizetype nul = name.indexOf(QChar(0));
    return (nul >= 0 ? name.left(nul) : name).left(255);
}

void setLoginUserSourceForTesting(std::function<QString()> source) {
    g_loginSource = std::move(source);
}

QString GetLoginUser() {
    if (g_loginSource) return g_loginSource().left(255);
    // getpwuid's record is shared by every thread; the reentrant form fills ours
    passwd pw{};
    passwd* found = nullptr;
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 1024);
    while (::getpwuid_r(geteuid(), &pw, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (found && found->pw_name) return QString::fromLocal8Bit(found->pw_name).left(255);
    return qEnvironmentVariable("USER").left(255);
}

void InitGlobal(const QString& fileName, const QString& folder) {
    try {
        const QString programFolder = program::folder();
        if (!QDir::setCurrent(programFolder))
            throw Failure(FailNo::PathNotFound, QStringLiteral("Path not found: ") + programFolder);

        const QString name = fileName.isEmpty() ? kIniFileName : fileName;
        const QString id = program::id();
        if (folder.isEmpty()) {
            gvIniFile = joinPath(programFolder, QStringLiteral("../DAT/") + name);
            gvLogFile = joinPath(programFolder, QStringLiteral("../LOG/") + id + QStringLiteral(".LOG"));
            gvErrFile = joinPath(programFolder, QStringLiteral("../LOG/") + id + QStringLiteral(".ERR"));
        } else {
            gvIniFile = joinPath(folder, name);
            gvLogFile = joinPath(folder, id + QStringLiteral(".LOG"));
            gvErrFile = joinPath(folder, id + QStringLiteral(".ERR"));
        }

        ChkLogFileSize(100);
        ChkErrFileSize(100);

        // A settings file that cannot serve is said once; the defaults apply.
        if (const QString problem = iniFileProblem(gvIniFile); !problem.isEmpty())
            WriteErr(QStringLiteral("InitGlobal"), Failure(FailNo::PathAccess, problem));

        const auto param = [](const char* key) {
            return ReadIni(gvIniFile, QStringLiteral("PARAM"), QLatin1String(key));
        };
        gvCustName = param("CustName");
        gvCorpName = param("CorpName");
        gvCalendar = param("Calendar");
        if (gvCalendar.isEmpty()) gvCalendar = QStringLiteral("YYYY/MM/DD");
        gvDateSep = param("DateSep");
        if (gvDateSep.isEmpty()) gvDateSep = QStringLiteral("/");
        gvLogoFile = param("LogoFile");

        gvUserID = GetLoginUser().left(20);
        gvWorkStation = GetWorkStation();

        gvAmtFmt = param("AmtFmt");
        if (store::GetSetting(kAppExe, id, QStringLiteral("ckHidAmt")) == QLatin1String("Y"))
            gvAmtFmt = QStringLiteral("#,##0");

        gvDateQuote = QStringLiteral("'");
    } catch (...) {
        WriteErr(QStringLiteral("InitGlobal"));
    }
}
