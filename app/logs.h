#pragma once

#include "platform/dialogs.h"
#include "platform/failure.h"

#include <QDateTime>
#include <QString>

#include <optional>

// Error log and trace log. The error reports take the failure the calling
// catch block is dealing with; call them from inside that block.

void WriteErr(const QString& label);
void WriteErr(const QString& label, const Failure& failure);
dlg::Answer WriteErrAsk(const QString& label);
dlg::Answer WriteErrAsk(const QString& label, const Failure& failure);
void WriteErrQuiet(const QString& label);
void WriteErrQuiet(const QString& label, const Failure& failure);

void WriteLog(const QString& text, const QString& file = {});
void WriteTEXT(const QString& text, const QString& file);

// Lines 2 to 6 of an error record: what the boxes show.
QString ErrorReportText(const QString& label, const Failure& failure);
// The whole six-line record as it goes into the error log.
QString ErrorRecord(const QString& label, const Failure& failure, const QDateTime& when);
// One line of the trace log, without its line end.
QString TraceRecord(const QString& text, const QDateTime& when);

// The last error report of the run (also a quiet one), so that a caller
// without a screen can say what was recorded; none before the first.
struct ErrorReport {
    QString label;
    Failure failure;
};
std::optional<ErrorReport> LastErrorReport();
