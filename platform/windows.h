#pragma once

class QWidget;

// Placing top-level windows on the screen, with the strip that is always kept
// free at the bottom of the screen (375 twips) for the task bar.
namespace windows {

inline constexpr int kBottomStripTw = 375;

// Left and top in twips for a window of the given size.
int centerLeftTw(int screenWidthTw, int windowWidthTw);
int centerTopTw(int screenHeightTw, int windowHeightTw);
int bottomRightLeftTw(int screenWidthTw, int windowWidthTw);
int bottomRightTopTw(int screenHeightTw, int windowHeightTw);

void center(QWidget* window);
void bottomRight(QWidget* window);

} // namespace windows
