#pragma once

#include "platform/core/dialogs.h"

// The message boxes, input boxes, beep and busy pointer of a program with
// windows. A program installs them once at its start (before anything can
// report); until then, and in programs without windows, boxes go to standard
// error.
namespace dlg {

// Shows boxes through Qt's widgets from now on. Harmless when repeated.
void useScreenBoxes();

} // namespace dlg
