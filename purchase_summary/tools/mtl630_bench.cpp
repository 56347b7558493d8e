// mtl630-bench: measures the purchase summary against what the database and
// the PDF writer need at the least. Run through scripts/bench, which starts it
// once per run and takes the medians.
//
//   mtl630-bench --connect STRING --from DATE --to DATE [--pg-connect STRING] [--plan]
//                [--indexed-connect STRING] [--pg-indexed-connect STRING]
//       One run: (a) QryData and (b) its floor, (c) the report and (d) its
//       floor, each timed once; --plan also prints the plans of the statements.
//       The --indexed- databases hold the same data with the covering index
//       of Sin: (e) QryData there against (b) without it.
//   mtl630-bench --only query|floor --connect STRING --from DATE --to DATE
//       (a) alone or (b) alone, once, for a profiler such as perf stat to
//       count the work of one side.
//   mtl630-bench --only preview --connect STRING --from DATE --to DATE
//       The report opened in the preview window as the query window opens
//       it, three times: how long until its first page is on the screen and
//       until it is laid out in full; the medians on the last line.
//   mtl630-bench --scale [--connect SMALL --large-connect LARGE] --from DATE --to DATE [--runs N]
//                [--pg-connect SMALL --pg-large-connect LARGE --pg-large-name 10M]
//       QryData on two databases in turn, N times each, and the ratio of the
//       medians: SQLite's pair, PostgreSQL's pair, or both.
#include "app/globals.h"
#include "db/connect.h"
#include "platform/database/database.h"
#include "platform/widgets/grid.h"
#include "purchase_summary/purchase_query.h"
#include "purchase_summary/purchase_report.h"
#include "report/report_document.h"
#include "report/windows/frmPrint.h"

#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

namespace {

QString option(const QStringList& args, const QString& name, const QString& fallback = {}) {
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args[at + 1] : fallback;
}

double elapsedMs(const std::function<void()>& work) {
    QElapsedTimer t;
    t.start();
    work();
    return t.nsecsElapsed() / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A connection of its own for each measurement, so that neither finds the
// other's pages or statements in the driver's cache.
void connect(const QString& connect) {
    auto c = std::make_shared<sql::Connection>();
    c->open(connect);
    gCnn = c;
    SetDBType(c);
}

// The plan the database chooses for a statement, one line per step.
void printPlan(const QString& label, const QString& statement) {
    const bool sqlite = gCnn->provider().startsWith(QLatin1String("SQLite"));
    auto rs = gCnn->execute((sqlite ? QStringLiteral("EXPLAIN QUERY PLAN ") : QStringLiteral("EXPLAIN ")) +
                            statement);
    std::printf("plan, %s:\n", qUtf8Printable(label));
    for (; !rs->eof(); rs->moveNext())
        std::printf("    %s\n", qUtf8Printable(rs->text(sqlite ? rs->fieldCount() - 1 : 0)));
}

// The least a database can do for the summary: one aggregate statement per
// supplier and item under the same condition, joined to the names, read to the end.
QString floorStatement(const QString& w);

long floorQuery(const QString& w) {
    auto rs = gCnn->execute(floorStatement(w));
    long n = 0;
    for (; !rs->eof(); rs->moveNext()) {
        for (int i = 0; i < rs->fieldCount(); ++i)
            n += rs->text(i).size();
    }
    return n;
}

QString floorStatement(const QString& w) {
    return QStringLiteral(
               "Select a.SuppNo, a.STKNo, a.Q, a.A, p.SuppName, k.STKNo_S, k.STKName, k.STKDscp, k.Unit "
               "From (Select SuppNo, STKNo, Sum(InQty) as Q, Sum(InAmt) as A From Sin ") +
           w +
           QStringLiteral(" Group by SuppNo, STKNo) a Left Join Supp p On p.SuppNo = a.SuppNo "
                          "Left Join STK k On k.STKNo = a.STKNo Order by a.SuppNo, a.STKNo");
}

struct QueryFigures {
    double query = 0, floor = 0;
    int rows = 0;
    QString total;
    QString statement; // the last one QryData ran
};

QueryFigures measureQuery(const QString& connectText, const PurchaseCriteria& criteria, Grid& grid) {
    QueryFigures f;
    connect(connectText);
    prepareResultGrid(grid.table());
    f.query = elapsedMs([&] { f.total = QryData(criteria, grid.table()); });
    f.statement = gvSQL;
    f.rows = grid.rows();
    const QString w = purchaseCondition(criteria);
    connect(connectText);
    f.floor = elapsedMs([&] { floorQuery(w); });
    return f;
}

struct ReportFigures {
    double build = 0, floor = 0;
    int pages = 0;
};

// The least a PDF of the report takes: the same texts drawn at the same places
// in the same fonts, with no layout, rules or shading.
void drawTextsOnly(const std::vector<engine::Page>& pages, const QString& path) {
    QPdfWriter pdf(path);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setResolution(1440);
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&pdf);
    for (size_t i = 0; i < pages.size(); ++i) {
        if (i > 0) pdf.newPage();
        for (const auto& run : pages[i].texts) {
            p.setFont(engine::fontFor(run.font));
            p.drawText(QPointF(run.x, run.baseline), run.text);
        }
        for (const auto& cell : pages[i].cells) {
            p.setFont(engine::fontFor(cell.font));
            double y = cell.rect.top();
            for (const QString& line : cell.lines) {
                y += p.fontMetrics().height();
                p.drawText(QPointF(cell.rect.left(), y), line);
            }
        }
    }
}

ReportFigures measureReport(const Grid& grid, const PurchaseCriteria& c, const QString& total,
                            const QString& dir) {
    // the document alone: no window to show while it is laid out
    PrintDocument document;
    const ReportFields fields{c.dateB, c.dateE, c.glcom1, {}, c.glcom2, {}, c.suppNo1, c.suppNo2};
    // (d) runs after (c) and would find the report's fonts loaded by it: load
    // them for both first, as any report after the first in a session finds them.
    for (const engine::FontSpec& spec : {engine::FontSpec{QStringLiteral("標楷體"), 10, false},
                                         engine::FontSpec{QStringLiteral("標楷體"), 8, true}})
        QFontMetricsF(engine::fontFor(spec)).horizontalAdvance(QStringLiteral("廠商 1"));
    ReportFigures f;
    f.build = elapsedMs([&] {
        buildPurchaseReport(document, grid.table(), fields, total);
        engine::writePdf(document.vsp->pages(), dir + QStringLiteral("/report.pdf"));
    });
    f.pages = document.vsp->pageCount();
    f.floor = elapsedMs([&] { drawTextsOnly(document.vsp->pages(), dir + QStringLiteral("/floor.pdf")); });
    return f;
}

// How long the query takes to stop once it is cancelled 200 ms in, from
// another thread as the window's 取消 does; -1 when it ended before that.
double measureCancel(const QString& connectText, const PurchaseCriteria& criteria) {
    connect(connectText);
    std::shared_ptr<sql::Connection> cn = gCnn;
    GridTable grid;
    prepareResultGrid(grid);
    std::atomic<bool> running{true};
    std::atomic<qint64> cancelledAt{0};
    QElapsedTimer clock;
    clock.start();
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (!running) return;
        cancelledAt = clock.nsecsElapsed();
        cn->cancel();
    });
    QryData(criteria, grid);
    running = false;
    const qint64 stopped = clock.nsecsElapsed();
    canceller.join();
    cn->resetCancel();
    if (cancelledAt == 0) return -1;
    return double(stopped - cancelledAt) / 1e6;
}

// Whether a widget has painted since it was watched.
class PaintSeen : public QObject {
public:
    explicit PaintSeen(QWidget* w) : widget_(w) { w->installEventFilter(this); }
    ~PaintSeen() override { widget_->removeEventFilter(this); }
    bool seen = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) seen = true;
        return false;
    }

private:
    QWidget* widget_;
};

// The report opened in the preview window as the query window opens it: the
// time until the first page has been painted (the window shows a long
// document while it is laid out) and until the document is whole.
int measurePreview(const QString& connectText, const PurchaseCriteria& c) {
    connect(connectText);
    Grid grid;
    prepareResultGrid(grid.table());
    const QString total = QryData(c, grid.table());
    if (grid.rows() <= 1) {
        std::fprintf(stderr, "mtl630-bench: no data for the preview\n");
        return 1;
    }
    const ReportFields fields{c.dateB, c.dateE, c.glcom1, {}, c.glcom2, {}, c.suppNo1, c.suppNo2};
    frmPrint& window = frmPrint::instance();
    const auto windows = window.vsp->onLaidOut;
    std::vector<double> firsts, alls;
    for (int run = 1; run <= 3; ++run) {
        PaintSeen painted(window.view->viewport());
        QElapsedTimer clock;
        double first = -1;
        window.vsp->onLaidOut = [&](int done) {
            windows(done);
            if (first < 0 && painted.seen && window.vsp->pageCount() > 0) first = clock.nsecsElapsed() / 1e6;
        };
        clock.start();
        buildPurchaseReport(window.document(), grid.table(), fields, total);
        const double all = clock.nsecsElapsed() / 1e6;
        window.vsp->onLaidOut = windows;
        // a document that never showed before its end shows whole
        if (first < 0) first = all;
        std::printf("run %d: %d pages (%d grid rows): first page shown %8.1f ms, laid out in full %8.1f ms\n",
                    run, window.vsp->pageCount(), grid.rows(), first, all);
        firsts.push_back(first);
        alls.push_back(all);
        window.hide();
    }
    std::printf("first_page_ms=%.1f all_pages_ms=%.1f\n", median(firsts), median(alls));
    return 0;
}

// One side of the query comparison on its own, so that a profiler wrapped
// around the process counts nothing but that side (and the start-up).
int measureOne(const QString& connectText, const PurchaseCriteria& criteria, const QString& side) {
    connect(connectText);
    if (side == QLatin1String("query")) {
        Grid grid;
        prepareResultGrid(grid.table());
        QString total;
        const double ms = elapsedMs([&] { total = QryData(criteria, grid.table()); });
        std::printf("(a) QryData: %10.1f ms  (%d grid rows, total %s)\n", ms, grid.rows(),
                    qUtf8Printable(total));
        return total.isNull() ? 1 : 0;
    }
    if (side == QLatin1String("floor")) {
        const double ms = elapsedMs([&] { floorQuery(purchaseCondition(criteria)); });
        std::printf("(b) aggregate floor: %10.1f ms\n", ms);
        return 0;
    }
    std::fprintf(stderr, "mtl630-bench: --only takes query or floor\n");
    return 2;
}

// (e): QryData on a copy of the data that has the covering index, into the
// grid of the queries before.
double measureIndexed(const QString& connectText, const PurchaseCriteria& criteria, Grid& grid,
                      const QString& label, bool plans, QString& total) {
    connect(connectText);
    prepareResultGrid(grid.table());
    const double ms = elapsedMs([&] { total = QryData(criteria, grid.table()); });
    if (plans) printPlan(QStringLiteral("QryData with the covering index, ") + label, gvSQL);
    std::printf("(e) QryData, %s, covering index: %8.1f ms  (%d grid rows, total %s)\n",
                qUtf8Printable(label), ms, grid.rows(), qUtf8Printable(total));
    return ms;
}

long peakMemoryKB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// The one-month query on a database and on one several times its size, in
// turn: with the date index doing the work the time follows the month, not the
// table. The ratio of the medians, large over small.
double scalePair(const QString& small, const QString& large, const char* const names[2], int runs,
                 const PurchaseCriteria& criteria) {
    const QString connects[2] = {small, large};
    std::vector<double> times[2];
    QString totals[2], statements[2];
    int rows[2] = {0, 0};
    for (int run = 1; run <= runs; ++run) {
        for (int i = 0; i < 2; ++i) {
            Grid grid;
            connect(connects[i]);
            prepareResultGrid(grid.table());
            times[i].push_back(elapsedMs([&] { totals[i] = QryData(criteria, grid.table()); }));
            statements[i] = gvSQL;
            rows[i] = grid.rows();
        }
        std::printf("run %d: %s lines %8.1f ms, %s lines %8.1f ms\n", run, names[0], times[0].back(),
                    names[1], times[1].back());
    }
    for (int i = 0; i < 2; ++i) {
        connect(connects[i]);
        printPlan(QStringLiteral("QryData, %1 lines").arg(QLatin1String(names[i])), statements[i]);
    }
    for (int i = 0; i < 2; ++i)
        std::printf("%s lines: median %8.1f ms  (%d grid rows, total %s)\n", names[i], median(times[i]),
                    rows[i], qUtf8Printable(totals[i]));
    return median(times[1]) / median(times[0]);
}

// Each pair whose connections are given; their ratios on the last line.
int scale(const QStringList& args, const PurchaseCriteria& criteria) {
    const int runs = std::max(1, option(args, QStringLiteral("--runs"), QStringLiteral("5")).toInt());
    QStringList last;
    const QString sqliteLarge = option(args, QStringLiteral("--large-connect"));
    if (!sqliteLarge.isEmpty()) {
        const char* const names[] = {"1M", "4M"};
        std::printf("SQLite:\n");
        const double ratio =
            scalePair(option(args, QStringLiteral("--connect")), sqliteLarge, names, runs, criteria);
        last << QStringLiteral("scale_ratio=%1").arg(ratio, 0, 'f', 2);
    }
    const QString pgLarge = option(args, QStringLiteral("--pg-large-connect"));
    if (!pgLarge.isEmpty()) {
        const QByteArray large =
            option(args, QStringLiteral("--pg-large-name"), QStringLiteral("10M")).toUtf8();
        const char* const names[] = {"1M", large.constData()};
        std::printf("PostgreSQL:\n");
        const double ratio =
            scalePair(option(args, QStringLiteral("--pg-connect")), pgLarge, names, runs, criteria);
        last << QStringLiteral("pg_scale_ratio=%1").arg(ratio, 0, 'f', 2);
    }
    std::printf("%s\n", qUtf8Printable(last.join(QLatin1Char(' '))));
    return last.isEmpty() ? 2 : 0;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    gvCalendar = QStringLiteral("YYYY/MM/DD");
    gvDateSep = QStringLiteral("/");
    gvAmtFmt = QStringLiteral("#,##0.00");
    gvCustName = QStringLiteral("示範商行");

    PurchaseCriteria criteria;
    criteria.dateB = option(args, QStringLiteral("--from"));
    criteria.dateE = option(args, QStringLiteral("--to"));
    const bool plans = args.contains(QStringLiteral("--plan"));

    try {
        if (args.contains(QStringLiteral("--scale"))) return scale(args, criteria);
        if (option(args, QStringLiteral("--only")) == QLatin1String("preview"))
            return measurePreview(option(args, QStringLiteral("--connect")), criteria);
        if (const QString only = option(args, QStringLiteral("--only")); !only.isEmpty())
            return measureOne(option(args, QStringLiteral("--connect")), criteria, only);

        // One result grid for every query, as the query window has: a query
        // replaces the rows of the one before.
        Grid grid;
        const QString sqliteConnect = option(args, QStringLiteral("--connect"));
        const QueryFigures sqlite = measureQuery(sqliteConnect, criteria, grid);
        if (plans) {
            printPlan(QStringLiteral("QryData, SQLite"), sqlite.statement);
            printPlan(QStringLiteral("floor, SQLite"), floorStatement(purchaseCondition(criteria)));
        }
        std::printf("(a) QryData, SQLite:          %10.1f ms  (%d grid rows, total %s)\n", sqlite.query,
                    sqlite.rows, qUtf8Printable(sqlite.total));
        std::printf("(b) aggregate floor, SQLite:  %10.1f ms\n", sqlite.floor);

        QTemporaryDir dir;
        const ReportFigures report = measureReport(grid, criteria, sqlite.total, dir.path());
        std::printf("(c) report document + PDF:    %10.1f ms  (%d pages)\n", report.build, report.pages);
        std::printf("(d) PDF floor, same texts:    %10.1f ms\n", report.floor);

        QString pg;
        const QString pgConnect = option(args, QStringLiteral("--pg-connect"));
        if (!pgConnect.isEmpty()) {
            const QueryFigures p = measureQuery(pgConnect, criteria, grid);
            if (plans) {
                printPlan(QStringLiteral("QryData, PostgreSQL"), p.statement);
                printPlan(QStringLiteral("floor, PostgreSQL"), floorStatement(purchaseCondition(criteria)));
            }
            std::printf("(a) QryData, PostgreSQL:      %10.1f ms  (%d grid rows, total %s)\n", p.query,
                        p.rows, qUtf8Printable(p.total));
            std::printf("(b) aggregate floor, PostgreSQL: %7.1f ms\n", p.floor);
            if (p.total != sqlite.total) std::printf("warning: the totals differ between the databases\n");
            pg = QStringLiteral(" pg_query_ratio=%1").arg(p.query / p.floor, 0, 'f', 2);
            const QString pgIndexed = option(args, QStringLiteral("--pg-indexed-connect"));
            if (!pgIndexed.isEmpty()) {
                QString total;
                const double e =
                    measureIndexed(pgIndexed, criteria, grid, QStringLiteral("PostgreSQL"), plans, total);
                if (total != p.total) std::printf("warning: the totals differ with the index\n");
                pg += QStringLiteral(" pg_indexed_ratio=%1").arg(e / p.floor, 0, 'f', 2);
            }
        }
        QString indexed;
        const QString sqliteIndexed = option(args, QStringLiteral("--indexed-connect"));
        if (!sqliteIndexed.isEmpty()) {
            QString total;
            const double e =
                measureIndexed(sqliteIndexed, criteria, grid, QStringLiteral("SQLite"), plans, total);
            if (total != sqlite.total) std::printf("warning: the totals differ with the index\n");
            indexed = QStringLiteral(" indexed_ratio=%1").arg(e / sqlite.floor, 0, 'f', 2);
        }
        QString cancel =
            QStringLiteral(" cancel_ms=%1").arg(measureCancel(sqliteConnect, criteria), 0, 'f', 1);
        if (!pgConnect.isEmpty())
            cancel += QStringLiteral(" pg_cancel_ms=%1").arg(measureCancel(pgConnect, criteria), 0, 'f', 1);
        const long peakMb = peakMemoryKB() / 1024;
        std::printf("peak memory: %ld MB\n", peakMb);
        std::printf("query_ratio=%.2f report_ratio=%.2f%s%s peak_mb=%ld%s\n", sqlite.query / sqlite.floor,
                    report.build / report.floor, qUtf8Printable(pg), qUtf8Printable(indexed), peakMb,
                    qUtf8Printable(cancel));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mtl630-bench: %s\n", e.what());
        return 1;
    }
}
