#pragma once

// The program's one entry: start-up up to the main window. Returns the exit
// code when start-up ends the program, or -1 when the window owns the run.
int Main();
