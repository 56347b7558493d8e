#pragma once

#include <QString>

#include <memory>

// The X11 side of the starting routines: finding a process's top-level window,
// reading its title and asking it to close, through xcb.
namespace x11 {

class Display {
public:
    // Connects to the server DISPLAY names; ok() is false without one.
    Display();
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    bool ok() const;

    // The first window of the window manager's client list (the screen's
    // mapped top-level windows when no window manager keeps one) whose
    // _NET_WM_PID is pid and which is no transient of another window; 0 when
    // there is none.
    quint32 topLevelWindowOf(qint64 pid);
    // _NET_WM_NAME, else WM_NAME, at most 256 characters; empty when the
    // window has gone.
    QString Title(quint32 window);
    // WM_DELETE_WINDOW for windows that take it, else the client is cut off
    // as a window manager does.
    void requestClose(quint32 window);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace x11
