#pragma once

#include "platform/core/dialogs.h"
#include "platform/core/failure.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// Error log and trace log. The error reports take the failure the calling
// catch block is dealing with; call them from inside that block. Reports made
// on another thread are made on the application's thread while the caller
// waits. WriteErr records a statement the user cancelled (FailNo::Cancelled)
// quietly: the one who cancelled it is told by the window, not by a box.

void WriteErr(const QString& label);
void WriteErr(const QString& label, const Failure& failure);
dlg::Answer WriteErrAsk(const QString& label);
dlg::Answer WriteErrAsk(const QString& label, const Failure& failure);
void WriteErrQuiet(const QString& label);
void WriteErrQuiet(const QString& label, const Failure& failure);

// What an error report told: under which label, which failure number, in
// which form. Callers that must act on failures (the headless report) learn
// them from here instead of reading the texts the reports show.
struct ErrorReported {
    enum class Form { Warn, Ask, Quiet };
    QString label;
    long number = 0;
    Form form = Form::Warn;
};

// Sees every error report made while it lives; watchers may nest, and each
// sees all reports of its lifetime.
class ErrorReportWatch {
public:
    ErrorReportWatch();
    ~ErrorReportWatch();
    ErrorReportWatch(const ErrorReportWatch&) = delete;
    ErrorReportWatch& operator=(const ErrorReportWatch&) = delete;

    const QList<ErrorReported>& reports() const { return reports_; }
    qsizetype count() const { return reports_.size(); }

private:
    friend void notifyErrorReported(const ErrorReported& report);
    QList<ErrorReported> reports_;
};

void WriteLog(const QString& text, const QString& file = {});
void WriteTEXT(const QString& text, const QString& file);

// Lines 2 to 6 of an error record: what the boxes show.
QString errorReportText(const QString& label, const Failure& failure);
// The whole six-line record as it goes into the error log.
QString errorRecord(const QString& label, const Failure& failure, const QDateTime& when);
// One line of the trace log, without its line end.
QString traceRecord(const QString& text, const QDateTime& when);

// The last error report of the run (also a quiet one), so that a caller
// without a screen can say what was recorded; none before the first.
struct ErrorReport {
    QString label;
    Failure failure;
};
std::optional<ErrorReport> lastErrorReport();
