// SPDX-License-Identifier: MIT
// GNOME Shell, Debian's GNOME session itself (not mutter alone), headless:
// `gnome-shell --headless --wayland --virtual-monitor WxH --unsafe-mode` on a
// private session bus, with a second private bus standing in for the system
// bus that its login code (accounts, logind, the display manager) asks for;
// it starts its Xwayland at once (its row: compositors.cpp). Unsafe mode
// opens its Eval interface, so a test can ask the shell what it makes of a
// window.
#pragma once

#include "deadline.h"

#include <string>
#include <utility>

namespace harness {

class GnomeShell {
public:
    // The shell whose session bus is at this address (its desktop's,
    // Desktop::sessionBus()).
    explicit GnomeShell(std::string sessionBus)
        : sessionBus_(std::move(sessionBus))
    {
    }

    // Runs the JavaScript in the shell (org.gnome.Shell.Eval) and gives its
    // value as the shell writes it (JSON: a string in quotes); throws when
    // the shell cannot run it.
    std::string eval(const std::string& script);

    // The application that the shell's window tracker has the window with
    // this title as: a desktop entry's id (such as "depth-demo.desktop"),
    // "window:N" for a window it matched to none, or nothing if no window
    // has the title.
    std::string trackedApplication(const std::string& title);
    // Starts the application as the dash and the app grid start it.
    void launch(const std::string& id);
    // Whether the shell knows the application (has read its entry).
    bool knows(const std::string& id);
    // Waits until the shell has started, then turns its animations off (as a
    // user can, in Settings) and leaves the overview that it opens at start,
    // where keys go to its search, not to a window; throws if it does not
    // within the timeout. Animated, each full screen and each map is drawn
    // over and over in software, and under load a step takes the shell
    // longer than a test waits.
    void settle(Clock::duration timeout);
    // What takes its keys, for a message about a key that did not reach a
    // window: whether its overview is open, how many modal dialogs or
    // grabs it holds, the actor with the key focus and the focused window.
    std::string describeKeyFocus();

private:
    std::string sessionBus_;
};

} // namespace harness
