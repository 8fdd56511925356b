// SPDX-License-Identifier: MIT
// Keyboards that a Wayland compositor takes keys from as from a real one,
// each through the compositor's own interface for that.
#pragma once

#include "deadline.h"

#include <memory>
#include <string>

namespace harness {

class Keyboard {
public:
    Keyboard() = default;
    virtual ~Keyboard() = default;
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    // Presses or releases the key with this code of the Linux input layer
    // (the X server's key code less 8); returns once the compositor has it.
    virtual void key(unsigned code, bool pressed) = 0;
    // Which interface carries the keys, for messages.
    virtual std::string describe() const = 0;
};

class Compositor;

// Each opens a keyboard into the compositor, through one interface: a
// compositor's row names the one it offers.

// mutter's remote desktop interface (org.gnome.Mutter.RemoteDesktop) on the
// compositor's session bus, in one session kept open; waits until mutter
// offers it.
std::unique_ptr<Keyboard> remoteDesktopKeyboard(const Compositor& compositor);

// KWin's fake input protocol (org_kde_kwin_fake_input), which it offers to
// every client when it runs with KWIN_WAYLAND_NO_PERMISSION_CHECKS=1.
std::unique_ptr<Keyboard> fakeInputKeyboard(const Compositor& compositor);

// wlroots' virtual keyboard protocol (zwp_virtual_keyboard_v1), with the
// default keymap, set once.
std::unique_ptr<Keyboard> virtualKeyboard(const Compositor& compositor);

} // namespace harness
