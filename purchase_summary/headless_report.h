#pragma once

#include "purchase_summary/report_options.h"

#include <QString>
#include <QStringList>

class GridTable;
class QIODevice;

// MTL630-report: the purchase summary for scheduled runs, without a screen.
// It starts as the program does, passes each criterion through the rule of
// the query window's field (field_checks.h), runs the window's query and, for
// the CSV and PDF files, the printed report into a document of the preview
// window's kind, without the window. Message boxes go to standard error; the exit status comes from
// the operations' results and the error reports they made, never from texts.
namespace headless {

enum Status {
    Done = 0,
    NoData = 1,
    Refused = 2,      // a criterion refused, or the command line itself
    NoRight = 3,      // the rights check refused the run or the print right
    DbFailure = 4,    // the error report is on standard error and in the error log
    OtherFailure = 5, // an output file could not be written
    MailFailure = 6   // --mail-to: the message could not be sent; the files written stay
};
// Stopped by SIGINT or SIGTERM: 128 + the signal's number (130, 143), as a
// shell reports a program a signal ended. The running query is cancelled and
// no output file is begun after the signal; one already written stays whole.
inline constexpr int kStoppedBySignal = 128;

} // namespace headless

// arguments: the options alone, without the program's name. Returns the exit
// status. Replaces the handler of endProgram while it runs.
int runHeadlessReport(const QStringList& arguments);
// The same, with what would go to standard output and standard error written
// (UTF-8) into out and err.
int runHeadlessReport(const QStringList& arguments, QIODevice& out, QIODevice& err);

// Every row of the grid from the header on, cells joined by a tab, each line
// ended by CR LF: the form SaveFG2File writes a grid in.
QString gridFileText(const GridTable& grid);
