#pragma once

#include <QString>
#include <QStringList>

class Grid;
class QIODevice;

// MTL630-report: the purchase summary for scheduled runs, without a screen.
// It starts as the program does, fills the query window's fields with the
// criteria, validates them with the window's own handlers, runs the window's
// query and, for the CSV and PDF files, the printed report into the preview
// window, which is never shown. Message boxes go to standard error.
namespace headless {

enum Status {
    Done = 0,
    NoData = 1,
    Refused = 2,     // a criterion refused, or the command line itself
    NoRight = 3,     // the rights check refused the run or the print right
    DbFailure = 4,   // the error report is on standard error and in the error log
    OtherFailure = 5 // an output file could not be written
};

inline const QString kUsage = QStringLiteral(
    "MTL630-report --from DATE --to DATE [--dept-from NO] [--dept-to NO] [--supp-from NO] [--supp-to NO]\n"
    "              [--ini FILE] [--connect STRING] [--user ID --group GROUP --menu-connect STRING]\n"
    "              [--grid FILE] [--csv FILE] [--pdf FILE] [--xlsx FILE]\n");

} // namespace headless

// arguments: the options alone, without the program's name. Returns the exit
// status. Replaces the handler of EndProgram while it runs.
int RunHeadlessReport(const QStringList& arguments);
// The same, with what would go to standard output and standard error written
// (UTF-8) into out and err.
int RunHeadlessReport(const QStringList& arguments, QIODevice& out, QIODevice& err);

// Every row of the grid from the header on, cells joined by a tab, each line
// ended by CR LF: the form SaveFG2File writes a grid in.
QString GridFileText(const Grid& grid);
