#include "purchase_summary/headless_report.h"

#include "app/globals.h"
#include "app/logs.h"
#include "app/shutdown.h"
#include "app/stop_signals.h"
#include "dates/dates.h"
#include "dates/periods.h"
#include "db/rights.h"
#include "db/startup.h"
#include "platform/core/dialogs.h"
#include "platform/core/failure.h"
#include "platform/core/fsname.h"
#include "platform/core/program.h"
#include "platform/core/safefile.h"
#include "platform/core/textfile.h"
#include "platform/database/database.h"
#include "platform/document/grid_table.h"
#include "platform/document/report_engine.h"
#include "purchase_summary/detail_run.h"
#include "purchase_summary/field_checks.h"
#include "purchase_summary/purchase_query.h"
#include "purchase_summary/purchase_report.h"
#include "purchase_summary/query_run.h"
#include "purchase_summary/report_mail.h"
#include "purchase_summary/report_options.h"
#include "report/csv.h"
#include "report/report_document.h"
#include "ui/xlsx.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

#include <csignal>
#include <sys/stat.h>

using namespace headless;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

class Console {
public:
    Console(QIODevice& out, QIODevice& err) : out_(out), err_(err) {}
    void out(const QString& text) { write(out_, text); }
    void err(const QString& text) { write(err_, text); }

private:
    static void write(QIODevice& device, QString text) {
        text.replace(kCrLf, QStringLiteral("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        if (!text.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
        device.write(text.toUtf8());
    }
    QIODevice& out_;
    QIODevice& err_;
};

// Nobody is there to answer: every box goes to standard error and gets the
// answer that changes nothing (OK, No, Cancel). What a box says never decides
// the outcome: that comes from the results of the operations and from the
// error reports they made (ErrorReportWatch).
class ConsoleDialogs : public dlg::Interceptor {
public:
    explicit ConsoleDialogs(Console& console) : console_(console), previous_(dlg::currentInterceptor()) {
        dlg::setInterceptor(this);
    }
    ~ConsoleDialogs() override { dlg::setInterceptor(previous_); }
    ConsoleDialogs(const ConsoleDialogs&) = delete;
    ConsoleDialogs& operator=(const ConsoleDialogs&) = delete;

    dlg::Answer message(const dlg::Box& box) override {
        console_.err(box.text);
        switch (box.buttons) {
        case dlg::Buttons::Ok:
            return dlg::Answer::Ok;
        case dlg::Buttons::OkCancel:
            return dlg::Answer::Cancel;
        default:
            return dlg::Answer::No;
        }
    }
    std::optional<QString> input(const dlg::Box& box) override {
        console_.err(box.text);
        return std::nullopt;
    }

private:
    Console& console_;
    dlg::Interceptor* previous_;
};

// What ConnectADO recorded about the failed connection (masked), and where the
// error log is, so that a scheduled run's output says what to fix.
QString connectionFailureDetail() {
    QString detail;
    const std::optional<ErrorReport> last = lastErrorReport();
    if (last && last->label == QLatin1String("ConnectADO"))
        detail += QStringLiteral("原因: ") + sql::maskPasswords(last->failure.description()) + kCrLf;
    detail += QStringLiteral("錯誤記錄檔: ") + gvErrFile;
    return detail;
}

// A file database named relative to where the command was given is found
// there, not beside the program (start-up changes the working folder).
QString withAbsoluteDataSource(const QString& cntStr, const QString& callerFolder) {
    const QMap<QString, QString> parts = sql::parseConnectionString(cntStr);
    const QString provider = parts.value(QStringLiteral("provider"));
    const bool file = provider.contains(QLatin1String("SQLite"), Qt::CaseInsensitive) ||
                      provider.contains(QLatin1String("Jet"), Qt::CaseInsensitive);
    const QString source = parts.value(QStringLiteral("data source"));
    if (!file || source.isEmpty() || source.startsWith(QLatin1Char('/')) ||
        source.startsWith(QLatin1Char(':')))
        return cntStr;
    static const QRegularExpression re(QStringLiteral(R"((^|;)(\s*data\s+source\s*=\s*)([^;"']*))"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(cntStr);
    if (!m.hasMatch() || m.captured(3).trimmed() != source) return cntStr;
    QString out = cntStr;
    out.replace(m.capturedStart(3), m.capturedLength(3), fsname::absolute(source, callerFolder));
    return out;
}

// The file named on the command line, resolved against the caller's folder.
QString absolute(const std::optional<QString>& path, const QString& callerFolder) {
    return path ? fsname::absolute(*path, callerFolder) : QString();
}

// "已寫入" with what really happened to a device or a pipe.
QString writtenLine(const QString& path) {
    struct stat st {};
    const QByteArray name = fsname::encode(path);
    const bool device = ::stat(name.constData(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode));
    return QStringLiteral("已寫入：") + path +
           (device ? QStringLiteral(" (裝置或管道，直接寫入)") : QString());
}

class Run {
public:
    Run(const Options& o, Console& console) : o_(o), console_(console), boxes_(console) {}

    int exec() {
        // Start-up changes the working folder; files named on the command
        // line are the caller's.
        const QString caller = fsname::currentFolder();
        iniPath_ = absolute(o_.ini, caller);
        gridPath_ = absolute(o_.grid, caller);
        csvPath_ = absolute(o_.csv, caller);
        pdfPath_ = absolute(o_.pdf, caller);
        xlsxPath_ = absolute(o_.xlsx, caller);
        mailSettingsPath_ = absolute(o_.mailSettings, caller);
        if (o_.connect) connect_ = withAbsoluteDataSource(*o_.connect, caller);
        // InitGCNT ends the program when it cannot connect; the run ends
        // instead with its own status, as start-up stops at that step.
        setEndProgramHandler([](int) {});
        try {
            return steps();
        } catch (...) {
            WriteErr(QStringLiteral("sub_Main"));
            return OtherFailure;
        }
    }

    ~Run() {
        setEndProgramHandler({});
        QDir::setCurrent(workingFolder_);
    }

private:
    int steps() {
        resetGlobals();
        dlg::setTitle(program::id());
        startup::Options start;
        if (o_.ini) {
            const QFileInfo ini(iniPath_);
            if (!ini.isFile()) {
                console_.err(QStringLiteral("找不到設定檔: ") + iniPath_);
                return Refused;
            }
            start.iniFile = ini.fileName();
            start.iniFolder = ini.absolutePath();
        }
        if (o_.connect) start.connect = connect_;
        if (o_.user) start.signOn = startup::SignOn{*o_.menuConnect, *o_.group, *o_.user};
        start.stopWithoutConnection = true;
        const startup::Outcome started = startup::run(start);
        switch (started.stoppedAt) {
        case startup::Step::None:
            break;
        case startup::Step::Connection:
            console_.err(connectionFailureDetail());
            return DbFailure;
        case startup::Step::Rights:
            return NoRight;
        default: // reported under "sub_Main"
            return OtherFailure;
        }
        // the window's print button would be hidden for a user without the print right
        // (the detail's own save needs no print right, as in the window)
        if (!o_.detailSupp && (o_.csv || o_.pdf) && started.denied.contains(kRightsPrint)) {
            console_.err(QStringLiteral("沒有列印權限: --csv 與 --pdf 需要列印權限"));
            return NoRight;
        }

        if (const int status = takeMailSettings(); status != Done) return status;
        if (const int status = takeCriteria(); status != Done) return status;
        if (o_.detailSupp) return detail();

        prepareResultGrid(grid_);
        qsizetype reports = reported();
        if (!periodGiven(criteria_)) {
            queryData(criteria_, grid_); // shows why
            return Refused;
        }
        if (stopped()) return stopStatus();
        // on a thread of its own, as the window runs it, so that a signal can
        // cancel it while its statement runs
        PurchaseQueryRun query;
        query.start(criteria_);
        stop_.cancels([&query] { query.cancel(); });
        query.wait();
        stop_.cancels({});
        if (query.cancelled()) {
            console_.err(sql::Connection::kCancelled);
            return stopStatus();
        }
        if (query.failure()) {
            WriteErr(QStringLiteral("fmMTL630_QryData"), *query.failure());
            return DbFailure;
        }
        if (reported() > reports) return DbFailure;
        grid_.swapContents(query.result());
        const QString total = query.total();
        const QueryPath path = query.path();
        if (grid_.rows() <= 1) {
            console_.err(kMsgNoData);
            return NoData;
        }
        grid_.autoSize(0, grid_.cols() - 1);

        int suppliers = 0;
        for (int r = 1; r < grid_.rows(); ++r)
            if (grid_.rowData(r).toString() == kStartMark) ++suppliers;

        QStringList written;
        if (stopped()) return stopStatus();
        if (o_.grid) {
            try {
                textfile::write(gridPath_, gridFileText(grid_));
            } catch (...) {
                if (stopped()) return stoppedWriting(gridPath_);
                WriteErr(QStringLiteral("SaveFG2File"));
                return OtherFailure;
            }
            written << gridPath_;
        }
        if (stopped()) return stopStatus();
        if (o_.xlsx) {
            try {
                writeGridXlsxFile(grid_, xlsxPath_, QStringLiteral("廠商進貨總表"), kResultTextColumns);
            } catch (...) {
                if (stopped()) return stoppedWriting(xlsxPath_);
                WriteErr(QStringLiteral("SaveFG2Xlsx"));
                return OtherFailure;
            }
            written << xlsxPath_;
        }
        if (o_.csv || o_.pdf) {
            PrintDocument report;
            reports = reported();
            // only what the files need: a year's report holds the same texts
            // in its pages and in its line store, and either alone is large
            const ReportParts parts = !o_.pdf   ? ReportParts::Lines
                                      : !o_.csv ? ReportParts::Pages
                                                : ReportParts::PagesAndLines;
            try {
                buildPurchaseReport(report, grid_, fields_, total, parts);
            } catch (...) {
                WriteErr(QStringLiteral("fmMTL624_cmdPrint_Click"));
                return DbFailure;
            }
            if (reported() > reports) return DbFailure;
            // The document holds all the files need from here on.
            GridTable().swapContents(grid_);
            if (stopped()) return stopStatus();
            if (o_.csv) {
                try {
                    const QString missing = report.writeLineStoreFile(csvPath_);
                    if (!missing.isEmpty())
                        console_.err(QStringLiteral("下列字元無法以 Big5 碼存檔，檔案中以 ? 代替：") +
                                     missing);
                } catch (...) {
                    if (stopped()) return stoppedWriting(csvPath_);
                    WriteErr(QStringLiteral("SaveCSV"));
                    return OtherFailure;
                }
                written << csvPath_;
            }
            if (stopped()) return stopStatus();
            if (o_.pdf) {
                // the line store is written: the PDF writer has its room
                report.fgList->setRows(0);
                try {
                    engine::writePdf(report.vsp->pages(), pdfPath_);
                } catch (...) {
                    if (stopped()) return stoppedWriting(pdfPath_);
                    WriteErr(QStringLiteral("SavePDF"));
                    return OtherFailure;
                }
                written << pdfPath_;
            }
        }

        if (o_.mailTo) {
            if (stopped()) return stopStatus();
            if (const int status = sendMail(written, suppliers, total); status != Done) return status;
        }
        console_.out(QStringLiteral("列印期間：") + criteria_.dateB + QStringLiteral(" 至 ") +
                     criteria_.dateE);
        console_.out(QStringLiteral("廠商數：") + QString::number(suppliers));
        for (const QString& path : written)
            console_.out(writtenLine(path));
        // only when the months came from the summary: a plain run prints what it always has
        if (path.usedSummary()) console_.out(queryPathText(path));
        if (o_.mailTo) console_.out(QStringLiteral("已寄給：") + o_.recipients.join(QStringLiteral(", ")));
        console_.out(QStringLiteral("進貨總金額：") + total);
        return Done;
    }

    // The lines of the row --detail-supp and --detail-item name, as 進貨明細
    // lists them, saved as its 存檔 saves them; the codes as given.
    int detail() {
        prepareResultGrid(grid_);
        if (!periodGiven(criteria_)) {
            queryData(criteria_, grid_); // shows why
            return Refused;
        }
        DetailRow row;
        row.suppNo = *o_.detailSupp;
        if (o_.detailItemNull) {
            row.stkNo = QString();
            row.stkNull = true;
        } else {
            row.stkNo = o_.detailItem;
        }
        if (stopped()) return stopStatus();
        // on a thread of its own, as the window reads it, so that a signal
        // can cancel it while its statement runs
        PurchaseDetailRun lines;
        lines.start(criteria_, row);
        stop_.cancels([&lines] { lines.cancel(); });
        lines.wait();
        stop_.cancels({});
        if (lines.cancelled()) {
            console_.err(sql::Connection::kCancelled);
            return stopStatus();
        }
        if (lines.failure()) {
            WriteErr(QStringLiteral("fmMTL630_showDetail"), *lines.failure());
            return DbFailure;
        }
        grid_.swapContents(lines.result());
        grid_.autoSize(0, grid_.cols() - 1);
        const QString sum = lines.sum();
        if (grid_.rows() <= 1) {
            console_.err(kMsgNoData);
            return NoData;
        }
        QStringList written;
        if (stopped()) return stopStatus();
        if (o_.csv) {
            try {
                const QString missing = writeDetailCsvFile(grid_, csvPath_);
                if (!missing.isEmpty())
                    console_.err(QStringLiteral("下列字元無法以 Big5 碼存檔，檔案中以 ? 代替：") + missing);
            } catch (...) {
                WriteErr(QStringLiteral("fmMTL630_cmdDetailSave_Click"));
                return OtherFailure;
            }
            written << csvPath_;
        }
        if (stopped()) return stopStatus();
        if (o_.xlsx) {
            try {
                writeDetailXlsxFile(grid_, xlsxPath_);
            } catch (...) {
                WriteErr(QStringLiteral("fmMTL630_cmdDetailSave_Click"));
                return OtherFailure;
            }
            written << xlsxPath_;
        }
        console_.out(QStringLiteral("列印期間：") + criteria_.dateB + QStringLiteral(" 至 ") +
                     criteria_.dateE);
        console_.out(QStringLiteral("明細筆數：") + QString::number(grid_.rows() - 1));
        for (const QString& path : written)
            console_.out(writtenLine(path));
        console_.out(QStringLiteral("明細合計：") + sum);
        return Done;
    }

    // The mail server is known before the query runs: settings that cannot
    // serve refuse the run before it does any work.
    int takeMailSettings() {
        if (!o_.mailTo) return Done;
        if (o_.mailSettings && !QFileInfo(mailSettingsPath_).isFile()) {
            console_.err(QStringLiteral("找不到郵件設定檔: ") + mailSettingsPath_);
            return Refused;
        }
        const QString file = o_.mailSettings ? mailSettingsPath_ : gvIniFile;
        if (const QString problem = readReportMailSettings(file, mail_); !problem.isEmpty()) {
            console_.err(problem);
            return Refused;
        }
        return Done;
    }

    // The files written, sent in one message. A failure leaves them where
    // they are; the reason is in the error log and on standard error.
    int sendMail(const QStringList& written, int suppliers, const QString& total) {
        const ReportMailFacts facts{fields_, total, suppliers, written};
        QStringList skipped;
        int status = Done;
        try {
            SendReportMail(
                mail_, o_.recipients, o_.mailSubject.value_or(QString()), facts, [this] { return stopped(); },
                &skipped);
        } catch (...) {
            if (stopped()) return stopStatus();
            WriteErr(QStringLiteral("SendReportMail"));
            for (const QString& path : written)
                console_.err(QStringLiteral("檔案已保留：") + path);
            status = MailFailure;
        }
        for (const QString& path : skipped)
            console_.err(QStringLiteral("未附加 (不是一般檔案)：") + path);
        return status;
    }

    // --from and --to also take a named period: the first day of it for
    // --from, the last for --to, in the site's date style.
    static std::optional<QString> withNamedPeriod(const std::optional<QString>& value, bool first) {
        if (!value) return value;
        const std::optional<DatePeriod> period = namedPeriod(*value, program::Now().date());
        if (!period) return value;
        return DBDateDisp(QVariant(first ? period->first : period->last));
    }

    // The criteria in the window's field order, each through the rule of its
    // field, under the label the window reports that field's failures with.
    int takeCriteria() {
        const std::optional<QString> from = withNamedPeriod(o_.from, true);
        const std::optional<QString> to = withNamedPeriod(o_.to, false);
        const struct {
            const char* option;
            const std::optional<QString>& value;
            std::function<FieldCheck(const QString&)> check;
            const char* label;
            QString* text;
            QString* name;
        } criteria[] = {
            {"--from", from, checkDate, "txtDateB_Validate", &criteria_.dateB, nullptr},
            {"--to", to, checkDate, "txtDateE_Validate", &criteria_.dateE, nullptr},
            {"--dept-from", o_.deptFrom, checkStore, "txtGlCom1_Validate", &criteria_.glcom1,
             &fields_.glcomName1},
            {"--dept-to", o_.deptTo, checkStore, "txtGlCom2_Validate", &criteria_.glcom2,
             &fields_.glcomName2},
            {"--supp-from", o_.suppFrom, checkSupplier, "txtSuppNo1_Validate", &criteria_.suppNo1, nullptr},
            {"--supp-to", o_.suppTo, checkSupplier, "txtSuppNo2_Validate", &criteria_.suppNo2, nullptr},
        };
        for (const auto& c : criteria) {
            const qsizetype reports = reported();
            FieldCheck check;
            try {
                check = c.check(c.value.value_or(QString()));
            } catch (...) {
                WriteErr(QLatin1String(c.label));
                return DbFailure;
            }
            // a lookup that failed reported it and gave an empty name
            if (reported() > reports) return DbFailure;
            if (!check.accepted) {
                console_.err(QLatin1String(c.option) + QStringLiteral(": ") + check.message);
                return Refused;
            }
            *c.text = check.text;
            if (c.name && check.name) *c.name = *check.name;
        }
        fields_.dateB = criteria_.dateB;
        fields_.dateE = criteria_.dateE;
        fields_.glcom1 = criteria_.glcom1;
        fields_.glcom2 = criteria_.glcom2;
        fields_.suppNo1 = criteria_.suppNo1;
        fields_.suppNo2 = criteria_.suppNo2;
        return Done;
    }

    bool stopped() const { return stop_.signal() != 0; }
    // A file the signal stopped while it was written failed for no fault of
    // its own: nothing goes to the error log, and the earlier file stays.
    int stoppedWriting(const QString& path) {
        console_.err(QStringLiteral("未寫入 ") + path +
                     QStringLiteral(": 程式已收到停止信號，保留原來的檔案"));
        return stopStatus();
    }
    // 128 + the signal, as a shell reports a program a signal ended; a query
    // cancelled without a signal (nothing else cancels it here) counts as SIGINT.
    int stopStatus() const { return kStoppedBySignal + (stopped() ? stop_.signal() : SIGINT); }

    // The failures reported to the user so far; a quiet report (a parameter
    // that cannot be read, a catalogue text missing) changes no outcome.
    qsizetype reported() const {
        return std::count_if(watch_.reports().cbegin(), watch_.reports().cend(),
                             [](const ErrorReported& r) { return r.form != ErrorReported::Form::Quiet; });
    }

    const Options& o_;
    Console& console_;
    ConsoleDialogs boxes_;
    StopOnSignals stop_;
    QString workingFolder_ = QDir::currentPath();
    QString iniPath_, gridPath_, csvPath_, pdfPath_, xlsxPath_, mailSettingsPath_, connect_;
    ReportMailSettings mail_;
    ErrorReportWatch watch_;
    PurchaseCriteria criteria_;
    ReportFields fields_;
    GridTable grid_;
};

} // namespace

QString gridFileText(const GridTable& grid) {
    QStringList lines;
    lines.reserve(grid.rows());
    for (int r = 0; r < grid.rows(); ++r) {
        QStringList cells;
        cells.reserve(grid.cols());
        for (int c = 0; c < grid.cols(); ++c)
            cells << grid.textMatrix(r, c);
        lines << cells.join(QLatin1Char('\t'));
    }
    return textfile::joinCrLf(lines);
}

int runHeadlessReport(const QStringList& arguments, QIODevice& out, QIODevice& err) {
    Console console(out, err);
    Options o;
    if (const QString wrong = parseArguments(arguments, o); !wrong.isEmpty()) {
        console.err(wrong);
        console.err(kUsage);
        return Refused;
    }
    if (o.help) {
        console.out(kUsage);
        return Done;
    }
    Run run(o, console);
    return run.exec();
}

int runHeadlessReport(const QStringList& arguments) {
    QFile out, err;
    out.open(stdout, QIODevice::WriteOnly);
    err.open(stderr, QIODevice::WriteOnly);
    const int status = runHeadlessReport(arguments, out, err);
    out.flush();
    err.flush();
    return status;
}
