// GNOME Shell, Debian's GNOME session itself (not mutter alone), headless:
// `gnome-shell --headless --wayland --virtual-monitor WxH --unsafe-mode` on a
// private session bus, with a second private bus standing in for the system
// bus that its login code (accounts, logind, the display manager) asks for;
// it starts its Xwayland at once. Unsafe mode opens its Eval interface, so a
// test can ask the shell what it makes of a window.
#pragma once

#include "process.h"
#include "scratch.h"

#include <memory>
#include <string>
#include <vector>

namespace harness {

// A desktop entry, as a package installs it into .../share/applications.
struct DesktopEntry {
    std::string fileName; // such as "depth-demo.desktop": the application's id
    std::string text;
};

// A dbus-daemon of its own, with the session bus's configuration: a
// desktop's session bus, or a stand-in for another; what names it in a
// message. Its address goes into address.
std::unique_ptr<Process> startPrivateBus(const std::vector<std::string>& environment,
                                         const std::vector<std::string>& unset, const std::string& what,
                                         std::string& address);

// Installs the entry in the home's own applications folder (XDG_DATA_HOME).
void installDesktopEntry(const Home& home, const DesktopEntry& entry);

class GnomeShell {
public:
    // Starts the bus that stands in for the system bus and adds its address
    // to the environment, which already names the session bus.
    GnomeShell(std::vector<std::string>& environment, const std::vector<std::string>& unset);
    ~GnomeShell();
    GnomeShell(const GnomeShell&) = delete;
    GnomeShell& operator=(const GnomeShell&) = delete;

    static std::vector<std::string> command();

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

    std::string standardError() const; // the system bus stand-in's

private:
    std::string sessionBus_;
    std::string systemBusAddress_;
    std::unique_ptr<Process> systemBus_;
};

} // namespace harness
