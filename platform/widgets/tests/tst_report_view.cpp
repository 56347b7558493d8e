#include "platform/widgets/report_view.h"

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
    doc.setPreviewPage(doc.pageCount() + 5);
    EXPECT_EQ(doc.previewPage(), doc.pageCount());
    doc.setPreviewPage(-1);
    EXPECT_EQ(doc.previewPage(), 1);

    doc.setZoomMode(ZoomMode::Fit);
    const QRectF fit = view.pageRect();
    EXPECT_LE(fit.height(), view.viewport()->height());
    doc.setZoom(80);
    doc.setZoomMode(ZoomMode::Percentage);
    EXPECT_NEAR(view.scale(), 0.8 * view.logicalDpiX() / 1440.0, 0.01);
    EXPECT_GT(view.pageRect().height(), fit.height());
    QImage shot = view.viewport()->grab().toImage();
    EXPECT_FALSE(shot.isNull());
}

} // namespace
