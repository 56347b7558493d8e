/*
 * Maps the platform's dialog requests onto Qt widgets: a message box with its icon and buttons, a
 * text input box, the system beep and the wait cursor. The small converters translate the portable
 * icon, button and answer values to and from Qt's. ScreenBoxes performs each request, and
 * useScreenBoxes installs one lasting instance as the active screen. Every entry point first
 * checks that the running application object can actually show widgets or cursors.
 */
#include "platform/widgets/message_boxes.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QWidget>

namespace dlg {
namespace {

QMessageBox::Icon toQt(Icon icon) {
    switch (icon) {
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::Warning:
        return QMessageBox::Warning;
    case Icon::Error:
        return QMessageBox::Critical;
    case Icon::Question:
        return QMessageBox::Question;
    // Icon::None, and any value the switch does not list, gives a box without an icon.
    case Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons toQt(Buttons buttons) {
    switch (buttons) {
    case Buttons::Ok:
        return QMessageBox::Ok;
    case Buttons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case Buttons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case Buttons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    // Reached only by a value outside the listed enumerators; a lone Ok keeps the box answerable.
    return QMessageBox::Ok;
}

Answer fromQt(int button) {
    switch (button) {
    case QMessageBox::Ok:
        return Answer::Ok;
    case QMessageBox::Cancel:
        return Answer::Cancel;
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        // Any button not offered by toQt, such as a box closed without an escape button, reads as
        // no answer.
        return Answer::None;
    }
}

class ScreenBoxes : public Screen {
public:
    // Offscreen and minimal platforms have nobody to answer a box.
    bool canShowBoxes() const override {
        // A plain QCoreApplication or a QGuiApplication cannot host QMessageBox, so widgets need a
        // QApplication.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
        const QString platform = QGuiApplication::platformName();
        return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
    }

    Answer message(const Box& box) override {
        // The active window may be null when none is focused; the box then opens unparented.
        QMessageBox mb(toQt(box.icon), box.title, box.text, toQt(box.buttons), QApplication::activeWindow());
        return fromQt(mb.exec());
    }

    std::optional<QString> input(const Box& box) override {
        bool ok = false;
        const QString value =
            QInputDialog::getText(QApplication::activeWindow(), box.title, box.text,
                                  box.secret ? QLineEdit::Password : QLineEdit::Normal, box.defaultText, &ok);
        // Cancel gives nullopt, so an accepted empty entry stays distinct from a refused one.
        if (!ok) return std::nullopt;
        return value;
    }

    void beep() override {
        if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::beep();
    }

    void showBusyPointer(bool busy) override {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
        if (busy) {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            return;
        }
        // Qt stacks override cursors, so one call with false unwinds every busy pointer set by
        // nested calls.
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }
};

} // namespace

void useScreenBoxes() {
    // The function-local static lives until program exit, so the pointer handed to setScreen never
    // dangles.
    static ScreenBoxes boxes;
    setScreen(&boxes);
}

} // namespace dlg
