// What the demo runs on: an X server, with or without a window manager, or a
// Wayland compositor with its Xwayland; and how a user's keys and a user's
// close reach a window there. A test asks the desktop to press a key or to
// close the window and never knows which way it goes.
#pragma once

#include "compositor.h"
#include "windowmanager.h"
#include "xclient.h"
#include "xserver.h"

#include <memory>
#include <string>
#include <vector>

namespace harness {

struct DesktopOptions {
    ServerOptions server{}; // the X server, where no compositor runs
    std::string windowManager{}; // a window manager on it, such as "openbox"; none if empty
    std::string compositor{}; // a Wayland compositor instead, such as "mutter"; none if empty
    std::vector<DesktopEntry> applications{}; // installed in the compositor's home before it starts
};

class Desktop {
public:
    // Starts it, and waits until it takes X clients (and windows, with a
    // window manager or a compositor).
    explicit Desktop(const DesktopOptions& options);
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    const std::string& display() const;
    const std::string& authority() const; // the X display's cookie file, if it asks for one
    // DISPLAY and what else an X client needs in its environment to reach it.
    std::vector<std::string> clientEnvironment() const;

    // The X server, where there is no compositor; throws under one.
    XServer& server();
    // GNOME Shell's own interface, under gnome-shell; nothing elsewhere.
    GnomeShell* gnomeShell() { return compositor_ ? compositor_->gnomeShell() : nullptr; }
    // Whether keys can reach a window there, and why not where they cannot.
    bool typesKeys() const;
    std::string whyNoKeys() const;

    // Gives the window the input focus, where that is a client's to give,
    // and types the key into it as the keyboard would. Under a compositor,
    // returns once the window has had the key press.
    void press(XClient& client, Window window, const Key& key);
    // Closes the window as its user would: the window manager's or the
    // compositor's own close, or where there is none, the message that a
    // window manager sends.
    void close(XClient& client, Window window);

    // What its programs have written, for a message about a failure.
    std::string describe() const;

private:
    void typeThroughCompositor(const std::vector<KeySym>& held, KeySym symbol, bool waitForIt);
    void openKeyboard(Window window);

    std::unique_ptr<XServer> server_;
    std::unique_ptr<WindowManager> windowManager_;
    std::unique_ptr<Compositor> compositor_;
    std::unique_ptr<XClient> watcher_; // sees the keys that reach the window, under a compositor
    bool keyboardOpen_ = false;
};

} // namespace harness
