/*
 * Implements the shared field conventions of the input windows on Qt widgets. Controls are picked
 * either by widget type through qobject_cast or by the three-letter object-name prefix from
 * prefixOf. Every colour change goes through setBackColor, which picks the Base or Window palette
 * role by widget kind. Enter and the arrow keys move focus through moveFocus, which walks Qt's
 * focus chain. Several routines throw Failure 91 on a null object, while CBOMatch and DispElaMsg
 * catch their own failures and log them through WriteErr.
 */
#include "ui/windows/fields.h"

#include "app/logs.h"
#include "app/settings.h"
#include "platform/core/dialogs.h"
#include "platform/core/failure.h"
#include "platform/core/program.h"
#include "platform/widgets/panel.h"
#include "platform/widgets/windows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>
#include <QThread>

namespace {

QString prefixOf(const QWidget* w) {
    return w->objectName().left(3);
}

// Line edits, combo boxes and scroll areas (which include text edits and list widgets) paint their
// face with QPalette::Base; any other widget uses QPalette::Window.
bool usesBase(const QWidget* w) {
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractScrollArea*>(w);
}

// Waits while the window keeps handling its events.
void waitProcessing(int ms) {
    // Events, including the repaints of a flash, keep being handled until the deadline; each
    // processEvents call is given the time left, never below 1 ms.
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents,
                                    int(std::max<qint64>(1, deadline.remainingTime())));
}

// Skips widgets of other windows, widgets without tab focus, disabled ones, ones hidden within the
// window and ones with a focus proxy. Returns without moving when nothing has focus, the chain
// breaks, or the walk comes back to the start.
void moveFocus(bool forward) {
    QWidget* from = QApplication::focusWidget();
    if (!from) return;
    QWidget* window = from->window();
    QWidget* w = from;
    for (;;) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == from) return;
        if (w->window() == window && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled() &&
            w->isVisibleTo(window) && !w->focusProxy()) {
            w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

bool hasTabStop(const QWidget* w) {
    return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

// A field with Qt::TabFocus becomes writable in the edit colour; one without becomes read-only in
// the locked colour. Widgets outside the three text classes are left untouched.
void setTextFieldMode(QWidget* w) {
    const bool editable = hasTabStop(w);
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setReadOnly(!editable);
    else if (auto* t = qobject_cast<QTextEdit*>(w))
        t->setReadOnly(!editable);
    else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        p->setReadOnly(!editable);
    else
        return;
    setBackColor(w, editable ? editColor() : lockedColor());
}

bool isTextField(const QWidget* w) {
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w);
}

void lockTextField(QWidget* w) {
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setReadOnly(true);
    else if (auto* t = qobject_cast<QTextEdit*>(w))
        t->setReadOnly(true);
    else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        p->setReadOnly(true);
    else
        return;
    setBackColor(w, lockedColor());
}

} // namespace

QColor editColor() {
    return QColor(255, 255, 192);
}
QColor lockedColor() {
    return QColor(224, 224, 224);
}
QColor flashColor() {
    return QColor(255, 0, 0);
}

QColor backColor(const QWidget* control) {
    return control->palette().color(usesBase(control) ? QPalette::Base : QPalette::Window);
}

// Writes the same role that backColor reads, so a colour saved with backColor restores exactly. A
// widget on the Window role paints its background only with autoFillBackground on.
void setBackColor(QWidget* control, const QColor& color) {
    QPalette pal = control->palette();
    pal.setColor(usesBase(control) ? QPalette::Base : QPalette::Window, color);
    control->setPalette(pal);
    if (!usesBase(control)) control->setAutoFillBackground(true);
}

// Named keys come from the table. F1 to F12 map to 112 onward, so F8 gives 112 + 7 = 119,
// keycode::F8. Digits and letters return their Qt key value, which for A to Z is the upper-case
// character code.
int keyCodeOf(const QKeyEvent* event) {
    const int key = event->key();
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return keycode::Enter;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return keycode::Tab;
    case Qt::Key_Escape:
        return keycode::Escape;
    case Qt::Key_Space:
        return keycode::Space;
    case Qt::Key_Left:
        return keycode::Left;
    case Qt::Key_Up:
        return keycode::Up;
    case Qt::Key_Right:
        return keycode::Right;
    case Qt::Key_Down:
        return keycode::Down;
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Delete:
        return 46;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Home:
        return 36;
    default:
        break;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return 112 + (key - Qt::Key_F1);
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)) return key;
    return 0;
}

void KeyToTab(int keyCode) {
    if (keyCode == keycode::Enter || keyCode == keycode::Down)
        moveFocus(true);
    else if (keyCode == keycode::Up)
        moveFocus(false);
}

void KeyDownToTab(int keyCode, int) {
    KeyToTab(keyCode);
}

void SelAllText(QLineEdit* field) {
    if (!field) throw Failure(91, QStringLiteral("Object variable or With block variable not set"));
    // Selects from position 0 over the full text; an empty field gets an empty selection.
    field->setSelection(0, int(field->text().size()));
}

// The colour is read once before flashing, so each cycle restores it. Two cycles of 200 ms red and
// 200 ms original take about 0.8 s, with events handled throughout. Focus goes only to an enabled
// control that accepts focus.
void FlashField(QWidget* control) {
    if (!control) return;
    const QColor original = backColor(control);
    for (int i = 0; i < 2; ++i) {
        setBackColor(control, flashColor());
        waitProcessing(200);
        setBackColor(control, original);
        waitProcessing(200);
    }
    if (control->focusPolicy() != Qt::NoFocus && control->isEnabled())
        control->setFocus(Qt::OtherFocusReason);
}

QList<QWidget*> controlsOf(QWidget* window) {
    return window ? window->findChildren<QWidget*>() : QList<QWidget*>();
}

// A txt control that is a line, text or plain text edit is emptied. An editable cbo combo loses
// its typed text; a non-editable one loses its selection (index -1).
void ClearFields(const QList<QWidget*>& controls) {
    for (QWidget* w : controls) {
        const QString prefix = prefixOf(w);
        if (prefix == QLatin1String("txt")) {
            if (auto* e = qobject_cast<QLineEdit*>(w))
                e->clear();
            else if (auto* t = qobject_cast<QTextEdit*>(w))
                t->clear();
            else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
                p->clear();
        } else if (prefix == QLatin1String("cbo")) {
            if (auto* c = qobject_cast<QComboBox*>(w)) {
                if (c->isEditable())
                    c->setEditText(QString());
                else
                    c->setCurrentIndex(-1);
            }
        }
    }
}

// Selects by widget type, not prefix. Check boxes are left alone here, although SetViewMode
// disables them.
void SetEditMode(const QList<QWidget*>& controls) {
    for (QWidget* w : controls) {
        if (isTextField(w)) {
            setTextFieldMode(w);
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            c->setEnabled(true);
            setBackColor(c, editColor());
        } else if (auto* o = qobject_cast<QRadioButton*>(w)) {
            o->setEnabled(true);
        }
    }
}

void SetTxtEditMode(const QList<QWidget*>& controls) {
    for (QWidget* w : controls)
        if (prefixOf(w) == QLatin1String("txt")) setTextFieldMode(w);
}

// Selects by prefix: txt fields become read-only whatever their tab stop, and cbo, opt and chk
// controls are disabled.
void SetViewMode(const QList<QWidget*>& controls) {
    for (QWidget* w : controls) {
        const QString prefix = prefixOf(w);
        if (prefix == QLatin1String("txt")) {
            lockTextField(w);
        } else if (prefix == QLatin1String("cbo")) {
            w->setEnabled(false);
            setBackColor(w, lockedColor());
        } else if (prefix == QLatin1String("opt") || prefix == QLatin1String("chk")) {
            w->setEnabled(false);
        }
    }
}

// The section is the window's object name, and key frmCaption gives the title. A control's key is
// its object name plus its index property when set, so cmdSave with index 2 reads key cmdSave2.
// The cast order decides which setter applies.
void LoadCaptions(QWidget* window) {
    if (!window) return;
    const QString file = program::folder() + QLatin1Char('/') + kCaptionFile;
    if (!QFileInfo::exists(file)) return;
    const QString section = window->objectName();
    const QString caption = ReadIni(file, section, QStringLiteral("frmCaption"));
    if (!caption.isEmpty()) window->setWindowTitle(caption);
    for (QWidget* w : controlsOf(window)) {
        const QString prefix = prefixOf(w);
        if (prefix != QLatin1String("lbl") && prefix != QLatin1String("cmd") &&
            prefix != QLatin1String("fra"))
            continue;
        QString key = w->objectName();
        const QVariant index = w->property("index");
        if (index.isValid()) key += QString::number(index.toInt());
        const QString text = ReadIni(file, section, key);
        if (text.isEmpty()) continue;
        if (auto* l = qobject_cast<QLabel*>(w))
            l->setText(text);
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            b->setText(text);
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            g->setTitle(text);
        else if (auto* p = qobject_cast<Panel*>(w))
            p->setCaption(text);
    }
}

void FormBottomRight(QWidget* window) {
    windows::bottomRight(window);
}

void FormCenter(QWidget* window) {
    windows::center(window);
}

// Codes up to 32 (control keys and Space) pass through untouched. For example, with text "Ta", the
// cursor at 2 and key 'i', wanted is "Tai". The item "Taipei" matches, the edit shows "Taipei",
// and setSelection(6, 3 - 6) selects backwards the three untyped characters. Without a match the
// index goes to -1 and the typed text stays.
void CBOMatch(QComboBox* list, int& keyAscii, int mode) {
    try {
        if (keyAscii <= 32) return;
        QLineEdit* edit = list->lineEdit();
        if (!edit) throw Failure(FailNo::Generic, QStringLiteral("The list has no edit part"));
        const QString current = edit->text();
        const int selStart = edit->hasSelectedText() ? int(edit->selectionStart()) : edit->cursorPosition();
        const int selLength = edit->hasSelectedText() ? int(edit->selectedText().size()) : 0;
        const QString wanted =
            current.left(selStart) + QString(QChar(char16_t(keyAscii))) + current.mid(selStart + selLength);
        // Cleared before the search, so the key counts as taken even when nothing matches or a
        // later step throws.
        keyAscii = 0;
        const Qt::CaseSensitivity cs = mode == 0 ? Qt::CaseSensitive : Qt::CaseInsensitive;
        int found = -1;
        for (int i = 0; i < list->count(); ++i) {
            if (list->itemText(i).startsWith(wanted, cs)) {
                found = i;
                break;
            }
        }
        if (found >= 0) {
            list->setCurrentIndex(found);
            edit->setText(list->itemText(found));
        } else {
            list->setCurrentIndex(-1);
            list->setEditText(wanted);
        }
        const int length = int(edit->text().size());
        edit->setSelection(length, int(wanted.size()) - length); // selects the completed remainder
    } catch (...) {
        WriteErr(QStringLiteral("basBase_CBOMatch"));
    }
}

// Walking from the last item to the first keeps removals from shifting the indexes still to visit.
// As a result, the moved items land in the target in reverse order. Only the text and the
// Qt::UserRole data are carried over.
void MoveListItems(QListWidget* source, QListWidget* target) {
    if (!source || !target)
        throw Failure(91, QStringLiteral("Object variable or With block variable not set"));
    for (int i = source->count() - 1; i >= 0; --i) {
        QListWidgetItem* item = source->item(i);
        if (!item->isSelected()) continue;
        auto* moved = new QListWidgetItem(item->text());
        moved->setData(Qt::UserRole, item->data(Qt::UserRole));
        target->addItem(moved);
        delete source->takeItem(i);
    }
}

void SetChildForm(QWidget* window, QWidget* container) {
    if (!window || !container)
        throw Failure(91, QStringLiteral("Object variable or With block variable not set"));
    // Qt::Widget replaces the window flags, so the window is embedded in the container instead of
    // standing as a top-level window.
    window->setParent(container, Qt::Widget);
}

void CopyFormImage(QWidget* window) {
    if (!window) throw Failure(91, QStringLiteral("Object variable or With block variable not set"));
    QClipboard* clip = QGuiApplication::clipboard();
    clip->clear();
    clip->setImage(window->grab().toImage());
}

// The explicit repaint shows the caption and full progress at once, because the beeps and Pause
// that follow block the thread and no paint event would run before the progress returns to 0.
void DispElaMsg(Panel* panel, const QString& text, int beeps) {
    try {
        if (!panel) throw Failure(91, QStringLiteral("Object variable or With block variable not set"));
        panel->setCaption(text);
        panel->setProgress(100);
        panel->repaint();
        for (int i = 0; i < beeps; ++i)
            dlg::Beep();
        Pause(0.2);
        panel->setProgress(0);
    } catch (...) {
        WriteErr(QStringLiteral("DispElaMsg"));
    }
}

// Milliseconds are truncated: 0.2 gives 200 and 0.0005 gives 0. A zero or negative time returns at
// once. msleep blocks the calling thread, so on the GUI thread no events are handled meanwhile.
void Pause(double seconds) {
    const long ms = static_cast<long>(seconds * 1000);
    if (ms > 0) QThread::msleep(static_cast<unsigned long>(ms));
}
