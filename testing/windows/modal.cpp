#include "testing/windows/modal.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace testing_support {

void whenModal(const std::function<void(QWidget*)>& f) {
    // owned by the application, so a modal window that never comes leaks nothing
    auto* poll = new QTimer(qApp);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, f] {
        QWidget* w = QApplication::activeModalWidget();
        // a window still filling itself (a long report being laid out) is
        // acted on once it is done
        if (!w || w->property("busy").toBool()) return;
        poll->stop();
        poll->deleteLater();
        f(w);
    });
    poll->start();
}

} // namespace testing_support
