// SPDX-License-Identifier: MIT
#include "compositor.h"

#include "xclient.h"
#include "xserver.h"

#include <X11/keysym.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>

namespace harness {

namespace {

// The variables of the test's own session that would send a compositor or
// its clients to another display or bus.
const std::vector<std::string> sessionVariables{
    "DISPLAY", "XAUTHORITY",      "WAYLAND_DISPLAY",     "WAYLAND_SOCKET",  "SWAYSOCK", "DBUS_SESSION_BUS_ADDRESS",
    "I3SOCK",  "QT_QPA_PLATFORM", "XDG_CURRENT_DESKTOP", "XDG_SESSION_TYPE"};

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
// client), such as ":3", and on which no program but those of its process
// group (the compositor, and the Xwayland it started, which holds the
// sockets that mutter hands it) listens. A display
// has two sockets of one name, an abstract one and a file, and a client
// tries the abstract one first. Two X servers that look for a free display
// at once can split one between them: KWin takes the display's lock file,
// removes the file socket that another server made, binds its own and,
// finding the abstract one taken, gives the display up and tries the next,
// and until then it holds that display's file socket; mutter holds only the
// file. A client of the compositor's display would reach the other server.
std::optional<std::string> listeningDisplay(pid_t compositor)
{
    std::set<std::string> inodes;
    std::error_code ignored;
    for (const pid_t member : processGroup(compositor)) {
        const std::filesystem::path fds = "/proc/" + std::to_string(member) + "/fd";
        for (const auto& entry : std::filesystem::directory_iterator(fds, ignored)) {
            const auto target = std::filesystem::read_symlink(entry.path(), ignored).string();
            if (target.rfind("socket:[", 0) == 0) {
                inodes.insert(target.substr(8, target.size() - 9));
            }
        }
    }
    // Each line: number, references, protocol, flags, type, state, inode, path.
    std::ifstream sockets("/proc/net/unix");
    const std::string prefix = "/tmp/.X11-unix/X";
    constexpr unsigned long listening = 0x10000; // __SO_ACCEPTCON
    std::set<std::string> ours;
    std::set<std::string> others;
    for (std::string line; std::getline(sockets, line);) {
        std::istringstream fields(line);
        std::string field;
        std::string flags;
        std::string inode;
        std::string path;
        fields >> field >> field >> field >> flags >> field >> field >> inode >> path;
        const auto at = path.find(prefix);
        if (at > 1 || (std::strtoul(flags.c_str(), nullptr, 16) & listening) == 0) {
            continue;
        }
        const std::string display = ":" + path.substr(at + prefix.size());
        if (inodes.count(inode) != 0) {
            ours.insert(display);
        } else {
            others.insert(display);
        }
    }
    const auto alone =
        std::find_if(ours.begin(), ours.end(), [&](const std::string& display) { return others.count(display) == 0; });
    return alone != ours.end() ? std::optional<std::string>(*alone) : std::nullopt;
}

// The one file that the pattern (with a '*' in its last part, or none)
// matches, if any.
std::optional<std::filesystem::path> matching(const std::filesystem::path& pattern)
{
    const std::string name = pattern.filename();
    const auto star = name.find('*');
    std::error_code ignored;
    if (star == std::string::npos) {
        return std::filesystem::exists(pattern, ignored) ? std::optional(pattern) : std::nullopt;
    }
    const std::string before = name.substr(0, star);
    const std::string after = name.substr(star + 1);
    std::optional<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(pattern.parent_path(), ignored)) {
        const std::string candidate = entry.path().filename();
        if (candidate.size() >= before.size() + after.size() && candidate.compare(0, before.size(), before) == 0 &&
            candidate.compare(candidate.size() - after.size(), after.size(), after) == 0) {
            if (found) {
                return std::nullopt;
            }
            found = entry.path();
        }
    }
    return found;
}

// The socket in the compositor's runtime folder whose name begins with this.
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

// Removes all that the folder holds.
void empty(const std::filesystem::path& folder)
{
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
        std::filesystem::remove_all(entry.path(), ignored);
    }
}

// Whether the text holds one of the messages.
bool mentions(const std::string& text, const std::vector<std::string>& messages)
{
    return std::any_of(messages.begin(), messages.end(),
                       [&](const std::string& message) { return text.find(message) != std::string::npos; });
}

} // namespace

Compositor::Compositor(const CompositorRow& row, const std::vector<std::pair<std::string, std::string>>& applications)
    : row_(row)
    , user_(row.refusesRoot && getuid() == 0 ? User::unprivileged() : User::current())
    , home_(row.name, user_)
{
    for (const auto& [name, text] : applications) {
        home_.write({{".local/share/applications/" + name, text}});
    }
    // X servers make the folder of their sockets themselves; mutter 48 expects it.
    if (mkdir("/tmp/.X11-unix", 01777) == 0) {
        chmod("/tmp/.X11-unix", 01777);
    }
    try {
        start();
    } catch (const std::runtime_error&) {
        // Its process group and its bus's now; what left them (Xwayland's
        // helpers, services that the bus started) the home folder's end stops.
        stop();
        throw;
    }
}

void Compositor::start()
{
    const Waiting waiting(row_.name + " to start, with its Xwayland");
    std::vector<std::string> environment = home_.environment();
    if (row_.sessionBus) {
        bus_ = startBus(environment, "the session bus", busAddress_);
        environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + busAddress_);
    }
    if (row_.systemBus) {
        std::string address;
        systemBus_ = startBus(environment, "the bus standing in for the system bus", address);
        environment.push_back("DBUS_SYSTEM_BUS_ADDRESS=" + address);
    }
    const auto argv = command(environment);
    // Where another X server took the display it picked, it tries again.
    const auto deadline = Clock::now() + startTimeout;
    for (;;) {
        if (process_) {
            // What the attempt that ended left in its runtime folder (its
            // sockets, its cookie file) is not the next one's.
            process_->stop();
            process_.reset();
            empty(home_.runtime());
        }
        process_ = std::make_unique<Process>(argv, environment, sessionVariables);
        if (findXwayland() || !mentions(process_->output(), row_.displayTaken) || Clock::now() >= deadline) {
            break;
        }
    }
    if (display_.empty()) {
        throw std::runtime_error(row_.name + " listens on no X display for Xwayland:\n" + describe());
    }
    if (!(user_ == User::current())) {
        letThisUserIn();
    }
    waitForWindowManager();
    if (row_.settle != nullptr) {
        try {
            row_.settle(*this, startTimeout);
        } catch (const std::runtime_error& error) {
            throw std::runtime_error(std::string(error.what()) + "\n" + describe());
        }
    }
    if (row_.keyboard != nullptr) {
        keyboard_ = row_.keyboard(*this);
    }
}

Compositor::~Compositor()
{
    stop();
}

void Compositor::stop()
{
    // The watching connection goes before the Xwayland it is connected to.
    watcher_.reset();
    keyboard_.reset();
    if (process_) {
        process_->stop();
    }
    if (bus_) {
        bus_->stop();
    }
    if (systemBus_) {
        systemBus_->stop();
    }
}

std::string Compositor::expand(const std::string& text) const
{
    return substituted(text,
                       {{"{width}", std::to_string(screenWidth)},
                        {"{height}", std::to_string(screenHeight)},
                        {"{home}", home_.path().string()},
                        {"{runtime}", home_.runtime().string()}});
}

std::vector<std::string> Compositor::expand(const std::vector<std::string>& argv) const
{
    std::vector<std::string> result;
    for (const auto& argument : argv) {
        std::string expanded = expand(argument);
        if (expanded.find('*') != std::string::npos) {
            const auto file = matching(expanded);
            if (!file) {
                throw std::runtime_error("not one file matches " + expanded + "\n" + describe());
            }
            expanded = file->string();
        }
        result.push_back(expanded);
    }
    return result;
}

// A dbus-daemon of its own, with the session bus's configuration; what
// names it in a message. Its address goes into address.
std::unique_ptr<Process> Compositor::startBus(const std::vector<std::string>& environment, const std::string& what,
                                              std::string& address)
{
    auto bus =
        startReporting({"/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address=" + std::to_string(reportFd)},
                       environment, sessionVariables);
    if (!bus.line) {
        throw std::runtime_error(what + " did not start:\n" + bus.process->standardError());
    }
    address = *bus.line;
    return std::move(bus.process);
}

std::vector<std::string> Compositor::command(std::vector<std::string>& environment) const
{
    std::vector<std::pair<std::string, std::string>> files;
    files.reserve(row_.files.size());
    for (const auto& [name, text] : row_.files) {
        files.emplace_back(name, expand(text));
    }
    home_.write(files);
    std::transform(row_.environment.begin(), row_.environment.end(), std::back_inserter(environment),
                   [&](const std::string& variable) { return expand(variable); });
    auto argv = expand(row_.command);
    if (row_.withoutFileCapabilities) {
        const auto copy = home_.path() / std::filesystem::path(argv.front()).filename();
        std::filesystem::copy_file(argv.front(), copy);
        home_.hand(copy);
        argv.front() = copy.string();
    }
    return runAs(user_, argv);
}

bool Compositor::findXwayland()
{
    const bool listening = waitUntil([&] {
        if (const auto display = listeningDisplay(process_->pid())) {
            display_ = *display;
            return true;
        }
        return !process_->running() || mentions(process_->output(), row_.noXwayland);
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
        throw std::runtime_error("xhost could not let this user into " + row_.name + "'s Xwayland:\n" + describe());
    }
}

void Compositor::waitForWindowManager()
{
    // All of it within the start's timeout, as a window manager's start: on
    // a busy machine GNOME Shell's Xwayland took more than 20 s to take a
    // client.
    const auto deadline = Clock::now() + startTimeout;
    auto left = [&] { return std::max(Clock::duration(0s), deadline - Clock::now()); };
    std::unique_ptr<XClient> client;
    std::string lastError;
    waitUntil(
        [&] {
            try {
                // (Written by the compositor about when it starts listening.)
                if (!row_.authority.empty()) {
                    authority_ = matching(expand(row_.authority)).value_or(std::filesystem::path()).string();
                }
                client = std::make_unique<XClient>(display_, authority_);
                client->explainLossWith([this] {
                    return "(the harness's connection that waits until " + row_.name + " takes X windows)\n" +
                        describe();
                });
            } catch (const std::runtime_error& error) {
                lastError = error.what();
                return !process_->running();
            }
            return true;
        },
        left());
    if (!client) {
        throw std::runtime_error("cannot connect to " + row_.name + "'s Xwayland at " + display_ + " (" + lastError +
                                 "):\n" + describe());
    }
    if (!waitUntil([&] { return client->fullScreenSupported(); }, left())) {
        throw std::runtime_error(row_.name + " did not advertise full-screen support on Xwayland:\n" + describe());
    }
    if (!client->takesNewWindows(left())) {
        throw std::runtime_error(row_.name + " does not take X windows in:\n" + describe());
    }
}

// cppcheck-suppress unusedFunction ; the Wayland keyboards' (built with DEPTH_DEMO_WITH_WAYLAND)
std::filesystem::path Compositor::waylandSocket() const
{
    std::filesystem::path socket;
    if (!waitUntil([&] {
            socket = socketIn(home_.runtime(), "wayland-").value_or(std::filesystem::path());
            return !socket.empty();
        })) {
        throw std::runtime_error(row_.name + " made no Wayland socket:\n" + describe());
    }
    return socket;
}

std::vector<std::string> Compositor::clientEnvironment() const
{
    std::vector<std::string> environment{"DISPLAY=" + display_};
    if (!authority_.empty()) {
        environment.push_back("XAUTHORITY=" + authority_);
    }
    return environment;
}

XServer& Compositor::server()
{
    throw std::runtime_error("the demo runs on " + row_.name + "'s Xwayland, not on an X server of its own");
}

std::string Compositor::whyNoKeys() const
{
    return keyboard_ ? std::string() : row_.name + " " + row_.whyNoKeys;
}

void Compositor::press(XClient& /*client*/, Window window, const Key& key)
{
    if (!keyboard_) {
        throw std::runtime_error("cannot type " + key.describe() + ": " + whyNoKeys());
    }
    const Waiting waiting(key.describe() + ", typed through " + row_.name + ", to reach the window");
    openKeyboard(window);
    std::vector<KeySym> held;
    if (key.shift) {
        held.push_back(XK_Shift_L);
    }
    type(held, key.symbol, true);
}

void Compositor::close(XClient& client, Window window)
{
    switch (row_.close) {
    case CompositorRow::Close::keys:
        if (!keyboard_) {
            throw std::runtime_error("cannot close the window with its keys: " + whyNoKeys());
        }
        // The compositor keeps its own key combination to itself: the window
        // never sees it, and the window's end is what to wait for.
        openKeyboard(window);
        type({row_.closeKeys.begin(), row_.closeKeys.end() - 1}, row_.closeKeys.back(), false);
        break;
    case CompositorRow::Close::command:
        runCloseCommand(client.title(window));
        break;
    case CompositorRow::Close::deleteWindow:
        client.requestClose(window);
        break;
    }
}

void Compositor::runCloseCommand(const std::string& title) const
{
    auto argv = expand(row_.closeCommand);
    for (auto& argument : argv) {
        argument = substituted(argument, {{"{title}", title}});
    }
    Process closing(argv, {}, sessionVariables);
    const auto status = closing.waitForExit();
    if (!status || !status->exited || status->code != 0) {
        throw std::runtime_error(row_.name + "'s close command failed:\n" + closing.standardError());
    }
}

void Compositor::openKeyboard(Window window)
{
    if (keyboardOpen_) {
        return;
    }
    watcher_ = std::make_unique<XClient>(display_, authority_);
    watcher_->explainLossWith(
        [this] { return "(the harness's connection that sees the keys typed through it arrive)\n" + describe(); });
    watcher_->watchKeyPresses(window);
    // The first key after a new keyboard appears can be lost on its way (both
    // mutter and sway lose it): a key that the demo does not use goes first,
    // as often as it takes to reach the window.
    const Key harmless{XK_Shift_L};
    keyboardOpen_ = waitUntil([&] {
        const long before = watcher_->keyPressesSeen(harmless);
        type({}, harmless.symbol, false);
        return waitUntil([&] { return watcher_->keyPressesSeen(harmless) > before; }, 1s);
    });
    if (!keyboardOpen_) {
        throw std::runtime_error("no key typed through " + keyboard_->describe() + " reaches the window\n" +
                                 describe());
    }
}

// Types the key with the others held, in turn; waits, if asked, until the
// window has had the key press.
void Compositor::type(const std::vector<KeySym>& held, KeySym symbol, bool waitForIt)
{
    // Xwayland's key codes are those of the Linux input layer plus 8.
    auto code = [&](KeySym wanted) {
        const unsigned found = watcher_->keyCode(wanted);
        if (found < 8) {
            throw std::runtime_error("Xwayland's keyboard has no key for " + Key{wanted}.describe());
        }
        return found - 8;
    };
    const Key key{symbol, !held.empty()};
    const long before = waitForIt ? watcher_->keyPressesSeen(key) : 0;
    try {
        for (const KeySym modifier : held) {
            keyboard_->key(code(modifier), true);
        }
        keyboard_->key(code(symbol), true);
        keyboard_->key(code(symbol), false);
        for (auto modifier = held.rbegin(); modifier != held.rend(); ++modifier) {
            keyboard_->key(code(*modifier), false);
        }
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(std::string(error.what()) + "\n" + describe());
    }
    auto reached = [&] { return watcher_->keyPressesSeen(key) > before; };
    if (waitForIt && !waitUntil(reached)) {
        // Whether it is lost or only late, and where the keys go meanwhile.
        std::string where = "the X input focus: " + watcher_->describeFocus();
        if (row_.keyFocus != nullptr) {
            where += "; " + row_.name + "'s: " + row_.keyFocus(*this);
        }
        const auto late = Clock::now();
        const bool cameLate = waitUntil(reached);
        const auto after = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - late);
        throw std::runtime_error(
            key.describe() + ", typed through " + keyboard_->describe() + ", did not reach the window within " +
            std::to_string(std::chrono::duration_cast<std::chrono::seconds>(defaultTimeout).count()) + " s (" +
            (cameLate ? "it did " + std::to_string(after.count()) + " ms later" : "nor in as long again") + "); " +
            where + "; the key presses that reached it: " + watcher_->keyPressesDescribed() + "\n" + describe());
    }
}

std::string Compositor::describe() const
{
    std::string text = process_ ? process_->describe(row_.name) : row_.name + " has not started";
    if (bus_) {
        text += "\n" + bus_->describe("its session bus");
    }
    return text;
}

} // namespace harness
