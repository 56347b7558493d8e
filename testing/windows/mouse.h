#pragma once

#include <QPoint>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace testing_support {

// A double click at a point of the widget as the desktop delivers it: press,
// release, press (taken for a double click) and release, each to the window
// under the mouse at that moment. QTest's double click on a widget sends the
// double-click event alone, without the click a pick list acts on.
inline void doubleClick(QWidget* widget, QPoint at = {}) {
    if (at.isNull()) at = widget->rect().center();
    QWindow* window = widget->window()->windowHandle();
    QTest::mouseDClick(window, Qt::LeftButton, {}, window->mapFromGlobal(widget->mapToGlobal(at)));
}

} // namespace testing_support
