#include "purchase_summary/windows/fmMTL630.h"

#include "app/globals.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// However small the user makes the window, 列印 and 離開 stay whole on it.
TEST(QueryWindowSize, PrintAndExitStayReachableInTheSmallestWindow) {
    resetGlobals();
    fmMTL630 window;
    window.resize(200, 150);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (QPushButton* button : {window.cmdPrint, window.cmdExit}) {
        const QRect onWindow(button->mapTo(&window, QPoint(0, 0)), button->size());
        EXPECT_TRUE(window.rect().contains(onWindow)) << button->text().toStdString();
        EXPECT_EQ(button->visibleRegion().boundingRect(), button->rect()) << button->text().toStdString();
    }
}

} // namespace
