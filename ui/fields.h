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

void KeyToTab(int keyCode);
void KeyDownToTab(int keyCode, int shift);
void SelAllText(QLineEdit* field);
void FlashField(QWidget* control);

// The controls of a window: its child widgets, in creation order.
QList<QWidget*> controlsOf(QWidget* window);

void ClearFields(const QList<QWidget*>& controls);
void SetEditMode(const QList<QWidget*>& controls);
void SetTxtEditMode(const QList<QWidget*>& controls);
void SetViewMode(const QList<QWidget*>& controls);
void LoadCaptions(QWidget* window);
void FormBottomRight(QWidget* window);
void FormCenter(QWidget* window);

// For a drop-down list's key press: keyAscii is the typed character, set to 0
// when the list has taken it. mode 0 compares exactly, 1 ignoring case.
void CBOMatch(QComboBox* list, int& keyAscii, int mode = 1);
void MoveListItems(QListWidget* source, QListWidget* target);
void SetChildForm(QWidget* window, QWidget* container);
void CopyFormImage(QWidget* window);
void DispElaMsg(Panel* panel, const QString& text, int beeps = 2);
void Pause(double seconds);

// Field colours.
QColor editColor();
QColor lockedColor();
QColor flashColor();
QColor backColor(const QWidget* control);
void setBackColor(QWidget* control, const QColor& color);
