// SPDX-License-Identifier: MIT
// A window manager to run on a private X server.
#pragma once

#include "rows.h"
#include "xserver.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace harness {

// GNOME's settings, which mutter and GNOME Shell (on X or as Wayland
// compositors) read with GSETTINGS_BACKEND=keyfile from this file in their
// home rather than from the user's dconf, and the keyboard setting in it that
// the harness's desktops have: no held key repeats (desktop.cpp says why).
inline const std::string gnomeSettingsFile = ".config/glib-2.0/settings/keyfile";
inline const std::string gnomeNoRepeat = "[org/gnome/desktop/peripherals/keyboard]\nrepeat=false\n";

// A window manager from Debian's packages, as it starts on a private X server.
struct WindowManagerRow {
    std::string name; // its program's, as a desktop row names it
    std::vector<std::string> command;
    std::vector<std::string> packages; // Debian's that it runs from (a set of script/bootstrap holds each)
    struct Start {
        bool fullScreenState = true; // whether it supports the standard full-screen state
        // Files of its configuration, by their path in its home folder, written
        // there before it starts, where its first start would otherwise open a
        // window of its own.
        std::vector<std::pair<std::string, std::string>> files{};
        std::vector<std::string> environment{}; // NAME=VALUE, for it
    } start{};
    std::vector<Need> needs{}; // of the machine, beyond its packages
};

// Every window manager's row, and the one with this name (throws where there is none).
const std::vector<WindowManagerRow>& windowManagerRows();
const WindowManagerRow& windowManagerRow(const std::string& name);

// A window manager from Debian's packages, by the name of its program (a row
// of windowmanager.cpp's table), in a fresh home folder of its own with the
// files that its row gives. Ready once it advertises full-screen support, if
// it is one that does (the toolkit looks for that only once, when the demo
// starts), and takes new windows into frames.
class WindowManager {
public:
    explicit WindowManager(const XServer& server, const std::string& name = "openbox");
    WindowManager(const XServer& server, const WindowManagerRow& row);
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // Whether it still runs or how it ended, and the end of what it wrote, for a message.
    std::string describe() const;

private:
    // Throws if it ends or is not ready within its time to start.
    void waitUntilReady(const XServer& server, bool fullScreenState);

    std::string name_;
    Home home_;
    std::unique_ptr<Process> process_;
};

} // namespace harness
