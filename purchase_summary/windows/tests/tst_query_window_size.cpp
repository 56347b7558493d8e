#include "purchase_summary/windows/fmMTL630.h"

#include "app/globals.h"
#include "app/shutdown.h"
#include "platform/core/program.h"
#include "platform/core/settings_store.h"
#include "platform/document/twips.h"
#include "testing/recording_dialogs.h"
#include "ui/windows/fields.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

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

// The window opens where the user left it, as large as then and maximised if
// it was; at the bottom right of the screen only the first time, or when the
// place it was left at is on no screen now.
class QueryWindowPlace : public ::testing::Test {
protected:
    void SetUp() override {
        resetGlobals();
        QFile::remove(store::fileOf(program::id()));
        setEndProgramHandler([this](int code) { ended = code; });
    }
    void TearDown() override { setEndProgramHandler({}); }

    std::unique_ptr<fmMTL630> open() {
        auto w = std::make_unique<fmMTL630>();
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return w;
    }
    // Left with 結束 and its question answered yes.
    void leave(fmMTL630& w) {
        ended = -1;
        boxes.answer(dlg::Answer::Yes);
        QTest::mouseClick(w.cmdExit, Qt::LeftButton);
        EXPECT_EQ(ended, 0);
    }
    // Whether the window stands where FormBottomRight puts it (which then
    // leaves it there).
    static bool atBottomRight(QWidget& w) {
        const QPoint at = w.pos();
        FormBottomRight(&w);
        return w.pos() == at;
    }

    testing_support::RecordingDialogs boxes;
    int ended = -1;
};

TEST_F(QueryWindowPlace, OpensAtTheBottomRightUntilItHasBeenLeftSomewhere) {
    auto w = open();
    const QSize designed(twips::toPxX(10875), twips::toPxY(7800));
    EXPECT_EQ(w->size(), designed);
    EXPECT_TRUE(atBottomRight(*w)) << w->x() << "," << w->y();
    EXPECT_EQ(w->windowState(), Qt::WindowNoState);
}

TEST_F(QueryWindowPlace, ComesBackWhereAndHowItWasLeft) {
    const QRect moved(20, 30, twips::toPxX(11500), twips::toPxY(8100));
    const struct {
        const char* how;
        Qt::WindowState state;
    } cases[] = {{"normal", Qt::WindowNoState}, {"maximised", Qt::WindowMaximized}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        {
            auto w = open();
            w->setWindowState(Qt::WindowNoState);
            w->setGeometry(moved);
            w->setWindowState(c.state);
            QApplication::processEvents();
            leave(*w);
        }
        EXPECT_EQ(store::GetSetting(program::id(), "fmMTL630", "WindowState"),
                  QString::number(c.state == Qt::WindowMaximized ? 2 : 0));
        auto again = open();
        EXPECT_EQ(again->windowState(), c.state);
        EXPECT_EQ(again->windowState() == Qt::WindowNoState ? again->geometry() : again->normalGeometry(),
                  moved);
    }
}

TEST_F(QueryWindowPlace, APlaceOnNoScreenGivesWayToTheBottomRight) {
    const QSize larger(twips::toPxX(11500), twips::toPxY(8100));
    {
        auto w = open();
        w->setGeometry(QRect(QPoint(40, 50), larger));
        leave(*w);
    }
    // a screen that was to the right is gone
    store::SaveSetting(program::id(), "fmMTL630", "Left", QString::number(twips::fromPxX(5000)));
    auto w = open();
    EXPECT_EQ(w->size(), larger);
    EXPECT_TRUE(atBottomRight(*w)) << w->x() << "," << w->y();
}

} // namespace
