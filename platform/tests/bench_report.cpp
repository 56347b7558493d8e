// Layout time of a long purchase-report table; it should grow linearly with
// the rows (compare the per-row times the counters report).
#include "platform/report_engine.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

// Seven columns: the four marked "~" stay on one line, and the three right-aligned amount columns
// may wrap.
const QString kFormat = QStringLiteral("<1000~|<1200~|<3100~|^800~|>1200|>1200|>1500;");
const QString kHeadings =
    QString::fromUtf8("廠商料號|物料代號|物   料   名   稱|單  位|單    價|進貨數量|金  額;");

// Row bodies are built once outside the timed loop, so only layout is measured.
void LayOutLongTable(benchmark::State& state) {
    const int rows = int(state.range(0));
    QStringList bodies;
    for (int i = 0; i < rows; ++i)
        bodies << QStringLiteral("V%1|S%1|").arg(i) +
                      QString::fromUtf8("品名與規格說明%1|個|1,234.00|%1|5,678.00;").arg(i);
    engine::ReportEngine vsp;
    vsp.SetFontName(QString::fromUtf8("標楷體"));
    vsp.SetTableSep(QStringLiteral("|;"));
    vsp.SetTextAlign(engine::Align::Center);
    for (auto _ : state) {
        vsp.StartDoc();
        // The heading row uses the heading-row form, with an empty header and a yellow body; each
        // data row is then its own AddTable call in data-row form, so headings repeat only where
        // the rows reach a new page.
        vsp.AddTable(kFormat, {}, kHeadings, {}, engine::ColorFromNumber(engine::kYellow));
        for (const QString& body : bodies)
            vsp.AddTable(kFormat, kHeadings, body, engine::ColorFromNumber(engine::kYellow), {}, true);
        vsp.EndDoc();
        benchmark::DoNotOptimize(vsp.PageCount());
    }
    // The complexity fit compares times over 1000, 4000, 16000 and 64000 rows, the range growing
    // by a factor of 4.
    state.SetComplexityN(rows);
    // An iteration-invariant rate multiplies rows by iterations and divides by the elapsed time,
    // which gives rows laid out per second.
    state.counters["rows/s"] =
        benchmark::Counter(double(rows), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(LayOutLongTable)
    ->RangeMultiplier(4)
    ->Range(1000, 64000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
