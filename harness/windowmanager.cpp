// SPDX-License-Identifier: MIT
#include "windowmanager.h"

#include "xclient.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace harness {

// Each as a user's session would start it, less session management and
// compositing, which the tests do not need.
const std::vector<WindowManagerRow>& windowManagerRows()
{
    static const std::vector<WindowManagerRow> rows{
        {"openbox", {"/usr/bin/openbox", "--sm-disable"}, {"openbox"}},
        // xfwm4 reads its settings from xfconfd, over a session bus.
        {"xfwm4",
         {"/usr/bin/dbus-run-session", "--", "/usr/bin/xfwm4", "--compositor=off", "--sm-client-disable"},
         {"xfwm4", "dbus-bin"}},
        // mutter sets the X server's key repeat from GNOME's keyboard setting,
        // as it starts and whenever it applies its settings again.
        {"mutter",
         {"/usr/bin/mutter", "--x11", "--replace", "--sm-disable"},
         {"mutter"},
         {true, {{gnomeSettingsFile, gnomeNoRepeat}}, {"GSETTINGS_BACKEND=keyfile"}}},
        {"kwin_x11", {"/usr/bin/kwin_x11", "--replace"}, {"kwin-x11"}},
        {"marco", {"/usr/bin/marco", "--sm-disable", "--no-composite"}, {"marco", "mate-settings-daemon-common"}},
        {"metacity", {"/usr/bin/metacity", "--sm-disable", "--no-composite"}, {"metacity"}},
        {"icewm", {"/usr/bin/icewm"}, {"icewm"}},
        // fluxbox's default style has its fbsetbg helper set a wallpaper with
        // the first setter program it finds. With ImageMagick's display (on
        // most desktops) that fails on this screen, and fbsetbg says so in an
        // xmessage window at the screen's centre; with no setter at all it
        // says that in one too. The window lies over the demo's when it comes
        // after it (display takes a while, longer on a busy machine), and the
        // demo's picture has a hole there. Its style overlay's "unset" has
        // it never run fbsetbg.
        {"fluxbox", {"/usr/bin/fluxbox"}, {"fluxbox"}, {true, {{".fluxbox/overlay", "background: unset\n"}}}},
        {"awesome", {"/usr/bin/awesome"}, {"awesome"}},
        // i3 would otherwise ask, in a window of its own, to write a first
        // configuration. Without the first line it takes the file for its old
        // format, converts it with a script of its own and starts a bar.
        {"i3",
         {"/usr/bin/i3"},
         {"i3-wm"},
         {true, {{".config/i3/config", "# i3 config file (v4)\nfont pango:monospace 8\n"}}}},
        {"twm", {"/usr/bin/twm"}, {"twm"}, {false}},
        {"jwm", {"/usr/bin/jwm"}, {"jwm"}},
    };
    return rows;
}

const WindowManagerRow& windowManagerRow(const std::string& name)
{
    return rowNamed(windowManagerRows(), name, "window manager");
}

WindowManager::WindowManager(const XServer& server, const std::string& name)
    : WindowManager(server, windowManagerRow(name))
{
}

WindowManager::WindowManager(const XServer& server, const WindowManagerRow& row)
    : name_(row.name)
    , home_(row.name)
{
    home_.write(row.start.files);
    std::vector<std::string> environment = home_.environment();
    environment.push_back(server.displayVariable());
    environment.insert(environment.end(), row.start.environment.begin(), row.start.environment.end());
    process_ = std::make_unique<Process>(row.command, environment);
    try {
        waitUntilReady(server, row.start.fullScreenState);
    } catch (const std::runtime_error&) {
        // Its process group now; what left the group (a helper of its own
        // session, in a session of its own) the home folder's end stops.
        process_->stop();
        throw;
    }
}

void WindowManager::waitUntilReady(const XServer& server, bool fullScreenState)
{
    const Waiting waiting(name_ + " to start and take windows");
    XClient client(server.display());
    const auto deadline = Clock::now() + startTimeout;
    if (fullScreenState &&
        !waitUntil([&] { return client.fullScreenSupported() || !process_->running(); }, deadline - Clock::now())) {
        throw std::runtime_error(name_ + " did not advertise full-screen support: " + describe());
    }
    if (!process_->running()) {
        throw std::runtime_error(name_ + " did not start: " + describe());
    }
    if (!client.managesNewWindows(std::max(Clock::duration(0s), deadline - Clock::now()))) {
        throw std::runtime_error(name_ + " does not take windows into frames: " + describe());
    }
}

WindowManager::~WindowManager()
{
    process_->stop();
}

std::string WindowManager::describe() const
{
    return process_->describe(name_);
}

} // namespace harness
