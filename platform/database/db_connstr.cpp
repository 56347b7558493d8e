/*
 * Turns ADO-style connection strings into the Qt driver, host, options and ODBC text the suite
 * opens connections with, and hides passwords in text that may hold such strings. readEntries is
 * the one reader: parseConnectionString and translate build on its entries, and maskPasswords runs
 * it per line and over the whole text to find password values. translate picks a branch by
 * provider, and every failure it raises carries the same connection-failure code.
 */
#include "platform/database/db_connstr.h"

#include "platform/core/failure.h"
#include "platform/core/settings_store.h"
#include "platform/database/database_dialect.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

#include <algorithm>
#include <utility>

namespace sql {
namespace {

// The code carried by every Failure that connectFailure builds, and so by each error translate
// raises.
constexpr long kConnectFailed = -2147467259;

// Keys compare after runs of blanks collapse and letters go lower case, so "Data  Source" and
// "data source" are the same key.
QString key(const QString& k) {
    return k.simplified().toLower();
}

// The first alias present wins even when its value is empty; the later aliases are not tried then.
// No alias present gives the empty string.
QString first(const QMap<QString, QString>& m, std::initializer_list<const char*> keys) {
    for (const char* k : keys) {
        auto it = m.constFind(QLatin1String(k));
        if (it != m.constEnd()) return it.value();
    }
    return {};
}

// Empty values are left out entirely rather than written as "KEY=;".
void addOdbc(QString& out, const QString& k, const QString& v) {
    if (v.isEmpty()) return;
    out += k + QLatin1Char('=') + Dialect::odbcValue(v) + QLatin1Char(';');
}

// Driver names are the section names of the system odbcinst.ini (in $ODBCSYSINI, else /etc) and
// the user's ~/.odbcinst.ini, system file first. Missing files are skipped and a name in both
// files appears twice.
QStringList installedOdbcDrivers() {
    QStringList files;
    const QString sysIni = qEnvironmentVariable("ODBCSYSINI");
    files << (sysIni.isEmpty() ? QStringLiteral("/etc") : sysIni) + QStringLiteral("/odbcinst.ini");
    files << QDir::homePath() + QStringLiteral("/.odbcinst.ini");
    QStringList names;
    for (const QString& f : files) {
        if (!QFileInfo(f).isFile()) continue;
        QSettings ini(f, QSettings::IniFormat);
        names << ini.childGroups();
    }
    return names;
}

// The first installed driver whose name contains "mdb" or "access" in any case, or empty when none
// does.
QString accessDriver() {
    for (const QString& name : installedOdbcDrivers())
        if (name.contains(QLatin1String("mdb"), Qt::CaseInsensitive) ||
            name.contains(QLatin1String("access"), Qt::CaseInsensitive))
            return name;
    return {};
}

Failure connectFailure(const QString& text) {
    return Failure(kConnectFailed, text);
}

// The busy time-out is in milliseconds and at least one second: timeout 0 gives 1000, timeout 30
// gives 30000.
Target sqliteTarget(const QString& path, const QString& provider, int timeout) {
    Target t;
    t.driver = QStringLiteral("QSQLITE");
    t.providerName = provider;
    t.databaseName = path;
    t.options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(qMax(1, timeout) * 1000);
    return t;
}

// The reader behind readConnectionString. closeEnds, when given, receives for
// each entry where its value as the reader takes it ends: after the closing
// mark of a quoted value (what follows up to ";" is skipped), at valueEnd for
// a plain one.
QList<ConnectionEntry> readEntries(const QString& s, QList<qsizetype>* closeEnds) {
    // Text before the next "=" that also holds a ";" is skipped up to that ";", so "junk;Pwd=x"
    // yields only pwd. Trailing text with no "=" ends the reading.
    QList<ConnectionEntry> out;
    qsizetype i = 0;
    while (i < s.size()) {
        const qsizetype eq = s.indexOf(QLatin1Char('='), i);
        const qsizetype semi = s.indexOf(QLatin1Char(';'), i);
        if (eq < 0 || (semi >= 0 && semi < eq)) {
            if (semi < 0) break;
            i = semi + 1;
            continue;
        }
        ConnectionEntry e;
        e.key = key(s.mid(i, eq - i));
        // Only spaces are skipped after "=", not tabs or line breaks, so valueStart points at the
        // opening mark of a quoted value.
        qsizetype j = eq + 1;
        while (j < s.size() && s[j] == QLatin1Char(' '))
            ++j;
        e.valueStart = j;
        qsizetype closeEnd = 0;
        if (j < s.size() &&
            (s[j] == QLatin1Char('"') || s[j] == QLatin1Char('\'') || s[j] == QLatin1Char('{'))) {
            // quoted: the closing mark doubled stands for itself
            const QChar open = s[j++];
            // A ";" inside the marks does not end the entry, and an unclosed mark runs the value
            // to the end of the text. Example: Pwd="a""b;c" gives the value a"b;c.
            const QChar close = open == QLatin1Char('{') ? QLatin1Char('}') : open;
            while (j < s.size()) {
                if (s[j] == close) {
                    if (j + 1 < s.size() && s[j + 1] == close) {
                        e.value += close;
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                e.value += s[j++];
            }
            closeEnd = j;
            // Anything between the closing mark and the next ";" is dropped from the value but
            // stays inside valueStart..valueEnd.
            const qsizetype end = s.indexOf(QLatin1Char(';'), j);
            e.valueEnd = end < 0 ? s.size() : end;
            i = end < 0 ? s.size() : end + 1;
        } else {
            const qsizetype end = s.indexOf(QLatin1Char(';'), j);
            e.valueEnd = end < 0 ? s.size() : end;
            // A plain value is trimmed, so valueStart may lie before its first character.
            e.value = s.mid(j, e.valueEnd - j).trimmed();
            closeEnd = e.valueEnd;
            i = end < 0 ? s.size() : end + 1;
        }
        // An entry such as "=x" has an empty key and is dropped. closeEnds is appended only here,
        // so it stays parallel to the returned list.
        if (!e.key.isEmpty()) {
            out.append(e);
            if (closeEnds) closeEnds->append(closeEnd);
        }
    }
    return out;
}

bool isLineBreak(QChar c) {
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

// The first line break at or after from, or to when there is none before it.
qsizetype lineEndBefore(const QString& s, qsizetype from, qsizetype to) {
    while (from < to && !isLineBreak(s[from]))
        ++from;
    return from;
}

} // namespace

// Entries come in the order written, and repeated keys are all kept.
QList<ConnectionEntry> readConnectionString(const QString& connectionString) {
    return readEntries(connectionString, nullptr);
}

// A key given twice keeps its last value, since QMap::insert replaces.
QMap<QString, QString> parseConnectionString(const QString& connectionString) {
    QMap<QString, QString> out;
    for (const ConnectionEntry& e : readConnectionString(connectionString))
        out.insert(e.key, e.value);
    return out;
}

// Values that the reader would cut at ";", trim, or take as quoted are wrapped in double quotes
// with inner quotes doubled, so readEntries gives them back unchanged. Example: a;"b becomes
// "a;""b".
QString quoteConnectionValue(const QString& value) {
    const bool needs = value.contains(QLatin1Char(';')) || value != value.trimmed() ||
                       value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\'')) ||
                       value.startsWith(QLatin1Char('{'));
    if (!needs) return value;
    return QLatin1Char('"') + QString(value).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

QString maskPasswords(const QString& text) {
    static const QString secretKeys[] = {QStringLiteral("password"), QStringLiteral("pwd"),
                                         QStringLiteral("jet oledb:database password")};
    // Example: "login failed: password" is secret because a blank precedes "password", but
    // "mypassword" is not. A character above 127 before the name always counts as a separator. The
    // index is never negative, since an equal key has returned already.
    const auto isSecret = [](const QString& k) {
        for (const QString& n : secretKeys) {
            if (k == n) return true;
            // a key with other text before it on the line ("... failed: Password=",
            // "連線Password="): any character but an ASCII letter, digit or "_"
            if (k.endsWith(n)) {
                const QChar before = k[k.size() - n.size() - 1];
                if (before.unicode() >= 128 || !(before.isLetterOrNumber() || before == QLatin1Char('_')))
                    return true;
            }
        }
        return false;
    };
    // The stretches replaced by asterisks, [first, second).
    QList<std::pair<qsizetype, qsizetype>> spans;
    // Messages put a connection string between other lines, so each line is
    // read on its own: a password on a line of its own is found even where
    // the whole text reads differently.
    for (qsizetype start = 0; start < text.size();) {
        // Spans from a single line are offset by start to become positions in the whole text.
        const qsizetype end = lineEndBefore(text, start, text.size());
        for (const ConnectionEntry& e : readEntries(text.mid(start, end - start), nullptr))
            if (isSecret(e.key)) spans.append({start + e.valueStart, start + e.valueEnd});
        // Runs of line breaks, such as "\r\n", are stepped over together.
        start = end;
        while (start < text.size() && isLineBreak(text[start]))
            ++start;
    }
    // And the whole text as the connection reader takes it: a quoted value
    // runs on across line breaks, so it is masked to its closing mark; so is a
    // plain value that a ";" ends, which the reader takes whole; a plain value
    // at the end of the text only to the end of the line it starts on, so
    // that the lines after a connection string in a message stay readable.
    QList<qsizetype> closeEnds;
    // closeEnds[n] belongs to whole[n], which isSecret may skip, so the index n is shared.
    const QList<ConnectionEntry> whole = readEntries(text, &closeEnds);
    for (qsizetype n = 0; n < whole.size(); ++n) {
        const ConnectionEntry& e = whole[n];
        if (!isSecret(e.key)) continue;
        const bool quoted = e.valueStart < text.size() && (text[e.valueStart] == QLatin1Char('"') ||
                                                           text[e.valueStart] == QLatin1Char('\'') ||
                                                           text[e.valueStart] == QLatin1Char('{'));
        if (quoted) {
            // Masks from the opening mark through the closing mark and on to the next ";", but
            // stops at a line break that comes after the closing mark.
            spans.append({e.valueStart, lineEndBefore(text, closeEnds[n], e.valueEnd)});
            continue;
        }
        // valueEnd below the text size means a ";" ended the value, so the span may cross line
        // breaks.
        if (e.valueEnd < text.size()) { // ended by ";"
            spans.append({e.valueStart, e.valueEnd});
            continue;
        }
        spans.append({e.valueStart, lineEndBefore(text, e.valueStart, e.valueEnd)});
        // a plain value is trimmed, so it may start on a later line
        qsizetype from = e.valueStart;
        while (from < e.valueEnd && text[from].isSpace())
            ++from;
        // valueStart may sit on blanks or a line break before the trimmed value, so the line that
        // value starts on is masked as well.
        if (from < e.valueEnd) spans.append({from, lineEndBefore(text, from, e.valueEnd)});
    }
    // Sorting by start lets one pass merge overlapping or touching spans, such as the per-line and
    // whole-text spans of the same value, into one run.
    std::sort(spans.begin(), spans.end());
    QString out;
    qsizetype done = 0;
    for (qsizetype n = 0; n < spans.size();) {
        const qsizetype first = spans[n].first;
        qsizetype last = spans[n].second;
        for (++n; n < spans.size() && spans[n].first <= last; ++n)
            last = std::max(last, spans[n].second);
        // Each merged run becomes exactly four asterisks whatever its length. An empty span still
        // inserts them, so "Password=;" reads "Password=****;".
        out += text.mid(done, first - done) + QStringLiteral("****");
        done = last;
    }
    return out + text.mid(done);
}

bool isSQLiteFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    // Compares the 16-byte SQLite header, NUL included. A file that cannot be opened or is shorter
    // than 16 bytes gives false.
    return f.read(16) == QByteArray("SQLite format 3\0", 16);
}

Target translate(const QString& connectionString, int timeout) {
    // Provider names compare in lower case, and each other field takes the first alias present.
    const auto m = parseConnectionString(connectionString);
    QString provider = first(m, {"provider"});
    const QString dataSource = first(m, {"data source", "server", "host"});
    const QString catalog = first(m, {"initial catalog", "location", "database"});
    const QString user = first(m, {"user id", "uid", "user"});
    const QString password = first(m, {"password", "pwd"});
    // A string naming only a DSN or an ODBC driver is treated as MSDASQL.
    if (provider.isEmpty() && (m.contains(QStringLiteral("dsn")) || m.contains(QStringLiteral("driver"))))
        provider = QStringLiteral("MSDASQL");
    const QString p = provider.toLower();

    if (p == QLatin1String("sqlite")) {
        if (dataSource.isEmpty())
            throw connectFailure(QStringLiteral("No SQLite file named (Data Source is empty)"));
        Target t = sqliteTarget(dataSource, QStringLiteral("SQLite"), timeout);
        // ADO's "Mode=Read": the file is opened for reading only.
        if (first(m, {"mode"}).compare(QLatin1String("Read"), Qt::CaseInsensitive) == 0)
            t.options += QStringLiteral(";QSQLITE_OPEN_READONLY");
        return t;
    }
    if (p == QLatin1String("postgresql") || p.startsWith(QLatin1String("postgresql."))) {
        Target t;
        t.driver = QStringLiteral("QPSQL");
        t.providerName = QStringLiteral("PostgreSQL");
        t.host = dataSource;
        // Splits "host:port" only with exactly one colon after the first character and no leading
        // "/", so a socket directory or an IPv6 address stays whole. Example: "db.local:5433"
        // gives host db.local and port 5433.
        const qsizetype colon = t.host.lastIndexOf(QLatin1Char(':'));
        if (colon > 0 && !t.host.startsWith(QLatin1Char('/')) && t.host.count(QLatin1Char(':')) == 1) {
            t.port = t.host.mid(colon + 1).toInt();
            t.host = t.host.left(colon);
        }
        // An explicit Port key overrides a port split from Data Source. A non-numeric port reads
        // as 0.
        if (const QString port = first(m, {"port"}); !port.isEmpty()) t.port = port.toInt();
        t.databaseName = catalog;
        t.user = user;
        t.password = password;
        // The connect time-out is at least 2 seconds.
        t.options = QStringLiteral("connect_timeout=%1").arg(qMax(2, timeout));
        return t;
    }
    if (p.startsWith(QLatin1String("sqloledb"))) {
        Target t;
        t.driver = QStringLiteral("QODBC");
        t.providerName = QStringLiteral("SQLOLEDB.1");
        QString server = dataSource, port;
        // Takes the "server,port" form from the first comma on, and that port wins over a Port
        // key.
        if (const qsizetype comma = server.indexOf(QLatin1Char(',')); comma > 0) {
            port = server.mid(comma + 1).trimmed();
            server = server.left(comma).trimmed();
        }
        // The ODBC driver name comes from the SYS/ODBC/SqlServerDriver setting, with FreeTDS when
        // it is unset.
        const QString driver =
            store::GetSetting(QStringLiteral("SYS"), QStringLiteral("ODBC"),
                              QStringLiteral("SqlServerDriver"), QStringLiteral("FreeTDS"));
        QString text;
        text += QStringLiteral("DRIVER={") + driver + QStringLiteral("};");
        addOdbc(text, QStringLiteral("SERVER"), server);
        addOdbc(text, QStringLiteral("PORT"), port.isEmpty() ? first(m, {"port"}) : port);
        addOdbc(text, QStringLiteral("DATABASE"), catalog);
        addOdbc(text, QStringLiteral("UID"), user);
        addOdbc(text, QStringLiteral("PWD"), password);
        text += QStringLiteral("TDS_Version=7.4;ClientCharset=UTF-8;");
        // The QODBC driver takes the whole ODBC connection text as its database name.
        t.databaseName = text;
        return t;
    }
    if (p.startsWith(QLatin1String("msdaora"))) {
        Target t;
        t.driver = QStringLiteral("QODBC");
        t.providerName = QStringLiteral("MSDAORA.1");
        const QString driver = store::GetSetting(QStringLiteral("SYS"), QStringLiteral("ODBC"),
                                                 QStringLiteral("OracleDriver"), QStringLiteral("Oracle"));
        QString text = QStringLiteral("DRIVER={") + driver + QStringLiteral("};");
        addOdbc(text, QStringLiteral("DBQ"), dataSource);
        addOdbc(text, QStringLiteral("UID"), user);
        addOdbc(text, QStringLiteral("PWD"), password);
        t.databaseName = text;
        return t;
    }
    if (p.startsWith(QLatin1String("msdasql"))) {
        Target t;
        t.driver = QStringLiteral("QODBC");
        t.providerName = QStringLiteral("MSDASQL.1");
        QString text;
        static const QMap<QString, QString> renamed{
            {QStringLiteral("user id"), QStringLiteral("UID")},
            {QStringLiteral("password"), QStringLiteral("PWD")},
            {QStringLiteral("initial catalog"), QStringLiteral("DATABASE")}};
        // Data Source becomes the DSN only when the string names no DSN and no driver of its own.
        if (!m.contains(QStringLiteral("dsn")) && !m.contains(QStringLiteral("driver")) &&
            !dataSource.isEmpty())
            addOdbc(text, QStringLiteral("DSN"), dataSource);
        // Every other key passes through in the QMap's alphabetical order, upper-cased unless
        // renamed. Driver values are braced but not passed through odbcValue.
        for (auto it = m.constBegin(); it != m.constEnd(); ++it) {
            if (it.key() == QLatin1String("provider") || it.key() == QLatin1String("data source")) continue;
            if (it.key() == QLatin1String("driver")) {
                QString d = it.value();
                if (!d.startsWith(QLatin1Char('{'))) d = QLatin1Char('{') + d + QLatin1Char('}');
                text += QStringLiteral("DRIVER=") + d + QLatin1Char(';');
                continue;
            }
            addOdbc(text, renamed.value(it.key(), it.key().toUpper()), it.value());
        }
        t.databaseName = text;
        return t;
    }
    if (p.startsWith(QLatin1String("microsoft.jet.oledb"))) {
        // A missing file fails here instead of being created.
        if (!QFileInfo(dataSource).isFile())
            throw connectFailure(QStringLiteral("Could not find file '%1'.").arg(dataSource));
        // A file with the SQLite header opens through the SQLite driver whatever its Jet provider
        // name says.
        if (isSQLiteFile(dataSource)) return sqliteTarget(dataSource, QStringLiteral("SQLite"), timeout);
        const QString driver = accessDriver();
        if (driver.isEmpty())
            throw connectFailure(QStringLiteral("No ODBC driver for Access files is installed (for example "
                                                "odbc-mdbtools); cannot open '%1'.")
                                     .arg(dataSource));
        Target t;
        t.driver = QStringLiteral("QODBC");
        t.providerName = QStringLiteral("Microsoft.Jet.OLEDB.4.0");
        QString text = QStringLiteral("DRIVER={") + driver + QStringLiteral("};");
        addOdbc(text, QStringLiteral("DBQ"), dataSource);
        // The Jet database password, when given, is sent as the ODBC PWD.
        addOdbc(text, QStringLiteral("PWD"), first(m, {"jet oledb:database password"}));
        t.databaseName = text;
        return t;
    }
    // Any other provider, or none at all, ends in a failure naming it.
    throw connectFailure(provider.isEmpty() ? QStringLiteral("No provider named in the connection string")
                                            : QStringLiteral("Provider cannot be found: ") + provider);
}

} // namespace sql
