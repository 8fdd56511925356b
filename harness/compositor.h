// SPDX-License-Identifier: MIT
// A Wayland compositor, headless, with the Xwayland it starts: the X display
// that the demo runs on, under the compositor's own window management. Each
// compositor is a row of data (compositors.cpp); nothing here knows one by
// its name.
#pragma once

#include "desktop.h"
#include "keyboard.h"
#include "process.h"
#include "rows.h"
#include "scratch.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace harness {

class Compositor;

// A compositor as a test starts it. In the command, the files, the
// environment and the patterns, {width} and {height} stand for the screen's
// size, {home} for its home folder and {runtime} for its runtime folder; in
// the close command, {title} for the window's title. An argument with a '*'
// in it names the one file that it matches.
struct CompositorRow {
    // How a user closes a window there.
    enum class Close : std::uint8_t {
        keys, // the compositor's own key combination (closeKeys), through its keyboard
        command, // a command of the compositor's own (closeCommand), run for the window's title
        deleteWindow, // no way in from outside: the message that the compositor itself sends
    };

    std::string name; // its program's, as a desktop row names it
    std::vector<std::string> command; // headless, on one output of the screen's size, with Xwayland
    std::vector<std::string> packages{}; // Debian's that it runs from (a set of script/bootstrap holds each)
    std::vector<Need> needs{}; // of the machine, beyond its packages
    std::vector<std::string> environment{}; // NAME=VALUE, for it
    std::vector<std::pair<std::string, std::string>> files{}; // written to its home before it starts: path, text
    bool sessionBus = false; // whether it needs a session bus of its own
    // Whether it needs a private bus standing in for the system bus, which
    // its login code (accounts, logind, the display manager) asks for.
    bool systemBus = false;
    bool refusesRoot = false; // whether it must run as an unprivileged user where the tests run as root
    // Whether it runs as a copy of its program without the program's file
    // capabilities, which a container may not grant: exec of the original fails there.
    bool withoutFileCapabilities = false;
    // The file with the cookie it gives its Xwayland, if it makes one. Its
    // X display is the one whose socket it listens on (each holds it itself;
    // some start Xwayland only for the first client).
    std::string authority{};
    // What it writes to its standard error when it goes on without Xwayland,
    // and when the X display it picked was taken by another X server before
    // it could bind it (it is started again then, until the start timeout).
    std::vector<std::string> noXwayland{};
    std::vector<std::string> displayTaken{};
    // How keys reach it as from a real keyboard; none where it has no
    // interface for that, and whyNoKeys says so.
    std::unique_ptr<Keyboard> (*keyboard)(const Compositor&) = nullptr;
    std::string whyNoKeys{};
    Close close = Close::deleteWindow;
    std::vector<KeySym> closeKeys{}; // held in turn, for Close::keys
    std::vector<std::string> closeCommand{}; // for Close::command
    // What it takes, once it takes windows, before a window can have keys
    // (GNOME Shell leaves the overview it opens at start); none if null.
    void (*settle)(const Compositor&, Clock::duration) = nullptr;
    // Its own account of where its keys go, for a key that did not reach
    // the window; none if null.
    std::string (*keyFocus)(const Compositor&) = nullptr;
};

// Every compositor's row, and the one with this name (throws where there is none).
const std::vector<CompositorRow>& compositorRows();
const CompositorRow& compositorRow(const std::string& name);

class Compositor final : public Desktop {
public:
    // Starts it in a fresh home folder, on one virtual output of screenWidth x
    // screenHeight. Ready once its Xwayland takes clients and its window
    // manager takes windows and advertises full-screen support.
    // The desktop entries (file name, text) go into its home folder first.
    explicit Compositor(const CompositorRow& row,
                        const std::vector<std::pair<std::string, std::string>>& applications = {});
    ~Compositor() override;
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    // Xwayland's display, such as ":3", and the file with its cookie, if it asks for one.
    const std::string& display() const override { return display_; }
    const std::string& authority() const override { return authority_; }
    std::vector<std::string> clientEnvironment() const override;
    XServer& server() override;

    bool typesKeys() const override { return keyboard_ != nullptr; }
    std::string whyNoKeys() const override;
    // Returns once the window has had the key press.
    void press(XClient& client, Window window, const Key& key) override;
    void close(XClient& client, Window window) override;
    // What it wrote to its standard error so far, and its session bus's.
    std::string describe() const override;
    std::string sessionBus() const override { return busAddress_; }

    // For its keyboard: its Wayland display's socket (waited for); mutter's
    // takes its session bus (sessionBus()).
    std::filesystem::path waylandSocket() const;

private:
    void start(); // its bus, itself, Xwayland and the keyboard
    void stop(); // the keyboard, itself and its bus
    std::string expand(const std::string& text) const;
    std::vector<std::string> expand(const std::vector<std::string>& argv) const;
    static std::unique_ptr<Process> startBus(const std::vector<std::string>& environment, const std::string& what,
                                             std::string& address);
    std::vector<std::string> command(std::vector<std::string>& environment) const;
    bool findXwayland(); // whether it listens on a display for Xwayland
    void letThisUserIn();
    void waitForWindowManager();
    void runCloseCommand(const std::string& title) const;
    void openKeyboard(Window window);
    void type(const std::vector<KeySym>& held, KeySym symbol, bool waitForIt);

    const CompositorRow& row_;
    User user_;
    Home home_;
    std::unique_ptr<Process> bus_;
    std::unique_ptr<Process> systemBus_; // where the row asks for one
    std::string busAddress_;
    std::unique_ptr<Process> process_;
    std::string display_;
    std::string authority_;
    std::unique_ptr<Keyboard> keyboard_;
    std::unique_ptr<XClient> watcher_; // sees the keys that reach the window
    bool keyboardOpen_ = false;
};

} // namespace harness
