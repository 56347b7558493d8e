/*
 * With screen boxes in use under the offscreen platform, no box can be shown, so MsgBox answers
 * None and InputBox gives no value instead of waiting; BusyPointer holds the wait cursor as the
 * override cursor for its scope only.
 */
#include "platform/widgets/message_boxes.h"

#include <QCursor>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

TEST(MessageBoxes, WithoutDisplayNothingWaits) {
    dlg::useScreenBoxes();
    ASSERT_NE(dlg::currentScreen(), nullptr);
    ASSERT_EQ(dlg::currentInterceptor(), nullptr);
    // Everything below depends on the offscreen platform; on a real display this assertion fails
    // before the no-display path is tested.
    ASSERT_EQ(QGuiApplication::platformName(), "offscreen");
    EXPECT_FALSE(dlg::canShowBoxes());
    EXPECT_EQ(dlg::MsgBox("x", dlg::Icon::Error, dlg::Buttons::YesNo), dlg::Answer::None);
    EXPECT_EQ(dlg::InputBox("password"), std::nullopt);
}

TEST(MessageBoxes, BusyPointerIsTheApplicationsWaitCursor) {
    dlg::useScreenBoxes();
    {
        dlg::BusyPointer busy;
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    // Leaving the scope must take the override off again, so a leftover cursor shows up here as
    // non-null.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace
