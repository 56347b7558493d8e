// mtl630-bench: measures the purchase summary against what the database and
// the PDF writer need at the least. Run through scripts/bench, which starts it
// once per run and takes the medians.
//
//   mtl630-bench --connect STRING --from DATE --to DATE [--pg-connect STRING] [--plan] [--pairs N]
//                [--indexed-connect STRING] [--pg-indexed-connect STRING]
//                [--summary-connect STRING] [--pg-summary-connect STRING]
//       (a) QryData against (b) its floor, (c) the report against (d) its
//       floor; --plan also prints the plans of the statements. The
//       --indexed- databases hold the same data with the covering index of
//       Sin: (e) QryData there against (b) without it; the --summary- ones
//       hold it with the monthly summary: (f) QryData there against (b).
//       Each side and its floor are timed in turn, N pairs (5 by default),
//       and each ratio is the median of the pairs' ratios: a busy neighbour
//       slows both sides of a pair alike.
//   mtl630-bench --only query|floor --connect STRING --from DATE --to DATE
//       (a) alone or (b) alone, once, for a profiler such as perf stat to
//       count the work of one side.
//   mtl630-bench --only preview --connect STRING --from DATE --to DATE
//       The report opened in the preview window as the query window opens
//       it, three times: how long until its first page is on the screen and
//       until it is laid out in full; the medians on the last line.
//   mtl630-bench --scale [--connect SMALL --large-connect LARGE] --from DATE --to DATE [--runs N]
//                [--pg-connect SMALL --pg-large-connect LARGE --pg-large-name 10M]
//                [--pg-summary-from DATE --pg-summary-to DATE]
//       QryData on two databases in turn, N times each, and the median of
//       the pairs' ratios: SQLite's pair, PostgreSQL's pair, or both. With
//       --pg-summary-from/-to also QryData of that period on the large
//       PostgreSQL database (which then holds the monthly summary) against
//       the floor there without the covering index, in turn, N pairs.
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
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A side and its floor timed in turn, floor first: whatever else the machine
// does slows the two of a pair alike, and the median of the pairs' ratios
// keeps the odd pair out.
struct Pairs {
    std::vector<double> floor, side;
    double ratio() const {
        std::vector<double> r;
        for (size_t i = 0; i < side.size(); ++i)
            r.push_back(floor[i] > 0 ? side[i] / floor[i] : 0);
        return median(r);
    }
};

Pairs inTurn(int pairs, const std::function<double()>& floor, const std::function<double()>& side) {
    Pairs p;
    for (int i = 0; i < pairs; ++i) {
        p.floor.push_back(floor());
        p.side.push_back(side());
    }
    return p;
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
    int rows = 0;
    QString total;
    QString statement; // the last one queryData ran
    QueryPlan used = QueryPlan::Auto;
};

// queryData once on a connection of its own, into the grid.
double timeQuery(const QString& connectText, const PurchaseCriteria& criteria, Grid& grid, QueryFigures& f) {
    connect(connectText);
    prepareResultGrid(grid.table());
    const double ms =
        elapsedMs([&] { f.total = queryData(criteria, grid.table(), QueryPlan::Auto, &f.used); });
    f.statement = gvSQL;
    f.rows = grid.rows();
    return ms;
}

// The floor once on a connection of its own; withoutIndex drops the covering
// index of Sin for the statement alone, in a transaction rolled back after it
// (PostgreSQL only: its DDL is transactional), so a database that has the
// index serves as one without it.
double timeFloor(const QString& connectText, const PurchaseCriteria& criteria, bool withoutIndex = false) {
    connect(connectText);
    const QString w = purchaseCondition(criteria);
    if (!withoutIndex) return elapsedMs([&] { floorQuery(w); });
    gCnn->beginTrans();
    gCnn->execute(QStringLiteral("DROP INDEX IF EXISTS ix_Sin_Totals"));
    const double ms = elapsedMs([&] { floorQuery(w); });
    gCnn->rollbackTrans();
    return ms;
}

struct ReportFigures {
    double build = 0, floor = 0, ratio = 0; // medians; the ratio of the pairs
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

// The report built and written, against its floor drawn from the pages of
// the report before, in turn.
ReportFigures measureReport(const Grid& grid, const PurchaseCriteria& c, const QString& total,
                            const QString& dir, int pairs) {
    const ReportFields fields{c.dateB, c.dateE, c.glcom1, {}, c.glcom2, {}, c.suppNo1, c.suppNo2};
    // (d) runs after (c) and would find the report's fonts loaded by it: load
    // them for both first, as any report after the first in a session finds them.
    for (const engine::FontSpec& spec : {engine::FontSpec{QStringLiteral("標楷體"), 10, false},
                                         engine::FontSpec{QStringLiteral("標楷體"), 8, true}})
        QFontMetricsF(engine::fontFor(spec)).horizontalAdvance(QStringLiteral("廠商 1"));
    // the document alone: no window to show while it is laid out
    auto document = std::make_unique<PrintDocument>();
    const auto build = [&] {
        document = std::make_unique<PrintDocument>();
        return elapsedMs([&] {
            buildPurchaseReport(*document, grid.table(), fields, total);
            engine::writePdf(document->vsp->pages(), dir + QStringLiteral("/report.pdf"));
        });
    };
    build();
    const Pairs p = inTurn(
        pairs,
        [&] {
            return elapsedMs(
                [&] { drawTextsOnly(document->vsp->pages(), dir + QStringLiteral("/floor.pdf")); });
        },
        build);
    ReportFigures f;
    f.build = median(p.side);
    f.floor = median(p.floor);
    f.ratio = p.ratio();
    f.pages = document->vsp->pageCount();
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
    queryData(criteria, grid);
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
    const QString total = queryData(c, grid.table());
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
            if (first < 0 && painted.seen && window.vsp->pageCount() > 0)
                first = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        };
        clock.start();
        buildPurchaseReport(window.document(), grid.table(), fields, total);
        const double all = static_cast<double>(clock.nsecsElapsed()) / 1e6;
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
        const double ms = elapsedMs([&] { total = queryData(criteria, grid.table()); });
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

const char* planName(QueryPlan plan) {
    switch (plan) {
    case QueryPlan::PerSupplier:
        return "per supplier";
    case QueryPlan::Combined:
        return "lines";
    case QueryPlan::Summary:
        return "monthly summary";
    default:
        return "auto";
    }
}

// One side against the floor on the database without the covering index, in
// turn; its figures printed under the label, with the plan the side ran
// when asked. Returns the median of the pairs' ratios.
double sideAgainstFloor(const char* label, const QString& sideConnect, const QString& floorConnect,
                        const PurchaseCriteria& criteria, Grid& grid, int pairs, bool plans, QueryFigures& f,
                        bool floorWithoutIndex = false) {
    const Pairs p = inTurn(
        pairs, [&] { return timeFloor(floorConnect, criteria, floorWithoutIndex); },
        [&] { return timeQuery(sideConnect, criteria, grid, f); });
    if (plans) printPlan(QStringLiteral("QryData, ") + QLatin1String(label), f.statement);
    std::printf("%-44s %10.1f ms  (floor %8.1f ms; %d grid rows, read from the %s, total %s)\n", label,
                median(p.side), median(p.floor), f.rows, planName(f.used), qUtf8Printable(f.total));
    return p.ratio();
}

// The one-month query on a database and on one several times its size, in
// turn: with the date index doing the work the time follows the month, not the
// table. The median of the runs' ratios, large over small.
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
            times[i].push_back(elapsedMs([&] { totals[i] = queryData(criteria, grid.table()); }));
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
    Pairs p;
    p.floor = times[0];
    p.side = times[1];
    return p.ratio();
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
        // a year on the large database read from its monthly summary
        PurchaseCriteria year = criteria;
        year.dateB = option(args, QStringLiteral("--pg-summary-from"));
        year.dateE = option(args, QStringLiteral("--pg-summary-to"));
        if (!year.dateB.isEmpty() && !year.dateE.isEmpty()) {
            Grid grid;
            QueryFigures f;
            const QByteArray label = "(f) QryData, a year, " + large + " lines, summary";
            const double summary =
                sideAgainstFloor(label.constData(), pgLarge, pgLarge, year, grid, runs, true, f, true);
            if (f.used != QueryPlan::Summary) std::printf("warning: the summary was not used\n");
            last << QStringLiteral("pg_scale_summary_ratio=%1").arg(summary, 0, 'f', 2);
        }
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

        const int pairs = std::max(1, option(args, QStringLiteral("--pairs"), QStringLiteral("5")).toInt());
        // One result grid for every query, as the query window has: a query
        // replaces the rows of the one before.
        Grid grid;
        QStringList last;
        const auto ratio = [&](const char* name, double value) {
            last << QStringLiteral("%1=%2").arg(QLatin1String(name)).arg(value, 0, 'f', 2);
        };
        // The sides of one database, each against the floor on its copy without
        // the covering index or the summary.
        struct Side {
            const char* label;
            const char* option;
            const char* ratio;
        };
        const auto database = [&](const char* name, const QString& plain, std::initializer_list<Side> sides,
                                  QueryFigures& figures) {
            if (plans) {
                connect(plain);
                printPlan(QStringLiteral("floor, ") + QLatin1String(name),
                          floorStatement(purchaseCondition(criteria)));
            }
            for (const Side& side : sides) {
                const QString target = side.option ? option(args, QLatin1String(side.option)) : plain;
                if (target.isEmpty()) continue;
                QueryFigures f;
                const QByteArray label = QByteArray(side.label) + ", " + name;
                ratio(side.ratio,
                      sideAgainstFloor(label.constData(), target, plain, criteria, grid, pairs, plans, f));
                if (!side.option)
                    figures = f;
                else if (f.total != figures.total)
                    std::printf("warning: the totals differ from those of the plain query\n");
                if (side.option && QLatin1String(side.option).contains(QLatin1String("summary")) &&
                    f.used != QueryPlan::Summary)
                    std::printf("warning: the summary was not used\n");
            }
        };
        QueryFigures sqlite;
        database("SQLite", option(args, QStringLiteral("--connect")),
                 {{"(a) QryData", nullptr, "query_ratio"},
                  {"(e) QryData, covering index", "--indexed-connect", "indexed_ratio"},
                  {"(f) QryData, monthly summary", "--summary-connect", "summary_ratio"}},
                 sqlite);
        // the grid of the plain query for the report
        timeQuery(option(args, QStringLiteral("--connect")), criteria, grid, sqlite);
        QTemporaryDir dir;
        const ReportFigures report = measureReport(grid, criteria, sqlite.total, dir.path(), pairs);
        std::printf("(c) report document + PDF:    %10.1f ms  (%d pages)\n", report.build, report.pages);
        std::printf("(d) PDF floor, same texts:    %10.1f ms\n", report.floor);
        ratio("report_ratio", report.ratio);

        const QString pgConnect = option(args, QStringLiteral("--pg-connect"));
        if (!pgConnect.isEmpty()) {
            QueryFigures p;
            database("PostgreSQL", pgConnect,
                     {{"(a) QryData", nullptr, "pg_query_ratio"},
                      {"(e) QryData, covering index", "--pg-indexed-connect", "pg_indexed_ratio"},
                      {"(f) QryData, monthly summary", "--pg-summary-connect", "pg_summary_ratio"}},
                     p);
            if (p.total != sqlite.total) std::printf("warning: the totals differ between the databases\n");
        }
        QString cancel =
            QStringLiteral("cancel_ms=%1")
                .arg(measureCancel(option(args, QStringLiteral("--connect")), criteria), 0, 'f', 1);
        if (!pgConnect.isEmpty())
            cancel += QStringLiteral(" pg_cancel_ms=%1").arg(measureCancel(pgConnect, criteria), 0, 'f', 1);
        last << cancel;
        std::printf("%s\n", qUtf8Printable(last.join(QLatin1Char(' '))));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mtl630-bench: %s\n", e.what());
        return 1;
    }
}
