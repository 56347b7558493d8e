#pragma once

#include <QRect>
#include <QSize>

// Window and page measures are kept in twips (1/1440 inch) and turned into
// pixels by the screen's logical resolution only where something is drawn.
namespace twips {

inline constexpr int kPerInch = 1440;

double LogicalDpiX();
double LogicalDpiY();

int ToPxX(double tw);
int ToPxY(double tw);
int FromPxX(int px);
int FromPxY(int px);
QRect ToPx(int left, int top, int width, int height);
QSize ScreenSizeTwips();

} // namespace twips
