// Test program for the window routines: shows a top-level window titled
// "working" (and, before it, a transient dialog already titled FINISHED that
// must not be taken for the program's window), renames the window after a
// while, and ends with the exit code it was given once asked to close.
//
//   titled_window EXIT_CODE DELAY_MS NEW_TITLE     (NEW_TITLE "-": keep "working")
//
// Ends with 99 when nobody asks it to close within 20 seconds.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

void setTitle(xcb_connection_t* c, xcb_window_t w, xcb_atom_t netWmName, xcb_atom_t utf8,
              const std::string& t) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, netWmName, utf8, 8, std::uint32_t(t.size()), t.data());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        std::uint32_t(t.size()), t.data());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const int exitCode = std::atoi(argv[1]);
    const int delayMs = std::atoi(argv[2]);
    const std::string newTitle = argv[3];

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 3;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_atom_t pidAtom = atom(c, "_NET_WM_PID");
    const xcb_atom_t netWmName = atom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
    const xcb_atom_t protocols = atom(c, "WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = atom(c, "WM_DELETE_WINDOW");
    const std::uint32_t pid = std::uint32_t(getpid());

    const xcb_window_t main = xcb_generate_id(c);
    const xcb_window_t dialog = xcb_generate_id(c);
    // the dialog is made first, so it comes first in the screen's window order
    for (const xcb_window_t w : {dialog, main}) {
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 10, 10, 120, 80, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, pidAtom, XCB_ATOM_CARDINAL, 32, 1, &pid);
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, dialog, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1,
                        &main);
    setTitle(c, dialog, netWmName, utf8, "FINISHED dialog");
    setTitle(c, main, netWmName, utf8, "working");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, main, protocols, XCB_ATOM_ATOM, 32, 1, &deleteWindow);
    xcb_map_window(c, dialog);
    xcb_map_window(c, main);
    xcb_flush(c);

    const auto start = std::chrono::steady_clock::now();
    bool renamed = newTitle == "-";
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                if (message->window == main && message->type == protocols &&
                    message->data.data32[0] == deleteWindow) {
                    std::free(event);
                    xcb_disconnect(c);
                    return exitCode;
                }
            }
            std::free(event);
        }
        if (xcb_connection_has_error(c)) return 4;
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                .count();
        if (!renamed && elapsed >= delayMs) {
            setTitle(c, main, netWmName, utf8, newTitle);
            xcb_flush(c);
            renamed = true;
        }
        if (elapsed > 20000) return 99;
        pollfd ready{xcb_get_file_descriptor(c), POLLIN, 0};
        poll(&ready, 1, 20);
    }
}
