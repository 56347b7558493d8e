#pragma once

class QWidget;

// Placing top-level windows on the screen, with the strip that is always kept
// free at the bottom of the screen (375 twips) for the task bar.
namespace windows {

inline constexpr int kBottomStripTw = 375;

// Left and top in twips for a window of the given size.
int CenterLeftTw(int screenWidthTw, int windowWidthTw);
int CenterTopTw(int screenHeightTw, int windowHeightTw);
int BottomRightLeftTw(int screenWidthTw, int windowWidthTw);
int BottomRightTopTw(int screenHeightTw, int windowHeightTw);

void Center(QWidget* window);
void BottomRight(QWidget* window);

} // namespace windows
