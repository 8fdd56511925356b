// SPDX-License-Identifier: MIT
// A test's own connection to its X server: finding, watching, typing into,
// resizing, closing and reading back the demo's window.
#pragma once

#include "deadline.h"
#include "image.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Xlib's own header stays out of this one: its macros (None, Bool, Status)
// clash with other libraries' names.
struct _XDisplay; // NOLINT(bugprone-reserved-identifier): Xlib's own name for Display

namespace harness {

using Window = unsigned long; // an X resource id
using KeySym = unsigned long; // an X keysym, such as XK_d

struct Geometry {
    int x = 0; // on the screen
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Geometry& other) const
    {
        return x == other.x && y == other.y && width == other.width && height == other.height;
    }
    std::string describe() const;
};

// A top-level window on the screen (a window manager's frame, or a window
// that no window manager took in), as a message about what lay over
// another window names it.
struct ScreenWindow {
    unsigned long id; // an X resource id
    std::string name; // the class and title of the client in it, where it has them
    Geometry geometry; // on the screen, with its X border
    bool overrideRedirect; // a popup or menu that no window manager handles
    bool above; // stacked above the other window's own top-level window
    std::string describe() const;
};

// A key as the keyboard produces it: a keysym, with Shift held or not.
struct Key {
    KeySym symbol; // without Shift
    bool shift = false;
    unsigned code = 0; // the key itself, where known; else the first that has the keysym
    bool numLock = false; // pressed with Num Lock on (switched on before and off after)
    std::string describe() const;
};

// A key of the keyboard map, with Shift or without, and what it types so.
struct TypedKey {
    Key key;
    KeySym typed;
    std::string describe() const;
};

// What a window says it is to the desktop (WM_CLASS): the instance, by
// which desktop entries are matched, and the class.
struct WindowClass {
    std::string instance;
    std::string className;
    bool operator==(const WindowClass& other) const
    {
        return instance == other.instance && className == other.className;
    }
};

// The first picture of a window's own icon (_NET_WM_ICON), and whether every
// pixel of it is opaque.
struct WindowIcon {
    Image picture;
    bool opaque = true;
};

// Once the connection is lost (the server ended, or closed it), every call
// throws a std::runtime_error that says so.
class XClient {
public:
    // The authority file holds the cookie that the server asks for, if it
    // asks for one (Xwayland under mutter does).
    explicit XClient(const std::string& display, const std::string& authority = {});
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    // What the message about a lost connection adds: what the programs
    // behind the server wrote (a compositor and its Xwayland), which says
    // why it ended or let this client go.
    void explainLossWith(std::function<std::string()> explain) { explainLoss_ = std::move(explain); }

    // The window anywhere on the screen whose title is exactly this, if any;
    // the innermost, where one inside another has it too.
    std::optional<Window> findWindow(const std::string& wanted);
    // The titles of all windows that have one, to say what was there instead.
    std::vector<std::string> titles();
    std::string title(Window window);
    std::optional<WindowClass> windowClass(Window window);
    std::optional<WindowIcon> icon(Window window);

    bool viewable(Window window);
    // The screen, as the X server reports it: its root window.
    Geometry screen();
    // The client area: where it is on the screen, and its size.
    std::optional<Geometry> clientGeometry(Window window);
    // The outermost window around it: the window manager's frame, if any.
    std::optional<Geometry> frameGeometry(Window window);

    // Whether a window manager runs that supports this hint of the standard
    // (such as "_NET_CLOSE_WINDOW"); whether it supports full screen.
    bool supports(const char* hint);
    bool fullScreenSupported();
    // The frame as the user sees it, from the window manager's account of its
    // decorations (_NET_FRAME_EXTENTS); the outermost window where it gives none.
    std::optional<Geometry> visibleFrameGeometry(Window window);
    // Whether a window manager takes a new window into a frame of its own
    // within the timeout: it is not just there but handling windows.
    bool managesNewWindows(Clock::duration timeout);
    // Whether it takes a new window in (gives it its WM_STATE), framed or not,
    // within the timeout: the window managers of Wayland compositors frame
    // some windows and not others.
    bool takesNewWindows(Clock::duration timeout);

    // Every key that the X server's keyboard map types something with, with
    // Shift and without, less the modifiers and the keys that change the
    // keyboard's own state (groups, locks, mouse keys, server actions).
    std::vector<TypedKey> keyboardMap();

    void focus(Window window);
    // Where the input focus is, for messages: the window (its title, if it
    // has one), or None or PointerRoot.
    std::string describeFocus();
    // Presses and releases the key through XTest.
    void tap(const Key& key);
    // Holds the key down, or lets it go; held, the server repeats it.
    void hold(const Key& key);
    void release(const Key& key);
    // How soon and how often the server repeats a held key.
    void setKeyRepeat(int delayMilliseconds, int intervalMilliseconds);
    // Has the server repeat no held key (xset r off).
    void stopKeyRepeat();

    // Starts counting the key presses that reach the window; the count is of
    // the same events that the window's own client gets, repeats included.
    void watchKeyPresses(Window window);
    long keyPressesSeen(const Key& key);
    // Those counted so far, by the key's name: "d 2, F1 1", or "none".
    std::string keyPressesDescribed();
    // The key code of the key on the server's keyboard; 0 if it has none.
    unsigned keyCode(KeySym symbol);

    // Has the server close the connection of the client that owns the window.
    void killClient(Window window);
    // What a window manager sends when the user closes the window.
    void requestClose(Window window);
    // What a taskbar sends a window manager to close the window.
    void closeThroughWindowManager(Window window);
    // Asks the window manager to take the window out of full screen, as its
    // own key for that does.
    void leaveFullScreenState(Window window);
    // What a user's move or resize asks for; a window manager may adjust it.
    void moveResize(Window window, int x, int y, int width, int height);
    void resize(Window window, int width, int height);

    // Every viewable top-level window but the window's own that overlaps its
    // client area on the screen, bottom of the stack first: what a capture
    // of the window shows where one lies above it.
    std::vector<ScreenWindow> windowsOverlapping(Window window);

    // The window's client area as it is on the screen, or nothing if the
    // window is gone or not fully on the screen.
    std::optional<Image> capture(Window window);

private:
    std::optional<Window> parentOf(Window window);
    Window topLevelOf(Window window);
    std::string clientName(Window window); // of the first window in it that has a class or a title
    bool isInside(Window window, Window outer);
    // The window's property of this name and type (such as "CARDINAL"), of
    // 32-bit items, up to the most asked for; nothing where it has none of
    // that type.
    std::optional<std::vector<unsigned long>> property(Window window, const char* name, const char* type, long most);
    std::optional<Window> windowProperty(Window window, const char* name);
    std::optional<Geometry> outerFrameGeometry(Window window);
    bool takesProbe(Clock::duration timeout, bool framed);
    void sendToWindowManager(Window window, const char* type, const std::array<long, 3>& data);
    void countEvents();
    unsigned codeOf(const Key& key); // the key code to press

    // The connection, as long as it holds; throws once it is lost.
    _XDisplay* connection();

    _XDisplay* display_;
    std::string name_; // the display's, for messages
    bool lost_ = false;
    std::function<std::string()> explainLoss_;
    Window root_;
    std::vector<unsigned> keyPresses_; // by key code
};

} // namespace harness
