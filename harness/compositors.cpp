// SPDX-License-Identifier: MIT
// The Wayland compositors that the demo is tested under, each from Debian's
// packages, as a row: how it starts, what it writes where, how keys reach it
// and how a user closes a window there (docs/desktops.md).
#include "compositor.h"
#include "gnomeshell.h"
#include "windowmanager.h"

#include <X11/keysym.h>

#include <algorithm>
#include <stdexcept>

namespace harness {

namespace {

// Alt+F4, which the compositor keeps to itself: the window never sees it.
const std::vector<KeySym> altF4{XK_Alt_L, XK_F4};

// A keyboard that never repeats a key, in every compositor that the harness
// types into. It presses a key and lets it go in two steps (two calls over
// D-Bus, two requests of a protocol); a compositor held up between them for
// longer than the repeat delay (on a busy machine) would have Xwayland repeat
// the key, and a D would switch the depth test twice or more. Each row says
// how its compositor is told; mutter's and GNOME Shell's is gnomeNoRepeat.

CompositorRow mutter()
{
    CompositorRow row{"mutter",
                      {"/usr/bin/mutter", "--headless", "--wayland", "--virtual-monitor", "{width}x{height}"}};
    row.packages = {"mutter", "xwayland", "dbus-daemon"};
    row.sessionBus = true; // for its remote desktop interface
    row.environment = {"GSETTINGS_BACKEND=keyfile"};
    row.files = {{gnomeSettingsFile, gnomeNoRepeat}};
    row.authority = "{runtime}/.mutter-Xwaylandauth.*";
    // Between its check that a display number is free and its bind.
    row.displayTaken = {"Address already in use"};
    row.keyboard = remoteDesktopKeyboard;
    row.close = CompositorRow::Close::keys;
    row.closeKeys = altF4;
    return row;
}

// GNOME Shell, Debian's GNOME session itself: mutter's compositor with the
// shell on it, and mutter's remote desktop interface. Unsafe mode opens its
// Eval interface (gnomeshell.h), through which it settles before a test.
CompositorRow gnomeShell()
{
    CompositorRow row = mutter();
    row.name = "gnome-shell";
    row.command = {"/usr/bin/gnome-shell", "--headless",       "--wayland",
                   "--virtual-monitor",    "{width}x{height}", "--unsafe-mode"};
    row.packages = {"gnome-shell", "xwayland", "dbus-daemon"};
    row.systemBus = true;
    // And no notification banners (Do Not Disturb, in GNOME's words): run as
    // root, the shell shows "Logged in as a privileged user" as it starts,
    // and where the pointer lies over a banner the shell expands it and
    // gives it the keyboard focus; an F1 then went to the banner, not to the
    // window.
    row.files = {{gnomeSettingsFile, gnomeNoRepeat + "[org/gnome/desktop/notifications]\nshow-banners=false\n"}};
    row.settle = [](const Compositor& shell, Clock::duration timeout) {
        GnomeShell(shell.sessionBus()).settle(timeout);
    };
    row.keyFocus = [](const Compositor& shell) { return GnomeShell(shell.sessionBus()).describeKeyFocus(); };
    return row;
}

CompositorRow kwin()
{
    CompositorRow row{
        "kwin_wayland",
        {"/usr/bin/kwin_wayland", "--virtual", "--xwayland", "--width", "{width}", "--height", "{height}"}};
    // With this it offers its fake input interface to every client.
    row.environment = {"KWIN_WAYLAND_NO_PERMISSION_CHECKS=1"};
    row.packages = {"kwin-wayland", "xwayland", "dbus-daemon"};
    row.sessionBus = true; // for its services
    row.withoutFileCapabilities = true; // cap_sys_resource
    // A keyboard that never repeats (mutter's row says why): Plasma's keyboard setting.
    row.files = {{".config/kcminputrc", "[Keyboard]\nKeyRepeat=nothing\n"}};
    row.authority = "{runtime}/xauth_*";
    row.keyboard = fakeInputKeyboard;
    row.close = CompositorRow::Close::keys;
    row.closeKeys = altF4;
    return row;
}

// What the compositors built on wlroots share: its headless backend, with its
// software renderer (no GPU here), and its choice of an X display for
// Xwayland among the first 33 only, which the X servers of other tests on a
// busy machine may all hold for a while.
CompositorRow wlroots(const std::string& name, const std::vector<std::string>& command)
{
    CompositorRow row{name, command};
    row.environment = {"WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman"};
    row.displayTaken = {"No display available"};
    return row;
}

CompositorRow sway()
{
    CompositorRow row = wlroots("sway", {"/usr/bin/sway", "--config", "{home}/sway.conf"});
    // Its whole configuration: Xwayland at once rather than at the first X
    // client, the one output at the screen's size, and keyboards that never
    // repeat (mutter's row says why; a rate of 0 turns repeating off).
    row.files = {{"sway.conf",
                  "xwayland force\noutput * mode --custom {width}x{height}\n"
                  "input type:keyboard repeat_rate 0\n"}};
    row.packages = {"sway", "xwayland"};
    row.refusesRoot = true;
    row.noXwayland = {"Failed to start Xwayland"};
    row.keyboard = virtualKeyboard;
    // Its kill command, which its own key for closing a window runs.
    row.close = CompositorRow::Close::command;
    row.closeCommand = {"/usr/bin/swaymsg", "--socket", "{runtime}/sway-ipc.*", "[title=\"^{title}$\"] kill"};
    return row;
}

CompositorRow weston()
{
    CompositorRow row{"weston",
                      {"/usr/bin/weston", "--backend=headless-backend.so", "--xwayland", "--width={width}",
                       "--height={height}", "--idle-time=0"},
                      {"weston", "xwayland"}};
    row.whyNoKeys = "offers no interface through which a program types as a keyboard would (no virtual keyboard, "
                    "fake input or remote desktop), and keys sent into Xwayland with XTest reach no window";
    return row;
}

// A kiosk: it shows one program, maximised, and ends when that program ends;
// here the program only waits. Its one output has wlroots' headless size.
CompositorRow cage()
{
    CompositorRow row = wlroots("cage", {"/usr/bin/cage", "--", "/usr/bin/sleep", "infinity"});
    row.packages = {"cage", "xwayland"};
    row.refusesRoot = true;
    row.whyNoKeys = "offers no interface through which a program types as a keyboard would (no virtual keyboard), "
                    "and keys sent into Xwayland with XTest reach no window";
    return row;
}

} // namespace

const std::vector<CompositorRow>& compositorRows()
{
    static const std::vector<CompositorRow> all{mutter(), gnomeShell(), kwin(), sway(), weston(), cage()};
    return all;
}

const CompositorRow& compositorRow(const std::string& name)
{
    return rowNamed(compositorRows(), name, "compositor");
}

} // namespace harness
