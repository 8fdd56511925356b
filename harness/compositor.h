// A Wayland compositor, headless, with the Xwayland it starts: the X display
// that the demo runs on, under the compositor's own window management.
#pragma once

#include "gnomeshell.h"
#include "keyboard.h"
#include "process.h"
#include "scratch.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace harness {

class Compositor {
public:
    // How a user closes a window there.
    enum class Close : std::uint8_t {
        closeKey, // Alt+F4, through the compositor's keyboard
        swaymsg, // sway's kill command, as its key for that runs it
        deleteWindow, // no way in from outside: the message the compositor itself sends
    };

    // mutter, kwin_wayland, sway, weston or gnome-shell, from Debian's
    // packages, in a fresh home folder (with the desktop entries installed in
    // it), on one virtual output of screenWidth x screenHeight. Ready once its
    // Xwayland takes clients and its window manager takes windows and
    // advertises full-screen support.
    explicit Compositor(const std::string& name, const std::vector<DesktopEntry>& applications = {});
    ~Compositor();
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    const std::string& name() const { return name_; }
    Process& process() { return *process_; }
    // GNOME Shell's own interface (gnome-shell's row); nothing under the others.
    GnomeShell* gnomeShell() { return gnomeShell_.get(); }

    // Xwayland's display, such as ":3", and the file with its cookie, if it asks for one.
    const std::string& display() const { return display_; }
    const std::string& authority() const { return authority_; }
    // DISPLAY and, where needed, XAUTHORITY, for an X client's environment.
    std::vector<std::string> clientEnvironment() const;

    // The keyboard that it takes keys from as from a real one; nothing where
    // it has no interface for that (weston), and why in whyNoKeyboard().
    Keyboard* keyboard() { return keyboard_.get(); }
    std::string whyNoKeyboard() const;
    Close howToClose() const;
    // Closes the window that has the title, with sway's kill command.
    void killWithSwaymsg(const std::string& title);

    // What it wrote to its standard error so far, and its session bus's, for messages.
    std::string standardError() const;

private:
    void startSessionBus(std::vector<std::string>& environment);
    std::vector<std::string> command(std::vector<std::string>& environment) const;
    bool findXwayland(); // whether it listens on a display for Xwayland
    void letThisUserIn();
    void waitForWindowManager();
    void openKeyboard();

    std::string name_;
    User user_;
    Home home_;
    std::unique_ptr<Process> bus_;
    std::string busAddress_;
    std::unique_ptr<GnomeShell> gnomeShell_; // gnome-shell: the system bus stand-in, and Eval
    std::unique_ptr<Process> process_;
    std::string display_;
    std::string authority_;
    std::unique_ptr<Keyboard> keyboard_;
};

} // namespace harness
