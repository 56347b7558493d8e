/*
 * Tests ReportView showing a ReportEngine document. The preview page is clamped into 1..pageCount,
 * Fit zoom keeps the page inside the viewport height, and a percentage zoom sets the scale from
 * the logical DPI. The accessibility interface reads the page from top to bottom as lines of text.
 */
#include "platform/widgets/report_view.h"

#include <QAccessible>
#include <QImage>

#include <gtest/gtest.h>

using namespace engine;

namespace {

TEST(ReportViewTest, ZoomModesAndPreviewPageStayInRange) {
    ReportEngine doc;
    ReportView view;
    view.setReport(&doc);
    view.resize(800, 600);
    view.show();
    doc.setTableSep(QStringLiteral("|;"));
    doc.startDoc();
    for (int i = 0; i < 200; ++i)
        doc.paragraph(QStringLiteral("line %1").arg(i));
    doc.endDoc();
    ASSERT_GE(doc.pageCount(), 2);
    // Out-of-range pages are clamped, not rejected: pageCount()+5 gives the last page and -1 gives
    // page 1.
    doc.setPreviewPage(doc.pageCount() + 5);
    EXPECT_EQ(doc.previewPage(), doc.pageCount());
    doc.setPreviewPage(-1);
    EXPECT_EQ(doc.previewPage(), 1);

    doc.setZoomMode(ZoomMode::Fit);
    const QRectF fit = view.pageRect();
    EXPECT_LE(fit.height(), view.viewport()->height());
    doc.setZoom(80);
    doc.setZoomMode(ZoomMode::Percentage);
    // The scale is pixels per twip, and a twip is 1/1440 inch, so 80 % at 96 dpi gives 0.8 × 96 /
    // 1440 ≈ 0.053.
    EXPECT_NEAR(view.scale(), 0.8 * view.logicalDpiX() / 1440.0, 0.01);
    EXPECT_GT(view.pageRect().height(), fit.height());
    QImage shot = view.viewport()->grab().toImage();
    EXPECT_FALSE(shot.isNull());
}

// A screen reader gets the page line by line from the top: a table row as
// one line, each cell after its column's heading, the closing line last.
TEST(ReportViewTest, ScreenReadersReadThePageInReadingOrder) {
    ReportEngine doc;
    ReportView view;
    view.setReport(&doc);
    view.resize(800, 600);
    view.show();
    doc.setTableSep(QStringLiteral("|;"));
    doc.startDoc();
    doc.paragraph(QStringLiteral("期間：2026/11/01 至 2026/11/30"));
    const QString format = QStringLiteral("<1500|>1000|>1200;");
    const QString headings = QStringLiteral("品名|數量|金額;");
    // as the reports do: the heading row first, then each row under it
    doc.addTable(format, QString(), headings);
    // Rows passed with their headings and true are read with each cell after its heading; the next
    // row's empty quantity leaves that heading out of its line.
    doc.addTable(format, headings, QStringLiteral("螺絲|10|1,200.00;"), QColor(), QColor(), true);
    doc.addTable(format, headings, QStringLiteral("螺帽||35.00;"), QColor(), QColor(), true);
    // a table that places its own heading row
    doc.addTable(QStringLiteral("<1500|>1000;"), QStringLiteral("廠商|筆數;"), QStringLiteral("S001|2;"));
    doc.paragraph(QStringLiteral("合計：1,235.00"));
    doc.endDoc();
    ASSERT_EQ(doc.pageCount(), 1);

    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(reader, nullptr);
    const QStringList lines = reader->text(QAccessible::Value).split(QLatin1Char('\n'));
    // The first line is the page caption. The heading row added on its own joins its headings with
    // commas, while the heading row the table places itself uses two spaces.
    const QStringList expected{
        QString::fromUtf8("第 1 頁，共 1 頁"),     QStringLiteral("期間：2026/11/01 至 2026/11/30"),
        QStringLiteral("品名, 數量, 金額"),        QStringLiteral("品名: 螺絲, 數量: 10, 金額: 1,200.00"),
        QStringLiteral("品名: 螺帽, 金額: 35.00"), QStringLiteral("廠商  筆數"),
        QStringLiteral("廠商: S001, 筆數: 2"),     QStringLiteral("合計：1,235.00"),
    };
    EXPECT_EQ(lines, expected);
}

} // namespace
