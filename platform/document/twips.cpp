/*
 * Converts twips to pixels and back using the primary screen's logical DPI, rounding to the
 * nearest whole unit. With no GUI application object, the conversions assume 96 DPI and the screen
 * size assumes 1024x768 pixels.
 */
#include "platform/document/twips.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace twips {
namespace {
QScreen* screen() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
    return QGuiApplication::primaryScreen();
}
} // namespace

double logicalDpiX() {
    QScreen* s = screen();
    return s ? s->logicalDotsPerInchX() : 96.0;
}

double logicalDpiY() {
    QScreen* s = screen();
    return s ? s->logicalDotsPerInchY() : 96.0;
}

int toPxX(double tw) {
    // At 96 DPI, 720 twips (half an inch) give 720*96/1440 = 48 px.
    return static_cast<int>(std::lround(tw * logicalDpiX() / kPerInch));
}
int toPxY(double tw) {
    return static_cast<int>(std::lround(tw * logicalDpiY() / kPerInch));
}
int fromPxX(int px) {
    return static_cast<int>(std::lround(px * kPerInch / logicalDpiX()));
}
int fromPxY(int px) {
    return static_cast<int>(std::lround(px * kPerInch / logicalDpiY()));
}

QRect toPx(int left, int top, int width, int height) {
    return QRect(toPxX(left), toPxY(top), toPxX(width), toPxY(height));
}

QSize screenSizeTwips() {
    QScreen* s = screen();
    if (!s) return QSize(fromPxX(1024), fromPxY(768));
    const QRect g = s->geometry();
    return QSize(fromPxX(g.width()), fromPxY(g.height()));
}

} // namespace twips
