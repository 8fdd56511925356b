#include "compositor.h"

#include "xclient.h"
#include "xserver.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace harness {

namespace {

const std::string screenSize = std::to_string(screenWidth) + "x" + std::to_string(screenHeight);

// The variables of the test's own session that would send a compositor or
// its clients to another display or bus.
const std::vector<std::string> sessionVariables{
    "DISPLAY", "XAUTHORITY",      "WAYLAND_DISPLAY",     "WAYLAND_SOCKET",  "SWAYSOCK", "DBUS_SESSION_BUS_ADDRESS",
    "I3SOCK",  "QT_QPA_PLATFORM", "XDG_CURRENT_DESKTOP", "XDG_SESSION_TYPE"};

// sway's whole configuration: Xwayland at once rather than at the first X
// client, the one output at the screen's size, and the test's user let into
// Xwayland, which lets in only its own user otherwise.
std::string swayConfiguration()
{
    return "xwayland force\n"
           "output * mode --custom " +
        screenSize + "\n";
}

// Runs argv as the user, through setpriv, if that is not this process's own.
std::vector<std::string> runAs(const User& user, std::vector<std::string> argv)
{
    if (user == User::current()) {
        return argv;
    }
    std::vector<std::string> command{"/usr/bin/setpriv", "--reuid=" + std::to_string(user.uid),
                                     "--regid=" + std::to_string(user.gid), "--clear-groups"};
    command.insert(command.end(), argv.begin(), argv.end());
    return command;
}

// The X display whose socket the compositor listens on for its Xwayland
// (all of them hold it themselves; some start Xwayland only for the first
// client), such as ":3".
std::optional<std::string> listeningDisplay(pid_t compositor)
{
    std::vector<std::string> inodes;
    std::error_code ignored;
    const std::filesystem::path fds = "/proc/" + std::to_string(compositor) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(fds, ignored)) {
        const auto target = std::filesystem::read_symlink(entry.path(), ignored).string();
        if (target.rfind("socket:[", 0) == 0) {
            inodes.push_back(target.substr(8, target.size() - 9));
        }
    }
    // Each line: number, references, protocol, flags, type, state, inode, path.
    std::ifstream sockets("/proc/net/unix");
    const std::string prefix = "/tmp/.X11-unix/X";
    for (std::string line; std::getline(sockets, line);) {
        std::istringstream fields(line);
        std::string field;
        std::string inode;
        std::string path;
        for (int i = 0; i < 6 && fields >> field; ++i) {}
        fields >> inode >> path;
        const auto at = path.find(prefix);
        if (at <= 1 && std::find(inodes.begin(), inodes.end(), inode) != inodes.end()) {
            return ":" + path.substr(at + prefix.size());
        }
    }
    return std::nullopt;
}

// The file with the cookie that the compositor gives its Xwayland, in its
// runtime folder (mutter's .mutter-Xwaylandauth.*, KWin's xauth_*), if any.
std::string authorityFile(const std::filesystem::path& runtime)
{
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(runtime, ignored)) {
        const std::string name = entry.path().filename();
        if (entry.is_regular_file(ignored) &&
            (name.find("Xwaylandauth") != std::string::npos || name.rfind("xauth_", 0) == 0)) {
            return entry.path();
        }
    }
    return {};
}

// The socket in the compositor's runtime folder whose name begins with this:
// "wayland-" for its Wayland display, "sway-ipc." for sway's commands.
std::optional<std::filesystem::path> socketIn(const std::filesystem::path& runtime, const std::string& prefix)
{
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(runtime, ignored)) {
        const std::string name = entry.path().filename();
        if (name.rfind(prefix, 0) == 0 && entry.is_socket(ignored)) {
            return entry.path();
        }
    }
    return std::nullopt;
}

} // namespace

Compositor::Compositor(const std::string& name, const std::vector<DesktopEntry>& applications)
    : name_(name)
    // sway refuses to run as root.
    , user_(name == "sway" && getuid() == 0 ? User::unprivileged() : User::current())
    , home_(name, user_)
{
    if (name != "mutter" && name != "kwin_wayland" && name != "sway" && name != "weston" && name != "gnome-shell") {
        throw std::runtime_error("no compositor named " + name);
    }
    // X servers make the folder of their sockets themselves; mutter 48 expects it.
    if (mkdir("/tmp/.X11-unix", 01777) == 0) {
        chmod("/tmp/.X11-unix", 01777);
    }
    for (const auto& entry : applications) {
        installDesktopEntry(home_, entry);
    }
    std::vector<std::string> environment = home_.environment();
    if (name == "mutter" || name == "kwin_wayland" || name == "gnome-shell") {
        startSessionBus(environment);
    }
    if (name == "gnome-shell") { // (GNOME Shell's row: harness/gnomeshell.*)
        gnomeShell_ = std::make_unique<GnomeShell>(environment, sessionVariables);
    }
    const auto argv = command(environment);
    // Its display number can be taken by another X server between its check
    // and its bind, and mutter then ends; it tries again with a new one.
    // wlroots (sway) looks at the first 33 display numbers only, which the X
    // servers of other tests on a busy machine may all hold for a while; it
    // tries again until one is free.
    const auto deadline = Clock::now() + startTimeout;
    for (int attempt = 1;; ++attempt) {
        process_ = std::make_unique<Process>(argv, environment, sessionVariables);
        if (findXwayland()) {
            break;
        }
        const std::string error = process_->standardError();
        const bool clashed = error.find("Address already in use") != std::string::npos && attempt < 3;
        const bool allTaken = error.find("No display available") != std::string::npos && Clock::now() < deadline;
        if (!clashed && !allTaken) {
            break;
        }
    }
    if (display_.empty()) {
        throw std::runtime_error(name + " listens on no X display for Xwayland:\n" + standardError());
    }
    if (!(user_ == User::current())) {
        letThisUserIn();
    }
    waitForWindowManager();
    if (gnomeShell_) { // (GNOME Shell's row)
        gnomeShell_->settle(startTimeout);
    }
    openKeyboard();
}

// A session bus of its own, for mutter's remote desktop interface and KWin's services.
void Compositor::startSessionBus(std::vector<std::string>& environment)
{
    bus_ = startPrivateBus(environment, sessionVariables, "the session bus", busAddress_);
    environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + busAddress_);
}

std::vector<std::string> Compositor::command(std::vector<std::string>& environment) const
{
    std::vector<std::string> argv;
    if (name_ == "mutter") {
        argv = {"/usr/bin/mutter", "--headless", "--wayland", "--virtual-monitor", screenSize};
    } else if (name_ == "gnome-shell") {
        argv = GnomeShell::command();
    } else if (name_ == "kwin_wayland") {
        // A copy of the program without its file capability (cap_sys_resource),
        // which a container may not grant: exec of the original fails there.
        const auto copy = home_.path() / "kwin_wayland";
        std::filesystem::copy_file("/usr/bin/kwin_wayland", copy);
        argv = {copy.string(),
                "--virtual",
                "--xwayland",
                "--width",
                std::to_string(screenWidth),
                "--height",
                std::to_string(screenHeight)};
        environment.emplace_back("KWIN_WAYLAND_NO_PERMISSION_CHECKS=1");
    } else if (name_ == "sway") {
        const auto config = home_.path() / "sway.conf";
        writeFile(config, swayConfiguration());
        argv = runAs(user_, {"/usr/bin/sway", "--config", config.string()});
        environment.insert(environment.end(),
                           {"WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman"});
    } else {
        argv = {"/usr/bin/weston",
                "--backend=headless-backend.so",
                "--xwayland",
                "--width=" + std::to_string(screenWidth),
                "--height=" + std::to_string(screenHeight),
                "--idle-time=0"};
    }
    return argv;
}

bool Compositor::findXwayland()
{
    const bool listening = waitUntil([&] {
        if (const auto display = listeningDisplay(process_->pid())) {
            display_ = *display;
            return true;
        }
        // sway goes on without Xwayland when it cannot start one.
        return !process_->running() || process_->standardError().find("Failed to start Xwayland") != std::string::npos;
    });
    return listening && !display_.empty();
}

// Xwayland lets in only its own user unless told otherwise.
void Compositor::letThisUserIn()
{
    passwd record{};
    passwd* me = nullptr;
    std::array<char, 4096> buffer{};
    const bool named = getpwuid_r(getuid(), &record, buffer.data(), buffer.size(), &me) == 0 && me != nullptr;
    const std::string allowed = std::string("+si:localuser:") + (named ? me->pw_name : "root");
    const bool allowedIn = waitUntil([&] {
        Process xhost(runAs(user_, {"/usr/bin/xhost", allowed}), {"DISPLAY=" + display_}, sessionVariables);
        const auto status = xhost.waitForExit();
        return status && status->exited && status->code == 0;
    });
    if (!allowedIn) {
        throw std::runtime_error("xhost could not let this user into " + name_ + "'s Xwayland:\n" + standardError());
    }
}

void Compositor::waitForWindowManager()
{
    std::unique_ptr<XClient> client;
    waitUntil([&] {
        try {
            // (Written by the compositor about when it starts listening.)
            authority_ = authorityFile(home_.runtime());
            client = std::make_unique<XClient>(display_, authority_);
        } catch (const std::runtime_error&) {
            return !process_->running();
        }
        return true;
    });
    if (!client) {
        throw std::runtime_error("cannot connect to " + name_ + "'s Xwayland at " + display_ + ":\n" + standardError());
    }
    if (!waitUntil([&] { return client->fullScreenSupported(); })) {
        throw std::runtime_error(name_ + " did not advertise full-screen support on Xwayland:\n" + standardError());
    }
    if (!client->takesNewWindows(defaultTimeout)) {
        throw std::runtime_error(name_ + " does not take X windows in:\n" + standardError());
    }
}

void Compositor::openKeyboard()
{
    // GNOME Shell is mutter's compositor with the shell on it: the same remote desktop interface.
    if (name_ == "mutter" || name_ == "gnome-shell") {
        keyboard_ = remoteDesktopKeyboard(busAddress_, defaultTimeout);
    } else if (name_ == "kwin_wayland" || name_ == "sway") {
        std::filesystem::path socket;
        if (!waitUntil([&] {
                socket = socketIn(home_.runtime(), "wayland-").value_or(std::filesystem::path());
                return !socket.empty();
            })) {
            throw std::runtime_error(name_ + " made no Wayland socket:\n" + standardError());
        }
        keyboard_ = name_ == "sway" ? virtualKeyboard(socket) : fakeInputKeyboard(socket);
    }
}

Compositor::~Compositor()
{
    keyboard_.reset();
    process_->stop();
    gnomeShell_.reset();
    if (bus_) {
        bus_->stop();
    }
}

std::vector<std::string> Compositor::clientEnvironment() const
{
    std::vector<std::string> environment{"DISPLAY=" + display_};
    if (!authority_.empty()) {
        environment.push_back("XAUTHORITY=" + authority_);
    }
    return environment;
}

std::string Compositor::whyNoKeyboard() const
{
    if (keyboard_) {
        return {};
    }
    return name_ +
        " offers no interface through which a program types as a keyboard would (no virtual keyboard, "
        "fake input or remote desktop), and keys sent into Xwayland with XTest reach no window";
}

Compositor::Close Compositor::howToClose() const
{
    if (name_ == "sway") {
        return Close::swaymsg;
    }
    return keyboard_ ? Close::closeKey : Close::deleteWindow;
}

void Compositor::killWithSwaymsg(const std::string& title)
{
    const auto socket = socketIn(home_.runtime(), "sway-ipc.");
    if (!socket) {
        throw std::runtime_error("sway has no IPC socket in " + home_.runtime().string());
    }
    Process swaymsg({"/usr/bin/swaymsg", "--socket", socket->string(), "[title=\"^" + title + "$\"] kill"}, {},
                    sessionVariables);
    const auto status = swaymsg.waitForExit();
    if (!status || !status->exited || status->code != 0) {
        throw std::runtime_error("swaymsg kill failed:\n" + swaymsg.standardError());
    }
}

std::string Compositor::standardError() const
{
    std::string text = name_ + (process_ && process_->running() ? " runs" : " has ended") + "; its standard error:\n" +
        (process_ ? process_->standardError() : std::string());
    if (bus_) {
        text += "\nits session bus's:\n" + bus_->standardError();
    }
    if (gnomeShell_) {
        text += "\n" + gnomeShell_->standardError();
    }
    return text;
}

} // namespace harness
