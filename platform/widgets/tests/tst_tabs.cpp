/*
 * Tests TabControl's switching signal. Each attempt to change the page emits switching with the
 * old index, the new index and a cancel flag, and a set flag keeps the old page. Attempts come
 * from a click, Ctrl+Tab, the arrow keys on the tab bar or selectTab.
 */
#include "platform/widgets/tabs.h"

#include <QLabel>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class TabsTest : public ::testing::Test {
protected:
    void SetUp() override {
        tabs.addTab(new QLabel("query"), "查詢條件");
        tabs.addTab(new QLabel("result"), "查詢結果");
        tabs.addTab(new QLabel("other"), "其他");
        tabs.resize(400, 300);
        tabs.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
        // The handler records each (from, to) pair and answers with refuse, so tests steer
        // cancelling through that field alone.
        QObject::connect(&tabs, &TabControl::switching, [this](int from, int to, bool* cancel) {
            calls.push_back({from, to});
            *cancel = refuse;
        });
    }
    void clickTab(int index) {
        QTest::mouseClick(tabs.tabBar(), Qt::LeftButton, {}, tabs.tabBar()->tabRect(index).center());
    }
    TabControl tabs;
    bool refuse = false;
    std::vector<std::pair<int, int>> calls;
};

TEST_F(TabsTest, ClickSwitchesAfterAskingWithOldAndNewTab) {
    clickTab(1);
    EXPECT_EQ(tabs.currentIndex(), 1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::make_pair(0, 1));
    clickTab(1); // already there: no switch event
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(TabsTest, CancelKeepsTheOldPageForClicksKeysAndProgram) {
    refuse = true;
    clickTab(1);
    EXPECT_EQ(tabs.currentIndex(), 0);
    QTest::keyClick(&tabs, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(tabs.currentIndex(), 0);
    tabs.tabBar()->setFocus();
    QTest::keyClick(tabs.tabBar(), Qt::Key_Right);
    EXPECT_EQ(tabs.currentIndex(), 0);
    EXPECT_FALSE(tabs.selectTab(2));
    EXPECT_EQ(tabs.currentIndex(), 0);
    // Four refused asks: the click, Ctrl+Tab, the Right key and selectTab(2).
    EXPECT_EQ(calls.size(), 4u);
    refuse = false;
    QTest::keyClick(tabs.tabBar(), Qt::Key_Right);
    EXPECT_EQ(tabs.currentIndex(), 1);
    EXPECT_TRUE(tabs.selectTab(0));
    EXPECT_EQ(calls.back(), std::make_pair(1, 0));
    // An index with no tab makes selectTab return false.
    EXPECT_FALSE(tabs.selectTab(7));
}

} // namespace
