#include "app/logs.h"

#include "app/globals.h"
#include "platform/program.h"
#include "platform/textfile.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kAskContinue = QStringLiteral("  是否要繼續執行作業?");

std::optional<ErrorReport>& lastReport() {
    static std::optional<ErrorReport> last;
    return last;
}

void appendRecord(const QString& label, const Failure& failure) {
    lastReport() = ErrorReport{label, failure};
    try {
        textfile::Append(gvErrFile, ErrorRecord(label, failure, program::Now()));
    } catch (...) {
        // The record is lost; the report itself must never fail.
    }
}

} // namespace

std::optional<ErrorReport> LastErrorReport() {
    return lastReport();
}

QString ErrorReportText(const QString& label, const Failure& failure) {
    const QString number = failure.number() < 0 ? QString::number(failure.number())
                                                : QLatin1Char(' ') + QString::number(failure.number());
    return QStringLiteral("處理程序: (") + label + QLatin1Char(')') + kCrLf +
           QStringLiteral("執行錯誤, 代碼: ") + number + kCrLf + QStringLiteral("訊息: ") + kCrLf +
           QStringLiteral("     ") + failure.description() + kCrLf + kCrLf;
}

QString ErrorRecord(const QString& label, const Failure& failure, const QDateTime& when) {
    return QStringLiteral("**記錄時間 - ") + when.toString(QStringLiteral("yy/MM/dd")) +
           QStringLiteral(", ") + when.toString(QStringLiteral("HH:mm:ss")) + QLatin1Char(' ') + kCrLf +
           ErrorReportText(label, failure);
}

QString TraceRecord(const QString& text, const QDateTime& when) {
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" => ") + text;
}

void WriteErr(const QString& label) {
    WriteErr(label, Failure::current());
}

void WriteErr(const QString& label, const Failure& failure) {
    dlg::Beep();
    appendRecord(label, failure);
    dlg::MsgBox(ErrorReportText(label, failure), dlg::Icon::Warning, dlg::Buttons::Ok);
    dlg::SetNormalPointer();
}

dlg::Answer WriteErrAsk(const QString& label) {
    return WriteErrAsk(label, Failure::current());
}

dlg::Answer WriteErrAsk(const QString& label, const Failure& failure) {
    dlg::Beep();
    appendRecord(label, failure);
    const dlg::Answer answer =
        dlg::MsgBox(ErrorReportText(label, failure) + kAskContinue, dlg::Icon::Warning, dlg::Buttons::YesNo);
    dlg::SetNormalPointer();
    return answer;
}

void WriteErrQuiet(const QString& label) {
    WriteErrQuiet(label, Failure::current());
}

void WriteErrQuiet(const QString& label, const Failure& failure) {
    appendRecord(label, failure);
}

void WriteLog(const QString& text, const QString& file) {
    try {
        textfile::Append(file.isEmpty() ? gvLogFile : file, TraceRecord(text, program::Now()) + kCrLf);
    } catch (...) {
        WriteErrQuiet(QStringLiteral("WriteLog"));
    }
}

void WriteTEXT(const QString& text, const QString& file) {
    try {
        textfile::Append(file, text + kCrLf);
    } catch (...) {
        WriteErr(QStringLiteral("WriteTEXT"));
    }
}
