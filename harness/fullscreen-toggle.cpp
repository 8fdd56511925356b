// SPDX-License-Identifier: MIT
// A window that goes into full screen and back as the toolkit's does, with
// Xlib alone: the same requests, in the same order, and nothing else. It
// tells a window manager's policy apart from the toolkit's.
//
//   depth-demo-fullscreen-toggle [REQUESTS]
//
// It opens a 500x500 window at (50,50) with the toolkit's hints, asks the
// window manager for full screen (a _NET_WM_STATE toggle), and once the window
// covers the screen, asks it back as the toolkit does when it leaves full
// screen: the same toggle, then XMoveWindow to (50,50), then XResizeWindow to
// 500x500, in one go. REQUESTS names which of those follow the toggle:
// "move,resize" (the default, the toolkit's), "move", "resize" or "none".
// Prints where the window is after each change, and runs until it is closed.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

Display* display = nullptr;
Window window = 0;

Atom atom(const char* name)
{
    return XInternAtom(display, name, False);
}

// What the toolkit sends to enter or leave full screen: the toggle.
void toggleFullScreen()
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom("_NET_WM_STATE");
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2; // toggle
    event.xclient.data.l[1] = static_cast<long>(atom("_NET_WM_STATE_FULLSCREEN"));
    event.xclient.data.l[3] = 1; // from an application
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

// The client area on the screen, and the frame extents the window manager gives.
void report(const char* what, int width, int height)
{
    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    std::array<long, 4> extents{};
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, atom("_NET_FRAME_EXTENTS"), 0, 4, False, XA_CARDINAL, &type, &format,
                           &count, &remaining, &data) == Success &&
        type == XA_CARDINAL && count == 4) {
        std::memcpy(extents.data(), data, sizeof extents);
    }
    XFree(data);
    std::printf("%s: client area %dx%d at (%d,%d), frame extents left %ld right %ld top %ld bottom %ld\n", what, width,
                height, x, y, extents[0], extents[1], extents[2], extents[3]);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string requests = argc > 1 ? argv[1] : "move,resize";
    const bool move = requests.find("move") != std::string::npos;
    const bool resize = requests.find("resize") != std::string::npos;
    display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    const int screenWidth = DisplayWidth(display, screen);
    const int screenHeight = DisplayHeight(display, screen);

    // As the toolkit makes its window: position and size as the user's, a
    // title, and the close protocol.
    window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 50, 50, 500, 500, 0, 0, BlackPixel(display, screen));
    XSizeHints hints{};
    hints.flags = USPosition | USSize;
    hints.x = 50;
    hints.y = 50;
    hints.width = 500;
    hints.height = 500;
    XSetWMNormalHints(display, window, &hints);
    XStoreName(display, window, "fullscreen toggle");
    Atom deleteWindow = atom("WM_DELETE_WINDOW");
    XSetWMProtocols(display, window, &deleteWindow, 1);
    XSelectInput(display, window, StructureNotifyMask);
    XMapWindow(display, window);

    enum : std::uint8_t { opening, enteringFullScreen, leavingFullScreen } stage = opening;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == ClientMessage && static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow) {
            return 0;
        }
        if (event.type == MapNotify && stage == opening) {
            XWindowAttributes attributes;
            XGetWindowAttributes(display, window, &attributes);
            report("opened", attributes.width, attributes.height);
            stage = enteringFullScreen;
            toggleFullScreen();
        } else if (event.type == ConfigureNotify) {
            const int width = event.xconfigure.width;
            const int height = event.xconfigure.height;
            report("configured", width, height);
            if (stage == enteringFullScreen && width == screenWidth && height == screenHeight) {
                stage = leavingFullScreen;
                toggleFullScreen();
                if (move) {
                    XMoveWindow(display, window, 50, 50);
                }
                if (resize) {
                    XResizeWindow(display, window, 500, 500);
                }
            }
        }
        XFlush(display);
    }
}
