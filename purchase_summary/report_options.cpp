/*
 * Reads the command-line words into Options in one pass and then checks that the options given go
 * together. Each valued option is found in a table of member pointers, so all of them share one
 * path for taking a value and catching a repeat. The result is the first reason for refusal, or
 * the empty text. When --mail-to is given, splitting its recipients is the last check, and its
 * outcome becomes the result.
 */
#include "purchase_summary/report_options.h"

#include "purchase_summary/report_mail.h"

namespace headless {

namespace {

// Pairs an option's spelling with the Options member its value goes to, so one loop can fill any
// of them.
struct OptionName {
    const char* name;
    std::optional<QString> Options::*value;
};

// Only options that take a value are listed; --help, -h and --detail-item-null are flags matched
// before this table is searched.
const OptionName kOptions[] = {
    {"--from", &Options::from},
    {"--to", &Options::to},
    {"--dept-from", &Options::deptFrom},
    {"--dept-to", &Options::deptTo},
    {"--supp-from", &Options::suppFrom},
    {"--supp-to", &Options::suppTo},
    {"--ini", &Options::ini},
    {"--connect", &Options::connect},
    {"--user", &Options::user},
    {"--group", &Options::group},
    {"--menu-connect", &Options::menuConnect},
    {"--grid", &Options::grid},
    {"--csv", &Options::csv},
    {"--pdf", &Options::pdf},
    {"--xlsx", &Options::xlsx},
    {"--detail-supp", &Options::detailSupp},
    {"--detail-item", &Options::detailItem},
    {"--mail-to", &Options::mailTo},
    {"--mail-subject", &Options::mailSubject},
    {"--mail-settings", &Options::mailSettings},
};

} // namespace

QString parseArguments(const QStringList& args, Options& o) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        QString name = args[i];
        if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
            o.help = true;
            continue;
        }
        if (name == QLatin1String("--detail-item-null")) {
            if (o.detailItemNull) return QStringLiteral("參數重複: ") + name;
            o.detailItemNull = true;
            continue;
        }
        std::optional<QString> value;
        // A word such as "--from=2000/12/01" splits into the name "--from" and the value
        // "2000/12/01", and "--to=" gives an empty value. eq > 2 needs at least one character
        // between the dashes and the '=', so "--=x" is left whole and refused as unknown.
        const qsizetype eq = name.indexOf(QLatin1Char('='));
        if (name.startsWith(QLatin1String("--")) && eq > 2) {
            value = name.mid(eq + 1);
            name = name.left(eq);
        }
        const OptionName* option = nullptr;
        for (const OptionName& candidate : kOptions)
            if (name == QLatin1String(candidate.name)) option = &candidate;
        // A word without a leading dash that names no option is a stray word, and it is not echoed
        // back in the reason.
        if (!option)
            return name.startsWith(QLatin1Char('-')) ? QStringLiteral("不明的參數: ") + name
                                                     : QStringLiteral("多餘的參數");
        if (!value) {
            // The next word is taken as the value whatever it looks like, so "--from --to" gives
            // --from the value "--to".
            if (i + 1 >= args.size()) return QStringLiteral("參數缺少值: ") + name;
            value = args[++i];
        }
        std::optional<QString>& slot = o.*(option->value);
        // A repeat is refused whether either occurrence used '=' or a separate word.
        if (slot) return QStringLiteral("參數重複: ") + name;
        slot = *value;
    }
    // Sign-on needs all three of its options or none of them, so a count of one or two is refused.
    const int signOn = int(bool(o.user)) + int(bool(o.group)) + int(bool(o.menuConnect));
    if (signOn != 0 && signOn != 3) return QStringLiteral("--user、--group 與 --menu-connect 須一起給");
    if ((o.detailItem || o.detailItemNull) && !o.detailSupp)
        return QStringLiteral("--detail-item 與 --detail-item-null 須與 --detail-supp 一起給");
    if (o.detailItem && o.detailItemNull)
        return QStringLiteral("--detail-item 與 --detail-item-null 只能給一個");
    if (o.detailSupp && (o.grid || o.pdf)) return QStringLiteral("--detail-supp 只寫 --csv 與 --xlsx");
    if (o.detailSupp && o.mailTo) return QStringLiteral("--mail-to 不能與 --detail-supp 一起給");
    for (const auto* file : {&o.ini, &o.grid, &o.csv, &o.pdf, &o.xlsx})
        if (*file && file->value().trimmed().isEmpty()) return QStringLiteral("檔名不可空白");
    if ((o.mailSubject || o.mailSettings) && !o.mailTo)
        return QStringLiteral("--mail-subject 與 --mail-settings 須與 --mail-to 一起給");
    if (o.mailSettings && o.mailSettings->trimmed().isEmpty()) return QStringLiteral("檔名不可空白");
    // Because this return comes last, a bad recipient is reported only when every other check has
    // passed.
    if (o.mailTo) return splitMailRecipients(*o.mailTo, o.recipients);
    return {};
}

} // namespace headless
