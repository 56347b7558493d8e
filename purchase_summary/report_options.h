#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The command line of MTL630-report, read without doing anything: what each
// option gave and whether the options go together.
namespace headless {

inline const QString kUsage = QStringLiteral(
    "MTL630-report --from DATE --to DATE [--dept-from NO] [--dept-to NO] [--supp-from NO] [--supp-to NO]\n"
    "              [--ini FILE] [--connect STRING] [--user ID --group GROUP --menu-connect STRING]\n"
    "              [--grid FILE] [--csv FILE] [--pdf FILE] [--xlsx FILE]\n"
    "              [--mail-to ADDR[,ADDR...] [--mail-subject TEXT] [--mail-settings FILE]]\n"
    "MTL630-report --from DATE --to DATE [...] --detail-supp NO [--detail-item CODE | --detail-item-null]\n"
    "              [--csv FILE] [--xlsx FILE]\n"
    "--from and --to also take this-month, last-month, this-tax-period, last-tax-period\n");

struct Options {
    std::optional<QString> from, to, deptFrom, deptTo, suppFrom, suppTo;
    std::optional<QString> ini, connect, user, group, menuConnect;
    std::optional<QString> grid, csv, pdf, xlsx;
    // the lines of one row of the result instead of the summary
    std::optional<QString> detailSupp, detailItem;
    bool detailItemNull = false;
    std::optional<QString> mailTo, mailSubject, mailSettings;
    QStringList recipients; // of --mail-to
    bool help = false;
};

// Reads the options (without the program's name) into o. Returns the reason
// the command line is refused, or the empty text. Values are never repeated
// back: a connection string may hold a password.
QString parseArguments(const QStringList& args, Options& o);

} // namespace headless
