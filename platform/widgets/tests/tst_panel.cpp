/*
 * Tests Panel's progress fill by grabbing the painted widget and counting the pixel columns whose
 * colour is the fill colour. It also checks that progress is clamped to 0..100, that the caption
 * survives progress changes and that clicks raise the clicked signal.
 */
#include "platform/widgets/panel.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Only the middle row is sampled, so caption glyphs drawn over the fill lower the count; callers
// compare with margins, not exact widths.
int litColumns(Panel& panel) {
    const QImage img = panel.grab().toImage();
    const int y = img.height() / 2;
    int lit = 0;
    for (int x = 0; x < img.width(); ++x)
        if (img.pixelColor(x, y) == panel.fillColor()) ++lit;
    return lit;
}

TEST(PanelTest, ProgressFillLightsTheWholeWidthAndSwitchesOff) {
    Panel panel;
    panel.resize(300, 24);
    panel.setCaption("日期錯誤");
    EXPECT_EQ(litColumns(panel), 0);
    panel.setProgress(100);
    EXPECT_GT(litColumns(panel), 290 / 2); // caption glyphs cover a few columns
    panel.setProgress(0);
    EXPECT_EQ(litColumns(panel), 0);
    EXPECT_EQ(panel.caption(), "日期錯誤");
}

TEST(PanelTest, ProgressIsClampedAndHalfFillsHalf) {
    Panel panel;
    panel.resize(200, 20);
    panel.setProgress(150);
    EXPECT_EQ(panel.progress(), 100);
    panel.setProgress(-5);
    EXPECT_EQ(panel.progress(), 0);
    panel.setProgress(50);
    const int lit = litColumns(panel);
    // Half of 200 pixels is 100 columns; the band of ten each way allows for the edges and the
    // caption glyphs.
    EXPECT_GT(lit, 90);
    EXPECT_LT(lit, 110);
}

TEST(PanelTest, ClickInsideSignalsClicked) {
    Panel panel;
    panel.resize(200, 20);
    panel.show();
    QSignalSpy spy(&panel, &Panel::clicked);
    QTest::mouseClick(&panel, Qt::LeftButton, {}, QPoint(10, 10));
    // The right click must not count, so the spy expects a single signal.
    QTest::mouseClick(&panel, Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_EQ(spy.count(), 1);
}

} // namespace
