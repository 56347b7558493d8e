/*
 * Computes where a top-level window goes on screen in twips and moves it there. The *Tw functions
 * hold the arithmetic with a strip reserved at the bottom, while Center and BottomRight measure
 * the screen and frame in twips, apply it and convert back to pixels.
 */
#include "platform/windows.h"

#include "platform/twips.h"

#include <QWidget>

namespace windows {

int CenterLeftTw(int screenWidthTw, int windowWidthTw) {
    return (screenWidthTw - windowWidthTw) / 2;
}
int CenterTopTw(int screenHeightTw, int windowHeightTw) {
    return (screenHeightTw - windowHeightTw - kBottomStripTw) / 2;
}
int BottomRightLeftTw(int screenWidthTw, int windowWidthTw) {
    return screenWidthTw - windowWidthTw;
}
int BottomRightTopTw(int screenHeightTw, int windowHeightTw) {
    // The window sits flush against the right edge and just above the strip: a 9000-twip screen
    // and a 3000-twip window give 6000 minus the strip. Nothing is clamped, so an oversized window
    // gets negative values.
    return screenHeightTw - windowHeightTw - kBottomStripTw;
}

namespace {
QSize windowTw(const QWidget* w) {
    const QSize px = w->frameGeometry().size();
    return {twips::FromPxX(px.width()), twips::FromPxY(px.height())};
}
} // namespace

// A null window is ignored rather than moved.
void Center(QWidget* window) {
    if (!window) return;
    const QSize screen = twips::ScreenSizeTwips();
    const QSize size = windowTw(window);
    window->move(twips::ToPxX(CenterLeftTw(screen.width(), size.width())),
                 twips::ToPxY(CenterTopTw(screen.height(), size.height())));
}

void BottomRight(QWidget* window) {
    if (!window) return;
    const QSize screen = twips::ScreenSizeTwips();
    const QSize size = windowTw(window);
    window->move(twips::ToPxX(BottomRightLeftTw(screen.width(), size.width())),
                 twips::ToPxY(BottomRightTopTw(screen.height(), size.height())));
}

} // namespace windows
