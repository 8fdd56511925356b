#include "gnomeshell.h"

#include "xserver.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#ifdef DEPTH_DEMO_WITH_SD_BUS
#include <systemd/sd-bus.h>
#endif

namespace harness {

namespace {

// The value of NAME=VALUE in the environment, if it is there.
std::string variable(const std::vector<std::string>& environment, const std::string& name)
{
    const auto found = std::find_if(environment.begin(), environment.end(),
                                    [&](const std::string& entry) { return entry.rfind(name + "=", 0) == 0; });
    return found != environment.end() ? found->substr(name.size() + 1) : std::string();
}

// The text as a JavaScript string literal.
std::string quoted(const std::string& text)
{
    std::string literal = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            literal += '\\';
        }
        literal += c;
    }
    return literal + "\"";
}

// The string that the shell gives as JSON, without its quotes; simple
// strings only (the ids and titles here), as escapes are not undone.
std::string unquoted(const std::string& json)
{
    if (json.size() >= 2 && json.front() == '"' && json.back() == '"') {
        return json.substr(1, json.size() - 2);
    }
    return json;
}

} // namespace

std::unique_ptr<Process> startPrivateBus(const std::vector<std::string>& environment,
                                         const std::vector<std::string>& unset, const std::string& what,
                                         std::string& address)
{
    std::array<int, 2> fds{};
    if (pipe(fds.data()) != 0) {
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
    auto bus = std::make_unique<Process>(std::vector<std::string>{"/usr/bin/dbus-daemon", "--session", "--nofork",
                                                                  "--print-address=" + std::to_string(fds[1])},
                                         environment, unset);
    close(fds[1]);
    const auto printed = readLine(fds[0], *bus, defaultTimeout);
    close(fds[0]);
    if (!printed) {
        throw std::runtime_error(what + " did not start:\n" + bus->standardError());
    }
    address = *printed;
    return bus;
}

void installDesktopEntry(const Home& home, const DesktopEntry& entry)
{
    const auto folder = home.path() / ".local/share/applications";
    std::filesystem::create_directories(folder);
    writeFile(folder / entry.fileName, entry.text);
    for (auto path = folder; path != home.path(); path = path.parent_path()) {
        home.hand(path);
    }
    home.hand(folder / entry.fileName);
}

// The shell's login code (accounts, logind, the display manager) looks on
// the system bus, and goes on without what it does not find there.
GnomeShell::GnomeShell(std::vector<std::string>& environment, const std::vector<std::string>& unset)
    : sessionBus_(variable(environment, "DBUS_SESSION_BUS_ADDRESS"))
    , systemBus_(startPrivateBus(environment, unset, "the bus standing in for the system bus", systemBusAddress_))
{
    environment.push_back("DBUS_SYSTEM_BUS_ADDRESS=" + systemBusAddress_);
}

GnomeShell::~GnomeShell()
{
    systemBus_->stop();
}

std::vector<std::string> GnomeShell::command()
{
    return {"/usr/bin/gnome-shell",
            "--headless",
            "--wayland",
            "--virtual-monitor",
            std::to_string(screenWidth) + "x" + std::to_string(screenHeight),
            "--unsafe-mode"};
}

std::string GnomeShell::trackedApplication(const std::string& title)
{
    return unquoted(eval("(() => { const tracker = Shell.WindowTracker.get_default();"
                         " const window = global.display.list_all_windows().find(w => w.get_title() === " +
                         quoted(title) +
                         ");"
                         " if (!window) return '';"
                         " const app = tracker.get_window_app(window);"
                         " return app ? app.get_id() : 'none'; })()"));
}

void GnomeShell::launch(const std::string& id)
{
    const auto result = unquoted(eval("(() => { const app = Shell.AppSystem.get_default().lookup_app(" + quoted(id) +
                                      "); if (!app) return 'unknown';"
                                      " app.launch(0, -1, Shell.AppLaunchGpu.APP_PREF); return 'launched'; })()"));
    if (result != "launched") {
        throw std::runtime_error("GNOME Shell knows no application " + id);
    }
}

bool GnomeShell::knows(const std::string& id)
{
    return eval("Shell.AppSystem.get_default().lookup_app(" + quoted(id) + ") !== null") == "true";
}

void GnomeShell::settle(Clock::duration timeout)
{
    std::string lastError;
    const bool left = waitUntil(
        [&] {
            try {
                // At the end of its start the shell opens the overview: only after that.
                return eval("if (Main.layoutManager._startingUp) false; else {"
                            " if (!global.depthDemoSettled) { imports.gi.St.Settings.get().inhibit_animations();"
                            " global.depthDemoSettled = true; }"
                            " if (Main.overview.visible) Main.overview.hide(); !Main.overview.visible; }") == "true";
            } catch (const std::runtime_error& error) {
                lastError = error.what(); // the shell has not taken its name on the bus yet
                return false;
            }
        },
        timeout);
    if (!left) {
        throw std::runtime_error("GNOME Shell did not settle (animations off, out of its overview): " + lastError);
    }
}

std::string GnomeShell::standardError() const
{
    return "the system bus stand-in's standard error:\n" + systemBus_->standardError();
}

#ifdef DEPTH_DEMO_WITH_SD_BUS

std::string GnomeShell::eval(const std::string& script)
{
    sd_bus* bus = nullptr;
    auto check = [&](int result) {
        if (result < 0) {
            if (bus != nullptr) {
                sd_bus_flush_close_unref(bus);
            }
            throw std::runtime_error("cannot connect to GNOME Shell's session bus at " + sessionBus_ + ": " +
                                     std::strerror(-result));
        }
    };
    check(sd_bus_new(&bus));
    check(sd_bus_set_address(bus, sessionBus_.c_str()));
    check(sd_bus_set_bus_client(bus, 1));
    check(sd_bus_start(bus));
    sd_bus_error error{}; // SD_BUS_ERROR_NULL
    sd_bus_message* reply = nullptr;
    int result = sd_bus_call_method(bus, "org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell", "Eval", &error,
                                    &reply, "s", script.c_str());
    if (result < 0) {
        const std::string message = error.message != nullptr ? error.message : std::strerror(-result);
        sd_bus_error_free(&error);
        sd_bus_flush_close_unref(bus);
        throw std::runtime_error("GNOME Shell's Eval failed: " + message);
    }
    int succeeded = 0;
    const char* value = nullptr;
    result = sd_bus_message_read(reply, "bs", &succeeded, &value);
    const std::string text = result >= 0 && value != nullptr ? value : "";
    sd_bus_message_unref(reply);
    sd_bus_flush_close_unref(bus);
    if (result < 0 || succeeded == 0) {
        throw std::runtime_error("GNOME Shell could not run " + script + ": " + text);
    }
    return text;
}

#else

std::string GnomeShell::eval(const std::string& /*script*/)
{
    throw std::runtime_error("the harness was built without sd-bus, which asks GNOME Shell: "
                             "script/bootstrap desktops installs it, and script/build builds the harness with it");
}

#endif

} // namespace harness
