/*
 * Converts between twips and pixels by the primary screen's logical DPI, rounding each result to
 * the nearest integer. Without a QGuiApplication it takes 96 DPI and a 1024 by 768 pixel screen.
 */
#include "platform/twips.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace twips {
namespace {
QScreen* screen() {
    // A plain QCoreApplication has no screens, so primaryScreen is not asked for.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
    return QGuiApplication::primaryScreen();
}
} // namespace

double LogicalDpiX() {
    QScreen* s = screen();
    return s ? s->logicalDotsPerInchX() : 96.0;
}

double LogicalDpiY() {
    QScreen* s = screen();
    return s ? s->logicalDotsPerInchY() : 96.0;
}

int ToPxX(double tw) {
    // At 96 DPI, 1440 twips give 96 pixels and 15 twips give one pixel.
    return static_cast<int>(std::lround(tw * LogicalDpiX() / kPerInch));
}
int ToPxY(double tw) {
    return static_cast<int>(std::lround(tw * LogicalDpiY() / kPerInch));
}
int FromPxX(int px) {
    return static_cast<int>(std::lround(px * kPerInch / LogicalDpiX()));
}
int FromPxY(int px) {
    return static_cast<int>(std::lround(px * kPerInch / LogicalDpiY()));
}

QRect ToPx(int left, int top, int width, int height) {
    return QRect(ToPxX(left), ToPxY(top), ToPxX(width), ToPxY(height));
}

QSize ScreenSizeTwips() {
    QScreen* s = screen();
    if (!s) return QSize(FromPxX(1024), FromPxY(768));
    const QRect g = s->geometry();
    return QSize(FromPxX(g.width()), FromPxY(g.height()));
}

} // namespace twips
