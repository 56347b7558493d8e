// Loading and scrolling a large grid, as the loaders do it: painting off,
// one tab-separated row at a time, painting back on. Then how long the user
// waits with 100,000 rows: for the next page of rows, and for the last row.
#include "platform/widgets/grid.h"

#include <QApplication>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

// Large enough to measure how loading, painting and autosize grow with row count.
constexpr int kRows = 100000;

// Each line holds six tab-separated fields plus a trailing tab; against six columns the empty
// seventh text is dropped. Codes are zero-padded (4 and 6 digits), days run 01 to 28 and the last
// field has two decimals.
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
    // Keeps the heading rows and drops every data row, so each timed load starts from an empty
    // grid.
    grid.setRows(grid.fixedRows());
    grid.setCols(6);
    for (const QString& line : lines) {
        grid.addItem(line);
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
        // Lets the layout and painting that come back with redraw run inside the timed region.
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
        // The prime stride makes tops jump across the whole range: from 1, (1 + 7919) % 99950 + 1
        // = 7921. Tops stay between 1 and kRows - 50, never the heading row.
        top = (top + 7919) % (kRows - 50) + 1;
        grid.setTopRow(top);
        // Paints at once rather than scheduling, so each iteration measures a full paint.
        grid.viewport()->repaint();
        benchmark::DoNotOptimize(grid.topRow());
    }
}
BENCHMARK(BM_Scroll100k)->Unit(benchmark::kMicrosecond);

// Page down: the next screenful of rows, painted.
void BM_PageDown100k(benchmark::State& state) {
    const QStringList lines = makeLines(kRows);
    Grid grid;
    grid.resize(800, 600);
    grid.show();
    load(grid, lines);
    QApplication::processEvents();
    // One screenful of rows, from the top row to the one at the viewport's bottom edge, and at
    // least 1.
    const int step = std::max(1, grid.rowAt(grid.viewport()->height() - 1) - grid.rowAt(0));
    int top = 1;
    for (auto _ : state) {
        // Wraps back to the first data row before running past the last screenful.
        top = top + step < kRows - step ? top + step : 1;
        grid.setTopRow(top);
        grid.viewport()->repaint();
    }
}
BENCHMARK(BM_PageDown100k)->Unit(benchmark::kMicrosecond);

// From the first row to the last, as the scroll bar dragged to its end.
void BM_ScrollToEnd100k(benchmark::State& state) {
    const QStringList lines = makeLines(kRows);
    Grid grid;
    grid.resize(800, 600);
    grid.show();
    load(grid, lines);
    QApplication::processEvents();
    QScrollBar* bar = grid.verticalScrollBar();
    for (auto _ : state) {
        // Returning to the top is done untimed; only the jump to the end and its paint are
        // measured.
        state.PauseTiming();
        bar->setValue(0);
        grid.viewport()->repaint();
        state.ResumeTiming();
        bar->setValue(bar->maximum());
        grid.viewport()->repaint();
    }
    // Reports failure when the top row after the last jump lies more than 100 rows short of the
    // end.
    if (grid.topRow() < kRows - 100) state.SkipWithError("the scroll bar did not reach the last rows");
}
BENCHMARK(BM_ScrollToEnd100k)->Unit(benchmark::kMicrosecond);

void BM_AutoSize100k(benchmark::State& state) {
    const QStringList lines = makeLines(kRows);
    Grid grid;
    // The grid is never shown, so this times text measurement alone without painting.
    load(grid, lines);
    for (auto _ : state)
        grid.autoSize(0, 5);
}
BENCHMARK(BM_AutoSize100k)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Defaults to the offscreen platform so the benchmarks run without a display; a platform set
    // by the caller is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
