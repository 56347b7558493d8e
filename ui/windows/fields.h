#pragma once

#include <QColor>
#include <QList>
#include <QString>

class Panel;
class QComboBox;
class QKeyEvent;
class QLineEdit;
class QListWidget;
class QWidget;

// The conventions every input window follows: Enter and the arrows move between
// fields, a field's text is selected on entry, editable and locked fields have
// fixed colours, messages flash in the window's message panel. Several routines
// find their controls by the first three letters of the control's object name
// ("txt", "cbo", "opt", "chk", "lbl", "cmd", "fra"). A control of an indexed
// group carries its index in the dynamic property "index".

namespace keycode {
inline constexpr int Tab = 9;
inline constexpr int Enter = 13;
inline constexpr int Escape = 27;
inline constexpr int Space = 32;
inline constexpr int Left = 37;
inline constexpr int Up = 38;
inline constexpr int Right = 39;
inline constexpr int Down = 40;
inline constexpr int F8 = 119;
} // namespace keycode

// The suite's key code of a key event (Enter 13, Up 38, F8 119, letters in
// upper case, ...); 0 for keys without one.
int keyCodeOf(const QKeyEvent* event);

inline const QString kCaptionFile = QStringLiteral("Caption.txt");

// Enter or Down moves the focus to the next control in tab order, Up to the
// previous one; other keys do nothing (the shift state is ignored).
void KeyToTab(int keyCode);
void KeyDownToTab(int keyCode, int shift);
// Selects the field's whole text.
void SelAllText(QLineEdit* field);
// Flashes the control's background red twice, then gives it the focus; a step
// that fails is skipped.
void FlashField(QWidget* control);

// The controls of a window: its child widgets, in creation order.
QList<QWidget*> controlsOf(QWidget* window);

// These skip a control that lacks what they change and never fail.
// Empties every "txt" and "cbo" control.
void ClearFields(const QList<QWidget*>& controls);
// Text fields editable or locked by their tab stop; lists and options enabled.
void SetEditMode(const QList<QWidget*>& controls);
// The text-field half of SetEditMode, the fields chosen by the "txt" prefix.
void SetTxtEditMode(const QList<QWidget*>& controls);
// Locks or disables every "txt", "cbo", "opt" and "chk" control.
void SetViewMode(const QList<QWidget*>& controls);
// The captions of the window and its labels, buttons and frames from the
// caption file's section for the window; a missing section or key keeps the
// designed caption.
void LoadCaptions(QWidget* window);
// Places the window at the bottom right, or the centre, of its screen.
void FormBottomRight(QWidget* window);
void FormCenter(QWidget* window);

// For a drop-down list's key press: keyAscii is the typed character, set to 0
// when the list has taken it. mode 0 compares exactly, 1 ignoring case.
void CBOMatch(QComboBox* list, int& keyAscii, int mode = 1);
// Moves the selected entries of one list box to the other.
void MoveListItems(QListWidget* source, QListWidget* target);
// Makes the window a child window inside the container.
void SetChildForm(QWidget* window, QWidget* container);
// Puts an image of the window on the clipboard.
void CopyFormImage(QWidget* window);
// Shows the text in the message panel with a 0.2-second flash and the beeps.
void DispElaMsg(Panel* panel, const QString& text, int beeps = 2);
// Suspends the program (the window too) for that many seconds.
void Pause(double seconds);

// Field colours.
QColor editColor();
QColor lockedColor();
QColor flashColor();
QColor backColor(const QWidget* control);
void setBackColor(QWidget* control, const QColor& color);
