#pragma once

#include <QRect>
#include <QSize>

// Window and page measures are kept in twips (1/1440 inch) and turned into
// pixels by the screen's logical resolution only where something is drawn.
namespace twips {

inline constexpr int kPerInch = 1440;

double logicalDpiX();
double logicalDpiY();

int toPxX(double tw);
int toPxY(double tw);
int fromPxX(int px);
int fromPxY(int px);
QRect toPx(int left, int top, int width, int height);
QSize screenSizeTwips();

} // namespace twips
