/*
 * Calls f with the active modal widget once one appears, checking again every 10 ms through
 * single-shot timers; the lambda holds its own shared pointer so it can reschedule itself.
 */
#include "platform/tests/support/modal.h"

#include <QApplication>
#include <QTimer>

#include <memory>

namespace testing_support {

void WhenModal(std::function<void(QWidget*)> f) {
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [f, poll] {
        if (QWidget* w = QApplication::activeModalWidget())
            f(w);
        else
            QTimer::singleShot(10, *poll);
    };
    QTimer::singleShot(0, *poll);
}

} // namespace testing_support
