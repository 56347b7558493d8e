/*
 * Returns user-facing texts by key from a message database file. InitMsgDB opens the file and
 * prepares one parameterised lookup, kept in gMsgCnn, gMsgCmd and gMsgRs. LocalMsg and KVMSG both
 * call lookup. lookup uses the texts built into the program when no command was prepared, and both
 * functions fall back to them whenever the lookup throws. Placeholders %%1 to %%3 are then filled
 * in order. parseCatalogueSource reads the key<TAB>text format that the built-in texts are kept
 * in.
 */
#include "db/catalogue.h"

#include "app/globals.h"
#include "app/logs.h"
#include "app/settings.h"
#include "platform/core/dialogs.h"
#include "platform/core/program.h"
#include "platform/database/database.h"
#include "util/files.h"

#include <QHash>

namespace {

const QString kLookup = QStringLiteral("Select * From Msg Where MsgID = ?");

// The texts the catalogue ships with, for a run whose catalogue could not be
// opened (that was said once, at start-up) or cannot answer (a table missing,
// a file cut short: the failure is recorded and the user still reads the text).
const QHash<QString, QString>& builtInTexts() {
    // Built once, on first use. QHash::insert replaces an earlier entry, so when a key appears
    // twice the later line wins.
    static const QHash<QString, QString> texts = [] {
        QHash<QString, QString> out;
        for (const CatalogueEntry& e : parseCatalogueSource(builtInCatalogueSource()))
            out.insert(e.id, e.text);
        return out;
    }();
    return texts;
}

// A missing value is a null text; an empty text passed on purpose counts as passed.
QString filled(QString text, const QString& v1, const QString& v2, const QString& v3) {
    // The values fill in order only. A later value is used only if every earlier one is non-null.
    // For example, filled("%%1 of %%2", "3", null, null) gives "3 of %%2".
    if (!v1.isNull()) {
        text.replace(QStringLiteral("%%1"), v1);
        if (!v2.isNull()) {
            text.replace(QStringLiteral("%%2"), v2);
            if (!v3.isNull()) text.replace(QStringLiteral("%%3"), v3);
        }
    }
    return text;
}

QString builtIn(const QString& key, const QString& v1, const QString& v2, const QString& v3) {
    const auto it = builtInTexts().constFind(key);
    // A key absent from the built-in texts comes back as the key itself.
    return it == builtInTexts().constEnd() ? key : filled(it.value(), v1, v2, v3);
}

QString lookup(const QString& key, const QString& v1, const QString& v2, const QString& v3) {
    // No prepared command means InitMsgDB was not called or did not succeed.
    if (!gMsgCmd) return builtIn(key, v1, v2, v3);
    if (gMsgRs) gMsgRs->close(); // lets the prepared statement be reused
    gMsgCmd->setParameterValue(0, key);
    gMsgRs = gMsgCmd->execute();
    // A key the database does not hold comes back unchanged. The built-in texts are not consulted
    // here; they are used only when the lookup throws.
    if (gMsgRs->eof()) return key;
    return filled(gMsgRs->text(QStringLiteral("MsgText")), v1, v2, v3);
}

// A backslash takes the next character as an escape. "\n" becomes CR LF, "\t" becomes a tab, and
// any other character stands for itself, so "\\" gives one backslash. A backslash at the very end
// is kept as it is.
QString unescape(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('\\') && i + 1 < s.size()) {
            const QChar n = s[++i];
            if (n == QLatin1Char('n'))
                out += QStringLiteral("\r\n");
            else if (n == QLatin1Char('t'))
                out += QLatin1Char('\t');
            else
                out += n;
        } else {
            out += s[i];
        }
    }
    return out;
}

} // namespace

QString msgDBFileName() {
    const QString name = ReadIni(gvIniFile, QStringLiteral("PARAM"), QStringLiteral("KVMSG"));
    return name.isEmpty() ? QStringLiteral("KVMSG.MDB") : name;
}

bool InitMsgDB() {
    try {
        const QString path = program::folder() + QLatin1Char('/') + msgDBFileName();
        // A missing file is reported in a message box and does not throw. Lookups then go on using
        // the built-in texts.
        if (!IsFile(path)) {
            gvPrompt = QStringLiteral("Error Open MSGDB") + QLatin1Char(':') + path;
            dlg::MsgBox(gvPrompt, dlg::Icon::Information);
            return false;
        }
        auto cn = std::make_shared<sql::Connection>();
        cn->open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;data source=") + path + QLatin1Char(';'));
        auto cmd = std::make_shared<sql::Command>();
        cmd->setActiveConnection(cn);
        cmd->setCommandText(kLookup);
        cmd->setCommandTimeout(5);
        // The single parameter of kLookup, bound by position 0 in lookup.
        cmd->appendParameter(sql::Command::createParameter(QStringLiteral("MsgID"), sql::type::VarChar,
                                                           sql::Direction::Input, 30));
        // The globals are set only after every step above has succeeded. A failure partway leaves
        // gMsgCmd as it was, so lookup keeps its earlier behaviour.
        gMsgCnn = cn;
        gMsgCmd = cmd;
        gMsgRs = std::make_shared<sql::Recordset>();
        return true;
    } catch (...) {
        WriteErr(QStringLiteral("InitMsgDB"));
        return false;
    }
}

// LocalMsg and KVMSG differ only in the name a failure is recorded under. A failure is logged
// quietly, and the built-in text is returned instead.
QString LocalMsg(const QString& key, const QString& value1, const QString& value2, const QString& value3) {
    try {
        return lookup(key, value1, value2, value3);
    } catch (...) {
        WriteErrQuiet(QStringLiteral("LocalMsg"));
        return builtIn(key, value1, value2, value3);
    }
}

QString KVMSG(const QString& key, const QString& value1, const QString& value2, const QString& value3) {
    try {
        return lookup(key, value1, value2, value3);
    } catch (...) {
        WriteErrQuiet(QStringLiteral("KVMSG"));
        return builtIn(key, value1, value2, value3);
    }
}

// A trailing CR is dropped, and blank or "#" lines are skipped. A line with no tab, or with the
// tab first (an empty key), is skipped too. Otherwise the key is trimmed and the text unescaped
// but not trimmed. For example, "E01\tSaved\n" becomes {"E01", "Saved" + CR LF}.
QList<CatalogueEntry> parseCatalogueSource(const QString& source) {
    QList<CatalogueEntry> out;
    for (QString line : source.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        if (line.trimmed().isEmpty() || line.trimmed().startsWith(QLatin1Char('#'))) continue;
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        if (tab <= 0) continue;
        out.append({line.left(tab).trimmed(), unescape(line.mid(tab + 1))});
    }
    return out;
}
