// Loading and scrolling a large grid, as the loaders do it: painting off,
// one tab-separated row at a time, painting back on.
#include "platform/grid.h"

#include <QApplication>
#include <QScrollBar>

#include <benchmark/benchmark.h>

namespace {

// Row count shared by all three benchmarks and by the scroll bound.
constexpr int kRows = 100000;

// Each line has six tab-separated fields and a trailing tab; the first field repeats every 500
// rows and the day cycles through 1..28.
QStringList makeLines(int n) {
    QStringList lines;
    lines.reserve(n);
    for (int i = 0; i < n; ++i)
        lines << QStringLiteral("S%1\t供應商名稱%1\tSTK%2\t2024/05/%3\t%4\t%5\t")
                     .arg(i % 500, 4, 10, QLatin1Char('0'))
                     .arg(i, 6, 10, QLatin1Char('0'))
                     .arg(i % 28 + 1, 2, 10, QLatin1Char('0'))
                     .arg(i * 3)
                     .arg(i * 1.25, 0, 'f', 2);
    return lines;
}

void load(Grid& grid, const QStringList& lines) {
    grid.setRedraw(false);
    // Cutting back to the fixed rows before each load makes every timed iteration start from the
    // same empty grid.
    grid.setRows(grid.fixedRows());
    grid.setCols(6);
    for (const QString& line : lines) {
        grid.addItem(line);
        // Row data is set on the row that addItem just appended.
        grid.setRowData(grid.rows() - 1, 9);
    }
    grid.setRedraw(true);
}

void BM_Load100k(benchmark::State& state) {
    const QStringList lines = makeLines(kRows);
    Grid grid;
    grid.resize(800, 600);
    grid.show();
    for (auto _ : state) {
        load(grid, lines);
        // processEvents lets the repaint triggered by turning redraw back on count within the
        // timed load.
        QApplication::processEvents();
        benchmark::DoNotOptimize(grid.rows());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_Load100k)->Unit(benchmark::kMillisecond);

void BM_Scroll100k(benchmark::State& state) {
    const QStringList lines = makeLines(kRows);
    Grid grid;
    grid.resize(800, 600);
    grid.show();
    load(grid, lines);
    int top = 1;
    for (auto _ : state) {
        // The large stride jumps far through the grid, and the modulo keeps the top row within
        // 1..kRows-50 so a screenful of rows remains below it, e.g. from 1 the next top is 7920.
        top = (top + 7919) % (kRows - 50) + 1;
        grid.setTopRow(top);
        grid.viewport()->repaint();
        benchmark::DoNotOptimize(grid.topRow());
    }
}
BENCHMARK(BM_Scroll100k)->Unit(benchmark::kMicrosecond);

// The grid is never shown here, so only the column measuring over all rows of columns 0..5 is
// timed.
void BM_AutoSize100k(benchmark::State& state) {
    const QStringList lines = makeLines(kRows);
    Grid grid;
    load(grid, lines);
    for (auto _ : state)
        grid.autoSize(0, 5);
}
BENCHMARK(BM_AutoSize100k)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // An offscreen platform is set before QApplication starts, so the benchmark runs without a
    // display unless the caller chose a platform.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
