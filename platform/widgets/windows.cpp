/*
 * Works out where a top-level window goes in twips and moves it there. The *Tw functions hold the
 * arithmetic, while center and bottomRight measure the screen and the window frame in twips, apply
 * it, and convert back to pixels. FocusReturn records the active window and the focused widget
 * when it is made, and gives them back when it goes.
 */
#include "platform/widgets/windows.h"

#include "platform/document/twips.h"

#include <QApplication>
#include <QWidget>

namespace windows {

int centerLeftTw(int screenWidthTw, int windowWidthTw) {
    return (screenWidthTw - windowWidthTw) / 2;
}
int centerTopTw(int screenHeightTw, int windowHeightTw) {
    // The bottom strip comes off the height before halving: with a 9000-twip screen and a
    // 3000-twip window, (9000 − 3000 − 375) / 2 = 2812 after integer division; a window taller
    // than the screen gets a negative top.
    return (screenHeightTw - windowHeightTw - kBottomStripTw) / 2;
}
int bottomRightLeftTw(int screenWidthTw, int windowWidthTw) {
    return screenWidthTw - windowWidthTw;
}
int bottomRightTopTw(int screenHeightTw, int windowHeightTw) {
    return screenHeightTw - windowHeightTw - kBottomStripTw;
}

namespace {
// The frame geometry includes the title bar and borders, so the window's outer edge is what gets
// placed.
QSize windowTw(const QWidget* w) {
    const QSize px = w->frameGeometry().size();
    return {twips::fromPxX(px.width()), twips::fromPxY(px.height())};
}
} // namespace

void center(QWidget* window) {
    if (!window) return;
    const QSize screen = twips::screenSizeTwips();
    const QSize size = windowTw(window);
    window->move(twips::toPxX(centerLeftTw(screen.width(), size.width())),
                 twips::toPxY(centerTopTw(screen.height(), size.height())));
}

void bottomRight(QWidget* window) {
    if (!window) return;
    const QSize screen = twips::screenSizeTwips();
    const QSize size = windowTw(window);
    window->move(twips::toPxX(bottomRightLeftTw(screen.width(), size.width())),
                 twips::toPxY(bottomRightTopTw(screen.height(), size.height())));
}

FocusReturn::FocusReturn() : window_(QApplication::activeWindow()), control_(QApplication::focusWidget()) {}

FocusReturn::~FocusReturn() {
    QWidget* window = window_;
    // The QPointer members read null once a widget is destroyed, so a window that has gone is
    // skipped.
    if (!window || !window->isVisible()) return;
    // set first: a window not active yet gives the focus to it as it comes forward
    QWidget* control = control_;
    if (control && control->window() == window && control->isVisible() && control->isEnabled())
        control->setFocus(Qt::ActiveWindowFocusReason);
    if (!window->isActiveWindow()) window->activateWindow();
}

} // namespace windows
