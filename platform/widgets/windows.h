#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

// Placing top-level windows on the screen, with the strip that is always kept
// free at the bottom of the screen (375 twips) for the task bar.
namespace windows {

inline constexpr int kBottomStripTw = 375;

// Left and top in twips for a window of the given size.
int centerLeftTw(int screenWidthTw, int windowWidthTw);
int centerTopTw(int screenHeightTw, int windowHeightTw);
int bottomRightLeftTw(int screenWidthTw, int windowWidthTw);
int bottomRightTopTw(int screenHeightTw, int windowHeightTw);

void center(QWidget* window);
void bottomRight(QWidget* window);

// Held while a pick window is open: when it goes, the window that was active
// before comes forward again with the keyboard in the control that had it.
// The desktop does that after a pick from the keyboard, but after a pick with
// the mouse (the window hidden under the click) it left no window active and
// the next key went nowhere.
class FocusReturn {
public:
    FocusReturn();
    ~FocusReturn();
    FocusReturn(const FocusReturn&) = delete;
    FocusReturn& operator=(const FocusReturn&) = delete;

private:
    QPointer<QWidget> window_;
    QPointer<QWidget> control_;
};

} // namespace windows

// A window the program has one of, made and loaded on its first use and kept
// (closing it hides it) until it is unloaded; the next use after that makes
// it afresh. Never destroyed with the program's static objects: a window must
// go before the application object, so one still loaded at the end goes with
// the process.
template <class Window> class LoadedOnFirstUse {
public:
    // load runs once on each new window; a load that throws leaves the window
    // made, for the window's own handler to report.
    explicit LoadedOnFirstUse(std::function<void(Window&)> load = {}) : load_(std::move(load)) {}
    LoadedOnFirstUse(const LoadedOnFirstUse&) = delete;
    LoadedOnFirstUse& operator=(const LoadedOnFirstUse&) = delete;

    Window& get() {
        if (!window_) {
            window_ = new Window;
            if (load_) load_(*window_);
        }
        return *window_;
    }
    bool isLoaded() const { return window_ != nullptr; }
    void unload() {
        delete window_;
        window_ = nullptr;
    }

private:
    std::function<void(Window&)> load_;
    Window* window_ = nullptr;
};
