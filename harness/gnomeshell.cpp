// SPDX-License-Identifier: MIT
#include "gnomeshell.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#ifdef DEPTH_DEMO_WITH_SD_BUS
#include <systemd/sd-bus.h>
#endif

namespace harness {

namespace {

// The text as a JavaScript string literal.
std::string quoted(const std::string& text)
{
    // A quote or backslash in the text gets a backslash before it, so a"b becomes "a\"b". Other
    // characters go in as they are, line breaks too, so the text must be a single line.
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
    // A lone quote is both first and last character; without the size check, size() - 2 would wrap
    // round. An answer without quotes, such as true, comes back unchanged.
    if (json.size() >= 2 && json.front() == '"' && json.back() == '"') {
        return json.substr(1, json.size() - 2);
    }
    return json;
}

} // namespace

std::string GnomeShell::trackedApplication(const std::string& title)
{
    // The first listed window with exactly this title counts. The script gives an empty string
    // when there is none, 'none' when the tracker has no application for it, and otherwise the
    // application's id.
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
    // An unknown id comes back as a word, not as a script error, so that it gets its own message
    // below.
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
    std::string lastAnswer = "none";
    // Each poll runs the whole script again. The flag on the shell's global object keeps
    // inhibit_animations to one call, and an overview still visible after hide() gives false, so
    // the next poll looks again.
    const bool left = waitUntil(
        [&] {
            // Caught here, a failed eval counts as "not yet"; uncaught, it would end the wait at
            // the first poll.
            try {
                // At the end of its start the shell opens the overview: only after that.
                lastAnswer = eval("if (Main.layoutManager._startingUp) false; else {"
                                  " if (!global.depthDemoSettled) { imports.gi.St.Settings.get().inhibit_animations();"
                                  " global.depthDemoSettled = true; }"
                                  " if (Main.overview.visible) Main.overview.hide(); !Main.overview.visible; }");
                return lastAnswer == "true";
            } catch (const std::runtime_error& error) {
                lastError = error.what(); // the shell has not taken its name on the bus yet
                return false;
            }
        },
        timeout);
    if (!left) {
        // A later answer does not clear lastError, so the error can be older than the answer
        // beside it. The timeout is cut to whole seconds: 1500 ms reads as 1 s.
        throw std::runtime_error("GNOME Shell did not settle (animations off, out of its overview) within " +
                                 std::to_string(std::chrono::duration_cast<std::chrono::seconds>(timeout).count()) +
                                 " s; its last answer: " + lastAnswer +
                                 "; the last error: " + (lastError.empty() ? "none" : lastError));
    }
}

std::string GnomeShell::describeKeyFocus()
{
    // The text is meant for a message about another failure, so an exception from eval becomes
    // part of it.
    try {
        return unquoted(eval("(() => { const focus = global.stage.key_focus;"
                             " const window = global.display.focus_window;"
                             " return 'overview ' + (Main.overview.visible ? 'open' : 'closed') +"
                             " ', modal ' + Main.modalCount +"
                             " ', key focus ' + (focus ? focus.toString() : 'none') +"
                             " ', focused window ' + (window ? window.get_title() : 'none'); })()"));
    } catch (const std::runtime_error& error) {
        return std::string("not known: ") + error.what();
    }
}

#ifdef DEPTH_DEMO_WITH_SD_BUS

std::string GnomeShell::eval(const std::string& script)
{
    // Each call has its own connection, which check() closes if a step of the setup fails. sd-bus
    // returns errors as negative errno values, hence strerror(-result).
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
    // Makes sd_bus_start say Hello to the bus daemon, which must come before other calls; so this
    // is set before the start.
    check(sd_bus_set_bus_client(bus, 1));
    check(sd_bus_start(bus));
    sd_bus_error error{}; // SD_BUS_ERROR_NULL
    sd_bus_message* reply = nullptr;
    int result = sd_bus_call_method(bus, "org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell", "Eval", &error,
                                    &reply, "s", script.c_str());
    if (result < 0) {
        // Copied first, as sd_bus_error_free releases error.message.
        const std::string message = error.message != nullptr ? error.message : std::strerror(-result);
        sd_bus_error_free(&error);
        sd_bus_flush_close_unref(bus);
        throw std::runtime_error("GNOME Shell's Eval failed: " + message);
    }
    // An int, not a bool: sd-bus stores a "b" as an int.
    int succeeded = 0;
    const char* value = nullptr;
    result = sd_bus_message_read(reply, "bs", &succeeded, &value);
    // value points into reply, so the text is copied before the unref.
    const std::string text = result >= 0 && value != nullptr ? value : "";
    sd_bus_message_unref(reply);
    sd_bus_flush_close_unref(bus);
    // Either the reply could not be read, and text is empty, or Eval answered false, and text is
    // the string that came with it.
    if (result < 0 || succeeded == 0) {
        throw std::runtime_error("GNOME Shell could not run " + script + ": " + text);
    }
    return text;
}

#else

std::string GnomeShell::eval(const std::string& /*script*/)
{
    // The same exception type as the other eval throws, so settle() polls on until its timeout and
    // reports this as the last error.
    throw std::runtime_error("the harness was built without sd-bus, which asks GNOME Shell (on " + sessionBus_ +
                             "): script/bootstrap desktops installs it, and script/build builds the harness with it");
}

#endif

} // namespace harness
