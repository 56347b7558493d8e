/*
 * Checks that a window's place survives the trip through twips in the settings store, and that
 * missing values leave a window as it was.
 */
#include "app/windows/form_positions.h"

#include "platform/core/settings_store.h"
#include "platform/document/twips.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(FormPositions, SaveAndRestoreInTwips) {
    QWidget w;
    w.setObjectName("fmTest");
    w.setGeometry(100, 120, 300, 200);
    SaveFormPos("TESTAPP", w);
    EXPECT_EQ(store::GetSetting("TESTAPP", "fmTest", "WindowState"), "0");
    EXPECT_EQ(store::GetSetting("TESTAPP", "fmTest", "Width").toInt(), twips::fromPxX(300));

    QWidget other;
    other.setObjectName("fmTest");
    other.setGeometry(0, 0, 50, 50);
    // A different widget with the same object name gets the exact pixels back, since settings are
    // keyed by name.
    RestoreFormPos("TESTAPP", other);
    EXPECT_EQ(other.geometry(), QRect(100, 120, 300, 200));
}

TEST(FormPositions, MaximisedWithoutStoredValuesStaysMaximised) {
    QWidget w;
    w.setObjectName("fmNothingStored");
    w.setGeometry(10, 20, 200, 100);
    w.setWindowState(Qt::WindowMaximized);
    RestoreFormPos("TESTAPP", w);
    // With nothing stored, the noted maximised state is put back after being cleared, and the
    // normal size is kept.
    EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(w.normalGeometry().size(), QSize(200, 100));
}

} // namespace
