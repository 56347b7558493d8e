#include "app/settings.h"

#include "app/globals.h"
#include "app/logs.h"
#include "app/signon.h"
#include "platform/big5.h"
#include "platform/failure.h"
#include "platform/program.h"
#include "platform/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

namespace {

// A value of the settings file holds at most 127 bytes of Big5.
constexpr qsizetype kIniValueBytes = 127;

QStringList iniLines(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QString text = big5::Decode(f.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.split(QLatin1Char('\n'));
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
            QString cut = big5::CutToBytes(value, kIniValueBytes);
            const qsizetype nul = cut.indexOf(QChar(0));
            return nul >= 0 ? cut.left(nul) : cut;
        }
    }
    return {};
}

void WriteIni(const QString& file, const QString& section, const QString& key, const QString& value) {
    try {
        QStringList lines = QFileInfo::exists(file) ? iniLines(file) : QStringList();
        while (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        const QString entry = key + QLatin1Char('=') + value;
        qsizetype sectionAt = -1, insertAt = -1;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString trimmed = lines[i].trimmed();
            if (isSectionLine(trimmed)) {
                if (sectionAt >= 0) break;
                if (sectionName(trimmed).compare(section, Qt::CaseInsensitive) == 0) sectionAt = insertAt = i;
                continue;
            }
            if (sectionAt < 0) continue;
            const QString k = lineKey(lines[i]);
            if (!k.isNull() && k.compare(key, Qt::CaseInsensitive) == 0) {
                lines[i] = entry;
                textfile::Write(file, textfile::JoinCrLf(lines));
                return;
            }
            if (!trimmed.isEmpty()) insertAt = i;
        }
        if (sectionAt < 0) {
            lines << QLatin1Char('[') + section + QLatin1Char(']') << entry;
        } else {
            lines.insert(insertAt + 1, entry);
        }
        textfile::Write(file, textfile::JoinCrLf(lines));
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

QString GetLoginUser() {
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name).left(255);
    return qEnvironmentVariable("USER").left(255);
}

void InitGlobal(const QString& fileName, const QString& folder) {
    try {
        const QString programFolder = program::Folder();
        if (!QDir::setCurrent(programFolder))
            throw Failure(FailNo::PathNotFound, QStringLiteral("Path not found: ") + programFolder);

        const QString name = fileName.isEmpty() ? kIniFileName : fileName;
        const QString id = program::Id();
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
