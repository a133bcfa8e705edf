/*
 * Reads the desktop's Xft.dpi. desktopXftDpi connects to the X server named by DISPLAY, fetches
 * the RESOURCE_MANAGER text from the chosen screen's root window, and passes it to xftDpiOf, which
 * scans it line by line. Any failure along the way gives 0, which leaves the scale to the toolkit.
 */
#include "XftDpi.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>

#include <xcb/xcb.h>

#include "Lumo_Log.h"

int xftDpiOf(const std::string& resources) {
    static const char kName[] = "Xft.dpi:";
    std::istringstream lines(resources);
    std::string line;
    int dpi = 0;
    // As with xrdb, a name given twice counts with its last value.
    while (std::getline(lines, line)) {
        // Only lines that begin exactly with "Xft.dpi:" count; strtol skips the tab or spaces
        // after the colon.
        if (line.compare(0, sizeof kName - 1, kName) != 0)
            continue;
        const char* value = line.c_str() + sizeof kName - 1;
        char* end = nullptr;
        const long parsed = std::strtol(value, &end, 10);
        while (*end == ' ' || *end == '\t')
            ++end;
        // "Xft.dpi:\t144" gives 144. "144.5" leaves ".5" unparsed, so that line is rejected, as
        // are empty, zero, negative and over-10000 values; a bad later line clears an earlier good
        // one.
        if (end == value || *end != '\0' || parsed <= 0 || parsed > 10000) {
            LUMO_WARN("XftDpi::xftDpiOf | Xft.dpi \"%s\" is no resolution, left to the toolkit",
                      value);
            dpi = 0;
            continue;
        }
        dpi = static_cast<int>(parsed);
    }
    return dpi;
}

int desktopXftDpi() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return 0;
    int screenNumber = 0;
    std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> connection(
        xcb_connect(nullptr, &screenNumber), xcb_disconnect);
    if (xcb_connection_has_error(connection.get()))
        return 0;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    // xcb_connect sets screenNumber from DISPLAY (":0.1" gives 1), and the iterator walks to that
    // screen's root.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return 0;
    // Up to 1 MiB of resources (the length counts 32-bit units); a desktop sets a few KiB.
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection.get(), 0, screens.data->root, XCB_ATOM_RESOURCE_MANAGER,
                         XCB_ATOM_STRING, 0, 1 << 18);
    std::unique_ptr<xcb_get_property_reply_t, void (*)(void*)> reply(
        xcb_get_property_reply(connection.get(), cookie, nullptr), std::free);
    if (!reply || reply->format != 8)
        return 0;
    const char* text = static_cast<const char*>(xcb_get_property_value(reply.get()));
    return xftDpiOf(std::string(text, xcb_get_property_value_length(reply.get())));
}
