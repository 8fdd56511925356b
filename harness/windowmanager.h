// SPDX-License-Identifier: MIT
// A window manager to run on a private X server.
#pragma once

#include "xserver.h"

#include <memory>
#include <string>

namespace harness {

// GNOME's settings, which mutter and GNOME Shell (on X or as Wayland
// compositors) read with GSETTINGS_BACKEND=keyfile from this file in their
// home rather than from the user's dconf, and the keyboard setting in it that
// the harness's desktops have: no held key repeats (desktop.cpp says why).
inline const std::string gnomeSettingsFile = ".config/glib-2.0/settings/keyfile";
inline const std::string gnomeNoRepeat = "[org/gnome/desktop/peripherals/keyboard]\nrepeat=false\n";

// A window manager from Debian's packages, by the name of its program (a row
// of windowmanager.cpp's table), in a fresh home folder of its own with the
// files that its row gives. Ready once it advertises full-screen support, if
// it is one that does (the toolkit looks for that only once, when the demo
// starts), and takes new windows into frames.
class WindowManager {
public:
    explicit WindowManager(const XServer& server, const std::string& name = "openbox");
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // Whether it still runs, and what it wrote to its standard error, for a message.
    std::string describe() const;

private:
    // Throws if it ends or is not ready within its time to start.
    void waitUntilReady(const XServer& server, bool fullScreenState);

    std::string name_;
    Home home_;
    std::unique_ptr<Process> process_;
};

} // namespace harness
