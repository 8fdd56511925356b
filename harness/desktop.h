// SPDX-License-Identifier: MIT
// What the demo runs on: an X server, with or without a window manager, or a
// Wayland compositor with its Xwayland; and how a user's keys and a user's
// close reach a window there. A test asks the desktop to press a key or to
// close the window and never knows which way it goes. The two kinds are two
// implementations: on an X server (desktop.cpp) and under a compositor
// (compositor.cpp).
#pragma once

#include "rows.h"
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
    // Desktop entries (file name, text) installed in the compositor's home
    // before it starts, as a package installs them.
    std::vector<std::pair<std::string, std::string>> applications{};
};

class Desktop {
public:
    Desktop() = default;
    virtual ~Desktop() = default;
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    virtual const std::string& display() const = 0;
    virtual const std::string& authority() const = 0; // the X display's cookie file, if it asks for one
    // DISPLAY and what else an X client needs in its environment to reach it.
    virtual std::vector<std::string> clientEnvironment() const = 0;

    // The X server, where there is no compositor; throws under one.
    virtual XServer& server() = 0;
    // Whether keys can reach a window there, and why not where they cannot.
    virtual bool typesKeys() const = 0;
    virtual std::string whyNoKeys() const = 0;

    // Gives the window the input focus, where that is a client's to give,
    // and types the key into it as the keyboard would.
    virtual void press(XClient& client, Window window, const Key& key) = 0;
    // Closes the window as its user would: the window manager's or the
    // compositor's own close, or where there is none, the message that a
    // window manager sends.
    virtual void close(XClient& client, Window window) = 0;

    // What its programs have written, for a message about a failure.
    virtual std::string describe() const = 0;
    // The address of its own session bus, where it has one, for a test that
    // asks the desktop's own services; nothing where it has none.
    virtual std::string sessionBus() const { return {}; }
};

// A desktop as the tests know it: a row of either table, the window managers
// (windowmanager.cpp) or the compositors (compositors.cpp), in one list.
struct DesktopRow {
    // In the tests' names: its program's, "_" for "-", and "Wayland_" before
    // a compositor's (mutter is in both tables).
    std::string name;
    DesktopOptions options; // its window manager, or its compositor, on the default server
    std::vector<std::string> packages; // Debian's that it runs from
    std::vector<Need> needs; // of the machine, beyond its packages
};

// Every desktop, the window managers' first; the one with this name (throws where there is none).
const std::vector<DesktopRow>& desktopRows();
const DesktopRow& desktopRow(const std::string& name);

// Starts it, and waits until it takes X clients (and windows, with a window
// manager or a compositor).
std::unique_ptr<Desktop> startDesktop(const DesktopOptions& options);

} // namespace harness
