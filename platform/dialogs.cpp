/*
 * Shows message boxes, text prompts, a beep and a wait cursor through free functions that share
 * three pieces of module state: an interceptor pointer, a default title and a busy flag. MsgBox
 * and InputBox first pack their arguments into a Box record. If an interceptor is set, the Box
 * goes to it and Qt is never touched. Otherwise a modal Qt dialog opens only when a widget
 * application with a visible platform is running; if not, the box is printed to stderr and the
 * call returns no answer. Beep also defers to the interceptor; the busy-pointer pair does not.
 */
#include "platform/dialogs.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QWidget>

#include <cstdio>

namespace dlg {
namespace {

// Stored as given and never deleted here; a caller passes nullptr to restore the Qt path.
Interceptor* g_interceptor = nullptr;
QString g_title;
// Tracks whether setBusyPointer is in effect, so repeated calls push at most one override cursor.
bool g_busy = false;

// Icon::None, and any value outside the enum, end up as NoIcon.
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
    case Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// The trailing Ok is reached only for a value outside the enum.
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
    return QMessageBox::Ok;
}

// Any result code other than these four becomes Answer::None.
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
        return Answer::None;
    }
}

// Only the title and text are printed, so an input box's default text and secret flag never reach
// stderr.
void toStderr(const Box& box) {
    std::fprintf(stderr, "[%s] %s\n", qUtf8Printable(box.title), qUtf8Printable(box.text));
}

} // namespace

void setInterceptor(Interceptor* interceptor) {
    g_interceptor = interceptor;
}
Interceptor* currentInterceptor() {
    return g_interceptor;
}

void setTitle(const QString& title) {
    g_title = title;
}
QString Title() {
    return g_title;
}

// Requires a QApplication, not just a QGuiApplication or QCoreApplication, and a platform that
// draws to a screen; under offscreen or minimal a modal dialog would wait for an answer nobody can
// give.
bool canShowBoxes() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

Answer MsgBox(const QString& text, Icon icon, Buttons buttons, const QString& title) {
    // An empty title falls back to the one given to setTitle.
    Box box{Box::Kind::Message, title.isEmpty() ? g_title : title, text, icon, buttons, {}, false};
    if (g_interceptor) return g_interceptor->message(box);
    if (!canShowBoxes()) {
        toStderr(box);
        return Answer::None;
    }
    // With no active window the parent is null and the box opens top-level.
    QMessageBox mb(toQt(icon), box.title, text, toQt(buttons), QApplication::activeWindow());
    return fromQt(mb.exec());
}

std::optional<QString> InputBox(const QString& prompt, const QString& title, const QString& defaultText,
                                bool secret) {
    Box box{Box::Kind::Input,
            title.isEmpty() ? g_title : title,
            prompt,
            Icon::None,
            Buttons::OkCancel,
            defaultText,
            secret};
    // The interceptor's result is passed through unchanged, including nullopt.
    if (g_interceptor) return g_interceptor->input(box);
    if (!canShowBoxes()) {
        toStderr(box);
        return std::nullopt;
    }
    bool ok = false;
    const QString value =
        QInputDialog::getText(QApplication::activeWindow(), box.title, prompt,
                              secret ? QLineEdit::Password : QLineEdit::Normal, defaultText, &ok);
    // Cancel and the stderr fallback both give nullopt, while an accepted empty text gives an
    // empty string.
    if (!ok) return std::nullopt;
    return value;
}

void Beep() {
    if (g_interceptor) {
        g_interceptor->beep();
        return;
    }
    // Without a QApplication nothing happens.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::beep();
}

void setBusyPointer() {
    if (g_busy) return;
    g_busy = true;
    // The flag is set even without a GUI application, so isBusyPointer still reports what was
    // requested.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

void setNormalPointer() {
    if (!g_busy) return;
    g_busy = false;
    // Pops every override cursor on the stack, including any pushed by other code, not only the
    // one pushed by setBusyPointer.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
}

bool isBusyPointer() {
    return g_busy;
}

} // namespace dlg
