// SPDX-License-Identifier: MIT
#include "windowmanager.h"

#include "xclient.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <utility>

namespace harness {

namespace {

// (cppcheck does not see the members read through the map below.)
struct WindowManagerCommand {
    // cppcheck-suppress unusedStructMember
    std::vector<std::string> argv;
    // cppcheck-suppress unusedStructMember
    bool fullScreenState; // whether it supports the standard full-screen state
    // Files of its configuration, by their path in its home folder, written
    // there before it starts, where its first start would otherwise open a
    // window of its own.
    // cppcheck-suppress unusedStructMember
    std::vector<std::pair<std::string, std::string>> files{};
    // cppcheck-suppress unusedStructMember
    std::vector<std::string> environment{}; // NAME=VALUE, for it
};

// Each as a user's session would start it, less session management and
// compositing, which the tests do not need.
const std::map<std::string, WindowManagerCommand>& windowManagerCommands()
{
    static const std::map<std::string, WindowManagerCommand> commands{
        {"openbox", {{"/usr/bin/openbox", "--sm-disable"}, true}},
        // xfwm4 reads its settings from xfconfd, over a session bus.
        {"xfwm4",
         {{"/usr/bin/dbus-run-session", "--", "/usr/bin/xfwm4", "--compositor=off", "--sm-client-disable"}, true}},
        // mutter sets the X server's key repeat from GNOME's keyboard setting,
        // as it starts and whenever it applies its settings again.
        {"mutter",
         {{"/usr/bin/mutter", "--x11", "--replace", "--sm-disable"},
          true,
          {{gnomeSettingsFile, gnomeNoRepeat}},
          {"GSETTINGS_BACKEND=keyfile"}}},
        {"kwin_x11", {{"/usr/bin/kwin_x11", "--replace"}, true}},
        {"marco", {{"/usr/bin/marco", "--sm-disable", "--no-composite"}, true}},
        {"metacity", {{"/usr/bin/metacity", "--sm-disable", "--no-composite"}, true}},
        {"icewm", {{"/usr/bin/icewm"}, true}},
        // fluxbox's default style has its fbsetbg helper set a wallpaper with
        // the first setter program it finds. With ImageMagick's display (on
        // most desktops) that fails on this screen, and fbsetbg says so in an
        // xmessage window at the screen's centre; with no setter at all it
        // says that in one too. The window lies over the demo's when it comes
        // after it (display takes a while, longer on a busy machine), and the
        // demo's picture has a hole there. Its style overlay's "unset" has
        // it never run fbsetbg.
        {"fluxbox", {{"/usr/bin/fluxbox"}, true, {{".fluxbox/overlay", "background: unset\n"}}}},
        {"awesome", {{"/usr/bin/awesome"}, true}},
        // i3 would otherwise ask, in a window of its own, to write a first
        // configuration. Without the first line it takes the file for its old
        // format, converts it with a script of its own and starts a bar.
        {"i3", {{"/usr/bin/i3"}, true, {{".config/i3/config", "# i3 config file (v4)\nfont pango:monospace 8\n"}}}},
        {"twm", {{"/usr/bin/twm"}, false}},
    };
    return commands;
}

} // namespace

WindowManager::WindowManager(const XServer& server, const std::string& name)
    : name_(name)
    , home_(name)
{
    const auto command = windowManagerCommands().find(name);
    if (command == windowManagerCommands().end()) {
        throw std::runtime_error("no window manager named " + name);
    }
    home_.write(command->second.files);
    std::vector<std::string> environment = home_.environment();
    environment.push_back(server.displayVariable());
    environment.insert(environment.end(), command->second.environment.begin(), command->second.environment.end());
    process_ = std::make_unique<Process>(command->second.argv, environment);
    try {
        waitUntilReady(server, command->second.fullScreenState);
    } catch (const std::runtime_error&) {
        // Its process group now; what left the group (a helper of its own
        // session, in a session of its own) the home folder's end stops.
        process_->stop();
        throw;
    }
}

void WindowManager::waitUntilReady(const XServer& server, bool fullScreenState)
{
    XClient client(server.display());
    const auto deadline = Clock::now() + startTimeout;
    auto ended = [&] {
        const auto status = process_->waitForExit(0s);
        return status ? " (it ended with " + status->describe() + ")" : std::string();
    };
    if (fullScreenState &&
        !waitUntil([&] { return client.fullScreenSupported() || !process_->running(); }, deadline - Clock::now())) {
        throw std::runtime_error(name_ + " did not advertise full-screen support:\n" + process_->standardError());
    }
    if (!process_->running()) {
        throw std::runtime_error(name_ + " did not start" + ended() + ":\n" + process_->standardError());
    }
    if (!client.managesNewWindows(std::max(Clock::duration(0s), deadline - Clock::now()))) {
        throw std::runtime_error(name_ + " does not take windows into frames" + ended() + ":\n" +
                                 process_->standardError());
    }
}

WindowManager::~WindowManager()
{
    process_->stop();
}

std::string WindowManager::describe() const
{
    return name_ + (process_->running() ? " runs" : " has ended") + "; its standard error:\n" +
        process_->standardError();
}

} // namespace harness
