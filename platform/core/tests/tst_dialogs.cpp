/*
 * Tests how the dialog functions send message and input boxes through a global screen and an
 * optional interceptor. The fixture saves the current screen, clears it for each test and puts it
 * back afterwards, so every test starts with no screen. RecordingScreen records box texts, beeps
 * and busy-pointer changes; it answers Yes to messages and returns the default text for input.
 * When there is no screen, or the screen cannot show boxes, MsgBox returns Answer::None and
 * InputBox returns nullopt. An interceptor answers boxes before the screen sees them.
 */
#include "platform/core/dialogs.h"

#include <QList>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Records what reaches the screen and answers Yes.
class RecordingScreen : public dlg::Screen {
public:
    // Tests can clear showing partway through to check that boxes stop reaching the screen.
    bool canShowBoxes() const override { return showing; }
    dlg::Answer message(const dlg::Box& box) override {
        texts << box.text;
        return dlg::Answer::Yes;
    }
    std::optional<QString> input(const dlg::Box& box) override {
        texts << box.text;
        // Returning the box's default text lets a test check which default reached the screen.
        return box.defaultText;
    }
    void beep() override { ++beeps; }
    void showBusyPointer(bool busy) override { pointer << busy; }

    bool showing = true;
    QStringList texts;
    int beeps = 0;
    QList<bool> pointer;
};

class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = dlg::currentScreen();
        // Clearing the screen gives each test a known start. TearDown restores the saved screen,
        // so other tests are unaffected.
        dlg::setScreen(nullptr);
    }
    void TearDown() override { dlg::setScreen(previous_); }

private:
    dlg::Screen* previous_ = nullptr;
};

TEST_F(DialogsTest, WithoutAScreenNothingWaits) {
    // This is an ASSERT because a leftover interceptor would answer the boxes itself and make the
    // checks below meaningless.
    ASSERT_EQ(dlg::currentInterceptor(), nullptr);
    EXPECT_FALSE(dlg::canShowBoxes());
    EXPECT_EQ(dlg::MsgBox("x", dlg::Icon::Error, dlg::Buttons::YesNo), dlg::Answer::None);
    EXPECT_EQ(dlg::InputBox("password"), std::nullopt);
    // With no screen, Beep must simply return.
    dlg::Beep();
}

TEST_F(DialogsTest, BoxesReachTheScreenOnlyWhereSomeoneCanAnswer) {
    RecordingScreen screen;
    dlg::setScreen(&screen);
    EXPECT_EQ(dlg::MsgBox("shown"), dlg::Answer::Yes);
    EXPECT_EQ(dlg::InputBox("asked", {}, "given"), QString("given"));
    dlg::Beep();
    screen.showing = false;
    // Once showing is false, neither box is recorded. So texts holds only the first two entries,
    // and the single Beep made before the switch counts once.
    EXPECT_EQ(dlg::MsgBox("not shown", dlg::Icon::Error, dlg::Buttons::YesNo), dlg::Answer::None);
    EXPECT_EQ(dlg::InputBox("not asked"), std::nullopt);
    EXPECT_EQ(screen.texts, QStringList({"shown", "asked"}));
    EXPECT_EQ(screen.beeps, 1);
}

TEST_F(DialogsTest, AnInterceptorTakesBoxesBeforeTheScreen) {
    struct Answering : dlg::Interceptor {
        dlg::Answer message(const dlg::Box&) override { return dlg::Answer::Cancel; }
        std::optional<QString> input(const dlg::Box&) override { return QString("typed"); }
    } answering;
    RecordingScreen screen;
    dlg::setScreen(&screen);
    dlg::setInterceptor(&answering);
    EXPECT_EQ(dlg::MsgBox("x", dlg::Icon::Question, dlg::Buttons::OkCancel), dlg::Answer::Cancel);
    EXPECT_EQ(dlg::InputBox("y"), QString("typed"));
    // This is reset by hand because the fixture restores only the screen, not the interceptor.
    dlg::setInterceptor(nullptr);
    EXPECT_TRUE(screen.texts.isEmpty());
}

TEST_F(DialogsTest, BusyPointerNestsToOneRestore) {
    RecordingScreen screen;
    dlg::setScreen(&screen);
    {
        dlg::BusyPointer busy;
        EXPECT_TRUE(dlg::isBusyPointer());
        // Calling setBusyPointer inside a BusyPointer scope must not add another change. The
        // screen sees true once, then false once when the scope ends.
        dlg::setBusyPointer();
    }
    EXPECT_FALSE(dlg::isBusyPointer());
    EXPECT_EQ(screen.pointer, QList<bool>({true, false}));
}

} // namespace
