/*
 * Wraps one xcb connection so it can find, name and close top-level windows. The constructor
 * connects to the server DISPLAY names, walks to the default screen's root and interns the needed
 * atoms once. After that, each call is a synchronous round trip through Impl's helpers, and each
 * public call returns 0, empty or nothing when ok() is false. propertyValue reads a property as
 * raw bytes, and windowList reinterprets those bytes as 32-bit ids. candidates supplies the
 * windows to search: the window manager's client list, or the root's viewable children when that
 * list is empty.
 */
#include "util/x11_windows.h"

#include <QtGlobal>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace x11 {

// A null connection means not connected; the root and the atoms stay 0 until the constructor
// succeeds.
struct Display::Impl {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t clientList = 0, wmPid = 0, netWmName = 0, utf8 = 0, protocols = 0, deleteWindow = 0;

    // only_if_exists is 0, so the server creates the atom if needed. A failed reply gives
    // XCB_ATOM_NONE, and xcb replies are freed with std::free.
    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    }

    // The property's raw value; empty when the window or the property is missing.
    std::vector<char> propertyValue(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                                    std::uint32_t units, xcb_atom_t* gotType = nullptr,
                                    std::uint8_t* format = nullptr) {
        std::vector<char> value;
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, property, type, 0, units), nullptr);
        if (!reply) return value;
        const int length = xcb_get_property_value_length(reply);
        if (reply->type != XCB_ATOM_NONE && length > 0) {
            const char* data = static_cast<const char*>(xcb_get_property_value(reply));
            value.assign(data, data + length);
            if (gotType) *gotType = reply->type;
            if (format) *format = reply->format;
        }
        std::free(reply);
        return value;
    }

    std::vector<xcb_window_t> windowList(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
        // 1u << 16 units is 65536 four-byte units, room for 65536 ids.
        const std::vector<char> raw = propertyValue(window, property, type, 1u << 16);
        // Integer division drops any trailing partial id, so 10 bytes give two ids.
        std::vector<xcb_window_t> windows(raw.size() / sizeof(xcb_window_t));
        if (!windows.empty()) std::memcpy(windows.data(), raw.data(), windows.size() * sizeof(xcb_window_t));
        return windows;
    }

    std::vector<xcb_window_t> candidates() {
        std::vector<xcb_window_t> list = windowList(root, clientList, XCB_ATOM_WINDOW);
        if (!list.empty()) return list;
        // no window manager: the mapped children of the root, bottom to top
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr);
        if (!tree) return list;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        const int count = xcb_query_tree_children_length(tree);
        for (int i = 0; i < count; ++i) {
            xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
                connection, xcb_get_window_attributes(connection, children[i]), nullptr);
            // Windows that vanished between calls give a null reply and are skipped.
            // Override-redirect windows, such as menus and tooltips, are skipped too.
            if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
                !attributes->override_redirect)
                list.push_back(children[i]);
            std::free(attributes);
        }
        std::free(tree);
        return list;
    }
};

Display::Display() : impl_(std::make_unique<Impl>()) {
    // Qt reads and writes the environment under its own lock; getenv would not wait for it
    if (!qEnvironmentVariableIsSet("DISPLAY")) return;
    int screenNumber = 0;
    // xcb_connect reads DISPLAY itself when given nullptr and sets screenNumber to its default
    // screen.
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    // xcb_connect returns a connection object even on failure, and that object still has to be
    // disconnected.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // If the server has fewer screens than the number asked for, rem reaches 0. For example,
    // screen 1 on a one-screen server steps once, rem becomes 0, and the connection is dropped.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem) {
        xcb_disconnect(connection);
        return;
    }
    // The connection is stored only once a screen is found, so ok() being true implies a valid
    // root.
    impl_->connection = connection;
    impl_->root = screens.data->root;
    impl_->clientList = impl_->atom("_NET_CLIENT_LIST");
    impl_->wmPid = impl_->atom("_NET_WM_PID");
    impl_->netWmName = impl_->atom("_NET_WM_NAME");
    impl_->utf8 = impl_->atom("UTF8_STRING");
    impl_->protocols = impl_->atom("WM_PROTOCOLS");
    impl_->deleteWindow = impl_->atom("WM_DELETE_WINDOW");
}

Display::~Display() {
    if (impl_->connection) xcb_disconnect(impl_->connection);
}

bool Display::ok() const {
    return impl_->connection != nullptr;
}

quint32 Display::topLevelWindowOf(qint64 pid) {
    if (!ok() || pid <= 0) return 0;
    for (const xcb_window_t window : impl_->candidates()) {
        // _NET_WM_PID is read as one CARDINAL; any reply that is not exactly four bytes is
        // skipped.
        const std::vector<char> raw = impl_->propertyValue(window, impl_->wmPid, XCB_ATOM_CARDINAL, 1);
        if (raw.size() != sizeof(std::uint32_t)) continue;
        std::uint32_t owner = 0;
        std::memcpy(&owner, raw.data(), sizeof owner);
        if (qint64(owner) != pid) continue;
        // Transient windows such as dialogs are skipped, and the first remaining match in
        // candidates order wins.
        if (!impl_->windowList(window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW).empty()) continue;
        return window;
    }
    return 0;
}

QString Display::Title(quint32 window) {
    if (!ok() || window == 0) return {};
    constexpr int kMaxChars = 256;
    // 256 characters of UTF-8 take at most 1024 bytes, 256 units of four
    std::vector<char> raw = impl_->propertyValue(window, impl_->netWmName, impl_->utf8, kMaxChars);
    QString title;
    if (!raw.empty()) {
        title = QString::fromUtf8(raw.data(), qsizetype(raw.size()));
    } else {
        xcb_atom_t type = XCB_ATOM_NONE;
        // The fallback accepts any type, and only UTF8_STRING is decoded as UTF-8; every other
        // type is read as Latin-1.
        raw = impl_->propertyValue(window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, kMaxChars, &type);
        title = type == impl_->utf8 ? QString::fromUtf8(raw.data(), qsizetype(raw.size()))
                                    : QString::fromLatin1(raw.data(), qsizetype(raw.size()));
    }
    // The cap is needed because a Latin-1 value of up to 1024 bytes gives up to 1024 characters; a
    // 1000-byte title is cut to 256.
    return title.left(kMaxChars);
}

void Display::requestClose(quint32 window) {
    if (!ok() || window == 0) return;
    // Atoms and window ids are both 32-bit, so windowList also serves to read the WM_PROTOCOLS
    // atom list.
    const std::vector<xcb_window_t> taken = impl_->windowList(window, impl_->protocols, XCB_ATOM_ATOM);
    bool takesDelete = false;
    for (const xcb_atom_t atom : taken)
        takesDelete = takesDelete || atom == impl_->deleteWindow;
    // A WM_PROTOCOLS ClientMessage with format 32 carries WM_DELETE_WINDOW and a timestamp. An
    // empty event mask delivers it to the client that created the window.
    if (takesDelete) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = impl_->protocols;
        event.data.data32[0] = impl_->deleteWindow;
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(impl_->connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&event));
    } else {
        // Killing the client closes that program's whole connection to the server, not just this
        // one window.
        xcb_kill_client(impl_->connection, window);
    }
    // xcb buffers requests, so without the flush the close might not reach the server.
    xcb_flush(impl_->connection);
}

} // namespace x11
