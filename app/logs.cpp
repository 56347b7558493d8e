#include "app/logs.h"

#include "app/globals.h"
#include "platform/core/app_thread.h"
#include "platform/core/program.h"
#include "platform/core/textfile.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kAskContinue = QStringLiteral("  是否要繼續執行作業?");

QList<ErrorReportWatch*>& watches() {
    static QList<ErrorReportWatch*> list;
    return list;
}

std::optional<ErrorReport>& lastReport() {
    static std::optional<ErrorReport> last;
    return last;
}

void appendRecord(const QString& label, const Failure& failure) {
    lastReport() = ErrorReport{label, failure};
    try {
        textfile::append(gvErrFile, errorRecord(label, failure, program::Now()));
    } catch (...) {
        // The record is lost; the report itself must never fail.
    }
}

} // namespace

ErrorReportWatch::ErrorReportWatch() {
    watches().append(this);
}

ErrorReportWatch::~ErrorReportWatch() {
    watches().removeOne(this);
}

// Told before anything is shown, so that a watcher knows of a report even
// when the box cannot be shown.
void notifyErrorReported(const ErrorReported& report) {
    for (ErrorReportWatch* watch : watches())
        watch->reports_.append(report);
}

std::optional<ErrorReport> lastErrorReport() {
    return lastReport();
}

QString errorReportText(const QString& label, const Failure& failure) {
    const QString number = failure.number() < 0 ? QString::number(failure.number())
                                                : QLatin1Char(' ') + QString::number(failure.number());
    return QStringLiteral("處理程序: (") + label + QLatin1Char(')') + kCrLf +
           QStringLiteral("執行錯誤, 代碼: ") + number + kCrLf + QStringLiteral("訊息: ") + kCrLf +
           QStringLiteral("     ") + failure.description() + kCrLf + kCrLf;
}

QString errorRecord(const QString& label, const Failure& failure, const QDateTime& when) {
    return QStringLiteral("**記錄時間 - ") + when.toString(QStringLiteral("yy/MM/dd")) +
           QStringLiteral(", ") + when.toString(QStringLiteral("HH:mm:ss")) + QLatin1Char(' ') + kCrLf +
           errorReportText(label, failure);
}

QString traceRecord(const QString& text, const QDateTime& when) {
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" => ") + text;
}

void WriteErr(const QString& label) {
    WriteErr(label, Failure::current());
}

// A report made on a worker thread (a query running on a thread of its own)
// is made by the application's thread, where the program watches reports and
// shows its boxes; the worker waits for it.
void WriteErr(const QString& label, const Failure& failure) {
    onAppThread([&] {
        // a statement the user stopped: the window that ran it says so, and
        // nothing went wrong that a box could explain
        if (failure.number() == FailNo::Cancelled) {
            WriteErrQuiet(label, failure);
            return;
        }
        notifyErrorReported({label, failure.number(), ErrorReported::Form::Warn});
        dlg::Beep();
        appendRecord(label, failure);
        dlg::MsgBox(errorReportText(label, failure), dlg::Icon::Warning, dlg::Buttons::Ok);
        dlg::setNormalPointer();
    });
}

dlg::Answer WriteErrAsk(const QString& label) {
    return WriteErrAsk(label, Failure::current());
}

dlg::Answer WriteErrAsk(const QString& label, const Failure& failure) {
    return onAppThread([&] {
        notifyErrorReported({label, failure.number(), ErrorReported::Form::Ask});
        dlg::Beep();
        appendRecord(label, failure);
        const dlg::Answer answer = dlg::MsgBox(errorReportText(label, failure) + kAskContinue,
                                               dlg::Icon::Warning, dlg::Buttons::YesNo);
        dlg::setNormalPointer();
        return answer;
    });
}

void WriteErrQuiet(const QString& label) {
    WriteErrQuiet(label, Failure::current());
}

void WriteErrQuiet(const QString& label, const Failure& failure) {
    onAppThread([&] {
        notifyErrorReported({label, failure.number(), ErrorReported::Form::Quiet});
        appendRecord(label, failure);
    });
}

void WriteLog(const QString& text, const QString& file) {
    try {
        textfile::append(file.isEmpty() ? gvLogFile : file, traceRecord(text, program::Now()) + kCrLf);
    } catch (...) {
        WriteErrQuiet(QStringLiteral("WriteLog"));
    }
}

void WriteTEXT(const QString& text, const QString& file) {
    try {
        textfile::append(file, text + kCrLf);
    } catch (...) {
        WriteErr(QStringLiteral("WriteTEXT"));
    }
}
