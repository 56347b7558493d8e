// mtl630-bench: measures the purchase summary against what the database and
// the PDF writer need at the least. Run through scripts/bench.
//
//   mtl630-bench --connect STRING --from DATE --to DATE [--pg-connect STRING] [--runs N]
#include "app/globals.h"
#include "db/connect.h"
#include "platform/database.h"
#include "platform/grid.h"
#include "purchase_summary/purchase_query.h"
#include "purchase_summary/purchase_report.h"
#include "report/frmPrint.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

QString option(const QStringList& args, const QString& name, const QString& fallback = {}) {
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args[at + 1] : fallback;
}

// The fastest of n runs, in milliseconds: the data is in the cache after the first.
double best(int runs, const std::function<void()>& work) {
    double fastest = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        fastest = std::min(fastest, t.nsecsElapsed() / 1e6);
    }
    return fastest;
}

// The least a database can do for the summary: one aggregate statement per
// supplier and item under the same condition, joined to the names, read to the end.
long floorQuery(const QString& w) {
    const QString sqlText =
        QStringLiteral(
            "Select a.SuppNo, a.STKNo, a.Q, a.A, p.SuppName, k.STKNo_S, k.STKName, k.STKDscp, k.Unit "
            "From (Select SuppNo, STKNo, Sum(InQty) as Q, Sum(InAmt) as A From Sin ") +
        w +
        QStringLiteral(" Group by SuppNo, STKNo) a Left Join Supp p On p.SuppNo = a.SuppNo "
                       "Left Join STK k On k.STKNo = a.STKNo Order by a.SuppNo, a.STKNo");
    auto rs = gCnn->execute(sqlText);
    long n = 0;
    for (; !rs->eof(); rs->moveNext()) {
        for (int i = 0; i < rs->fieldCount(); ++i)
            n += rs->text(i).size();
    }
    return n;
}

struct QueryFigures {
    double query = 0, floor = 0;
    int rows = 0;
    QString total;
};

QueryFigures measureQuery(const QString& connect, const PurchaseCriteria& criteria, Grid& grid, int runs) {
    auto c = std::make_shared<sql::Connection>();
    c->open(connect);
    gCnn = c;
    SetDBType(c);
    QueryFigures f;
    f.query = best(runs, [&] { f.total = QryData(criteria, grid); });
    f.rows = grid.rows();
    const QString w = PurchaseCondition(criteria);
    f.floor = best(runs, [&] { floorQuery(w); });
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
            p.setFont(engine::FontFor(run.font));
            p.drawText(QPointF(run.x, run.baseline), run.text);
        }
        for (const auto& cell : pages[i].cells) {
            p.setFont(engine::FontFor(cell.font));
            double y = cell.rect.top();
            for (const QString& line : cell.lines) {
                y += p.fontMetrics().height();
                p.drawText(QPointF(cell.rect.left(), y), line);
            }
        }
    }
}

ReportFigures measureReport(const Grid& grid, const PurchaseCriteria& c, const QString& total,
                            const QString& dir, int runs) {
    frmPrint& window = frmPrint::Instance();
    const ReportFields fields{c.dateB, c.dateE, c.glcom1, {}, c.glcom2, {}, c.suppNo1, c.suppNo2};
    ReportFigures f;
    f.build = best(runs, [&] {
        BuildPurchaseReport(window, grid, fields, total);
        engine::WritePdf(window.vsp->Pages(), dir + QStringLiteral("/report.pdf"));
    });
    f.pages = window.vsp->PageCount();
    f.floor = best(runs, [&] { drawTextsOnly(window.vsp->Pages(), dir + QStringLiteral("/floor.pdf")); });
    return f;
}

long peakMemoryKB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int runs = option(args, QStringLiteral("--runs"), QStringLiteral("3")).toInt();
    gvCalendar = QStringLiteral("YYYY/MM/DD");
    gvDateSep = QStringLiteral("/");
    gvAmtFmt = QStringLiteral("#,##0.00");
    gvCustName = QStringLiteral("示範商行");

    PurchaseCriteria criteria;
    criteria.dateB = option(args, QStringLiteral("--from"));
    criteria.dateE = option(args, QStringLiteral("--to"));
    Grid grid;
    PrepareResultGrid(grid);

    try {
        const QueryFigures sqlite =
            measureQuery(option(args, QStringLiteral("--connect")), criteria, grid, runs);
        std::printf("(a) QryData, SQLite:          %10.1f ms  (%d grid rows, total %s)\n", sqlite.query,
                    sqlite.rows, qUtf8Printable(sqlite.total));
        std::printf("(b) aggregate floor, SQLite:  %10.1f ms\n", sqlite.floor);

        QTemporaryDir dir;
        const ReportFigures report = measureReport(grid, criteria, sqlite.total, dir.path(), runs);
        std::printf("(c) report document + PDF:    %10.1f ms  (%d pages)\n", report.build, report.pages);
        std::printf("(d) PDF floor, same texts:    %10.1f ms\n", report.floor);

        QString pg;
        const QString pgConnect = option(args, QStringLiteral("--pg-connect"));
        if (!pgConnect.isEmpty()) {
            const QueryFigures p = measureQuery(pgConnect, criteria, grid, runs);
            std::printf("(a) QryData, PostgreSQL:      %10.1f ms  (%d grid rows, total %s)\n", p.query,
                        p.rows, qUtf8Printable(p.total));
            std::printf("(b) aggregate floor, PostgreSQL: %7.1f ms\n", p.floor);
            if (p.total != sqlite.total) std::printf("warning: the totals differ between the databases\n");
            pg = QStringLiteral(" pg_query_ratio=%1").arg(p.query / p.floor, 0, 'f', 2);
        }
        std::printf("peak memory: %ld MB\n", peakMemoryKB() / 1024);
        std::printf("query_ratio=%.2f report_ratio=%.2f%s\n", sqlite.query / sqlite.floor,
                    report.build / report.floor, qUtf8Printable(pg));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mtl630-bench: %s\n", e.what());
        return 1;
    }
}
