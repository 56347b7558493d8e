// Layout time of a long purchase-report table; it should grow linearly with
// the rows (compare the per-row times the counters report). Then the preview
// of a 2,000-page document: the time to show another page and to go to the end.
#include "platform/document/report_engine.h"
#include "platform/widgets/report_view.h"

#include <QApplication>
#include <QScrollBar>

#include <benchmark/benchmark.h>

namespace {

const QString kFormat = QStringLiteral("<1000~|<1200~|<3100~|^800~|>1200|>1200|>1500;");
const QString kHeadings =
    QString::fromUtf8("廠商料號|物料代號|物   料   名   稱|單  位|單    價|進貨數量|金  額;");

QStringList makeBodies(int rows) {
    QStringList bodies;
    for (int i = 0; i < rows; ++i)
        bodies << QStringLiteral("V%1|S%1|").arg(i) +
                      QString::fromUtf8("品名與規格說明%1|個|1,234.00|%1|5,678.00;").arg(i);
    return bodies;
}

void layOut(engine::ReportEngine& vsp, const QStringList& bodies) {
    vsp.setFontName(QString::fromUtf8("標楷體"));
    vsp.setTableSep(QStringLiteral("|;"));
    vsp.setTextAlign(engine::Align::Center);
    vsp.startDoc();
    vsp.addTable(kFormat, {}, kHeadings, {}, engine::colorFromNumber(engine::kYellow));
    for (const QString& body : bodies)
        vsp.addTable(kFormat, kHeadings, body, engine::colorFromNumber(engine::kYellow), {}, true);
    vsp.endDoc();
}

void layOutLongTable(benchmark::State& state) {
    const int rows = int(state.range(0));
    const QStringList bodies = makeBodies(rows);
    engine::ReportEngine vsp;
    for (auto _ : state) {
        layOut(vsp, bodies);
        benchmark::DoNotOptimize(vsp.pageCount());
    }
    state.SetComplexityN(rows);
    state.counters["rows/s"] =
        benchmark::Counter(double(rows), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(layOutLongTable)
    ->RangeMultiplier(4)
    ->Range(1000, 64000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// A preview window's view showing a 2,000-page report at 100 %.
engine::ReportView& preview() {
    static engine::ReportView* view = [] {
        auto* v = new engine::ReportView;
        auto* doc = new engine::ReportEngine;
        v->resize(1000, 800);
        v->show();
        // rows per page of this table: 2,000 pages
        engine::ReportEngine probe;
        layOut(probe, makeBodies(200));
        const int perPage = int(probe.pages().front().cells.size() / 7) - 1;
        layOut(*doc, makeBodies(perPage * 2000 - 10));
        doc->setZoomMode(engine::ZoomMode::Percentage);
        doc->setZoom(100);
        v->setReport(doc);
        QApplication::processEvents();
        return v;
    }();
    return *view;
}

// Showing the next page, as the page-down button does, until it is on screen.
void previewTurnPage(benchmark::State& state) {
    engine::ReportView& v = preview();
    engine::ReportEngine& doc = *v.report();
    int page = 1;
    for (auto _ : state) {
        page = page % doc.pageCount() + 1;
        doc.setPreviewPage(page);
        v.viewport()->repaint();
    }
    state.counters["pages"] = doc.pageCount();
}
BENCHMARK(previewTurnPage)->Unit(benchmark::kMillisecond);

// From the top of the first page to the foot of the last one, on screen.
void previewToTheEnd(benchmark::State& state) {
    engine::ReportView& v = preview();
    engine::ReportEngine& doc = *v.report();
    for (auto _ : state) {
        state.PauseTiming();
        doc.setPreviewPage(1);
        v.verticalScrollBar()->setValue(0);
        v.viewport()->repaint();
        state.ResumeTiming();
        doc.setPreviewPage(doc.pageCount());
        v.verticalScrollBar()->setValue(v.verticalScrollBar()->maximum());
        v.viewport()->repaint();
    }
    state.counters["pages"] = doc.pageCount();
}
BENCHMARK(previewToTheEnd)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
