#pragma once

#include <QString>

class QListWidget;
class QWidget;

// The suite's file and window routines that work on a window's controls.

// The names of the files directly in the folder, in the list box. Throws
// Failure when the folder does not exist.
void FillFileList(QListWidget& list, const QString& folder);
// A Big5 text file into a text box (QLineEdit, QPlainTextEdit or QTextEdit)
// and back, CR LF in the file; a failure is reported under the routine's name.
void TxtLoadFile(const QString& path, QWidget& textBox);
void TxtSaveFile(const QString& path, QWidget& textBox);
// Puts the window inside the container, filling it.
void EmbedForm(QWidget& window, QWidget& container);
