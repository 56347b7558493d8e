#pragma once

#include <QString>

class fmMTL630;

// The program's one entry: start-up up to the main window. Returns the exit
// code when start-up ends the program, or -1 when the shown window owns the run.
int Main();

// The main window once start-up has created it.
fmMTL630* mainWindow();

// Held for the whole run by the first copy of the program; false in a second
// copy of the same user. Throws Failure when the lock cannot be made at all.
// A second copy asks the first, at its socket, to bring its window forward,
// and ends with 0.
bool takeSingleInstance();
// Also stops listening for later starts.
void releaseSingleInstance();
QString singleInstanceLockPath();
QString runningCopySocketPath();

// Closes and deletes the main window (tests start the program more than once).
void destroyMainWindow();
