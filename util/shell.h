#pragma once

#include <QString>

// Starting another program and waiting for it.
//
// The command line is split into the program and its arguments the way
// QProcess::splitCommand does (blanks separate, double quotes group, """ is a
// literal quote) and the program is started directly, never through a shell,
// so a file name from an update folder cannot run as a command. The program is
// looked up in PATH when it names no folder.
//
// The window style (0 hidden, 1 normal, 2 minimised, 3 maximised, 4 normal
// without focus, 5 shown, 6 minimised without focus; anything else is 6) is
// handed to the started program in its environment as KV_SHOWWINDOW, as the
// window system hands it over elsewhere, for the program to honour.
//
// On X11 (DISPLAY set and the server reachable) the started program's
// top-level window is the first window of the window manager's client list
// (or, with no window manager, of the screen's top-level windows) whose
// _NET_WM_PID is the process and which is not a transient of another window.
// Without X11 there are no windows to watch and the routines only wait.
//
// A failed start gives kShellStartFailed plus the error number (a negative
// number), and 0 from ShellHwnd. A program ended by a signal gives 128 plus
// the signal's number as its exit code, as shells report it.

inline constexpr long kShellStartFailed = -2147221504; // 0x80040000
inline constexpr int kShellDefaultStyle = 6;           // minimised without focus

// Outcomes of ShellWait.
inline constexpr long kWaitEnded = 0;
inline constexpr long kWaitTimeout = 258;
inline constexpr long kWaitAbandoned = 128; // cannot arise for a process here
inline constexpr long kWaitFailed = -1;

// Blocks (the user interface does not respond) until the program ends or the
// time-out passes; a negative time-out waits without limit. A program still
// running at the time-out is left running.
long ShellWait(const QString& commandLine, int windowStyle = -1, long timeoutMs = -1);

// Waits for the program to end, letting the user interface process its
// events every 100 milliseconds, and returns its exit code.
long ShellExitCode(const QString& commandLine, int windowStyle = -1);

// As ShellExitCode, and asks the program's top-level window to close
// (WM_DELETE_WINDOW) once its title begins with FINISHED in any case: the way
// a started program says that it is done.
long ShellFinished(const QString& commandLine, int windowStyle = -1);

// The X11 window id of the started program's top-level window, or 0. Waits a
// few seconds, with the user interface alive, for the program to show it.
quint32 ShellHwnd(const QString& commandLine, int windowStyle = -1);
