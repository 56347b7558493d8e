/*
 * Routes every message box, input box, beep and pointer change through one set of process-wide
 * state: an optional interceptor, an optional screen, a default title and a busy flag. Each public
 * call hands its work to onAppThread, and the worker then tries the interceptor first, then the
 * screen, and otherwise writes the box to standard error. Only the busy flag is read directly.
 */
#include "platform/core/dialogs.h"

#include "platform/core/app_thread.h"

#include <cstdio>

namespace dlg {
namespace {

Interceptor* g_interceptor = nullptr;
Screen* g_screen = nullptr;
QString g_title;
bool g_busy = false;

void toStderr(const Box& box) {
    std::fprintf(stderr, "[%s] %s\n", qUtf8Printable(box.title), qUtf8Printable(box.text));
}

} // namespace

void setInterceptor(Interceptor* interceptor) {
    g_interceptor = interceptor;
}
Interceptor* currentInterceptor() {
    return g_interceptor;
}

void setScreen(Screen* screen) {
    g_screen = screen;
}
Screen* currentScreen() {
    return g_screen;
}

void setTitle(const QString& title) {
    g_title = title;
}
QString Title() {
    return g_title;
}

bool canShowBoxes() {
    return g_screen && g_screen->canShowBoxes();
}

namespace {

Answer showMessage(const QString& text, Icon icon, Buttons buttons, const QString& title) {
    // An empty title falls back to the one set by setTitle, read when the box is shown.
    Box box{Box::Kind::Message, title.isEmpty() ? g_title : title, text, icon, buttons, {}, false};
    if (g_interceptor) return g_interceptor->message(box);
    // With no screen, or one that cannot show boxes, the box goes to standard error and the caller
    // gets Answer::None instead of waiting.
    if (!canShowBoxes()) {
        toStderr(box);
        return Answer::None;
    }
    return g_screen->message(box);
}

std::optional<QString> askInput(const QString& prompt, const QString& title, const QString& defaultText,
                                bool secret) {
    Box box{Box::Kind::Input,
            title.isEmpty() ? g_title : title,
            prompt,
            Icon::None,
            Buttons::OkCancel,
            defaultText,
            secret};
    if (g_interceptor) return g_interceptor->input(box);
    if (!canShowBoxes()) {
        toStderr(box);
        // The caller cannot tell this from a cancelled box.
        return std::nullopt;
    }
    return g_screen->input(box);
}

void beepOnce() {
    if (g_interceptor) {
        g_interceptor->beep();
        return;
    }
    // With neither an interceptor nor a screen the beep is dropped, with nothing written to
    // standard error.
    if (g_screen) g_screen->beep();
}

} // namespace

Answer MsgBox(const QString& text, Icon icon, Buttons buttons, const QString& title) {
    return onAppThread([&] { return showMessage(text, icon, buttons, title); });
}

std::optional<QString> InputBox(const QString& prompt, const QString& title, const QString& defaultText,
                                bool secret) {
    return onAppThread([&] { return askInput(prompt, title, defaultText, secret); });
}

void Beep() {
    onAppThread([] { beepOnce(); });
}

void setBusyPointer() {
    onAppThread([] {
        // The flag is not a count: repeated calls do nothing, and one setNormalPointer ends the
        // busy pointer however many came before.
        if (g_busy) return;
        g_busy = true;
        if (g_screen) g_screen->showBusyPointer(true);
    });
}

void setNormalPointer() {
    onAppThread([] {
        if (!g_busy) return;
        g_busy = false;
        if (g_screen) g_screen->showBusyPointer(false);
    });
}

bool isBusyPointer() {
    return g_busy;
}

} // namespace dlg
