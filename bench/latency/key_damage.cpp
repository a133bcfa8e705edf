// Times what a user feels: from a key press sent with XTest to the first X DAMAGE event that
// reaches past the client's own window (the input method's candidate window changing on
// screen). Knows nothing of fcitx or of the panel, so that any UI is timed the same way.
//
// usage: lumo-key-damage --client X,Y,W,H [--timeout-ms N] WORD...
// Each word's letters are typed one by one and timed; Escape after each word clears the input
// and is not timed. Before every key the screen must have been quiet (no damage outside the
// client) for a while, so that a key is never charged with the drawing of the one before.
// Prints "key <letter> <ms> <t0>" per timed key, or "key <letter> none <t0>" when nothing
// changed; t0 is when the key was sent, in milliseconds of CLOCK_MONOTONIC, for matching the
// key with timestamps taken elsewhere on the machine.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool contains(const XRectangle& r) const {
        return r.x >= x && r.y >= y && r.x + r.width <= x + w && r.y + r.height <= y + h;
    }
};

double nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

class DamageWatch {
public:
    DamageWatch(Display* dpy, const Rect& client) : dpy_(dpy), client_(client) {
        int error = 0;
        if (!XDamageQueryExtension(dpy_, &event_, &error))
            return;
        // Damage of the root window includes what is drawn into every window on the screen.
        damage_ = XDamageCreate(dpy_, DefaultRootWindow(dpy_), XDamageReportRawRectangles);
        XSync(dpy_, False);
    }
    bool valid() const { return damage_ != 0; }

    // Waits up to `timeoutMs` for damage outside the client; true when some came.
    bool waitOutside(double timeoutMs) {
        const double end = nowMs() + timeoutMs;
        for (;;) {
            while (XPending(dpy_)) {
                XEvent ev;
                XNextEvent(dpy_, &ev);
                if (ev.type != event_ + XDamageNotify)
                    continue;
                const auto* d = reinterpret_cast<XDamageNotifyEvent*>(&ev);
                if (!client_.contains(d->area))
                    return true;
            }
            const double left = end - nowMs();
            if (left <= 0)
                return false;
            pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
            poll(&p, 1, int(left) + 1);
        }
    }
    // Returns once nothing outside the client has been drawn for `quietMs`.
    void settle(double quietMs) {
        while (waitOutside(quietMs)) {
        }
    }

private:
    Display* dpy_;
    Rect client_;
    int event_ = 0;
    Damage damage_ = 0;
};

void tap(Display* dpy, KeySym sym, bool release = true) {
    const KeyCode code = XKeysymToKeycode(dpy, sym);
    XTestFakeKeyEvent(dpy, code, True, CurrentTime);
    if (release)
        XTestFakeKeyEvent(dpy, code, False, CurrentTime);
    XFlush(dpy);
}

}  // namespace

int main(int argc, char** argv) {
    Rect client;
    double timeoutMs = 2000;
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--client") && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%d,%d,%d,%d", &client.x, &client.y, &client.w, &client.h) !=
                4) {
                std::fprintf(stderr, "bad --client %s\n", argv[i]);
                return 2;
            }
        } else if (!std::strcmp(argv[i], "--timeout-ms") && i + 1 < argc) {
            timeoutMs = std::atof(argv[++i]);
        } else {
            words.emplace_back(argv[i]);
        }
    }
    Display* dpy = XOpenDisplay(nullptr);
    int ev = 0, err = 0, major = 0, minor = 0;
    if (!dpy || !XTestQueryExtension(dpy, &ev, &err, &major, &minor)) {
        std::fprintf(stderr, "no X display with XTest\n");
        return 1;
    }
    DamageWatch watch(dpy, client);
    if (!watch.valid()) {
        std::fprintf(stderr, "the X server has no DAMAGE extension\n");
        return 1;
    }
    // Long enough for a late second frame of the key before to show up.
    constexpr double kQuietMs = 40;
    for (const std::string& word : words) {
        for (char c : word) {
            watch.settle(kQuietMs);
            const KeySym sym = XStringToKeysym(std::string(1, c).c_str());
            const KeyCode code = XKeysymToKeycode(dpy, sym);
            const double t0 = nowMs();
            XTestFakeKeyEvent(dpy, code, True, CurrentTime);
            XFlush(dpy);
            const bool seen = watch.waitOutside(timeoutMs);
            const double t1 = nowMs();
            XTestFakeKeyEvent(dpy, code, False, CurrentTime);
            XFlush(dpy);
            if (seen)
                std::printf("key %c %.3f %.3f\n", c, t1 - t0, t0);
            else
                std::printf("key %c none %.3f\n", c, t0);
            std::fflush(stdout);
        }
        tap(dpy, XK_Escape);
        watch.settle(kQuietMs);
    }
    XCloseDisplay(dpy);
    return 0;
}
