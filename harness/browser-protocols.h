// SPDX-License-Identifier: MIT
// What the implementations of Browser share, one for each protocol
// (harness/devtools.cpp, bidi.cpp, webdriver.cpp); not for tests.
#pragma once

#include "browser.h"
#include "process.h"
#include "scratch.h"
#include "windowmanager.h"
#include "xserver.h"

#include <boost/asio/io_context.hpp>
#include <boost/beast/core/error.hpp>
#include <nlohmann/json.hpp>

#include <optional>

#include <memory>
#include <string>
#include <vector>

namespace harness {

using Json = nlohmann::json;

// What an engine's browser runs with: a new profile, and its own X server
// and window manager where its row asks for them; gone with the browser.
class BrowserSetup {
public:
    // A device that the engine's display stands in for (DeviceEmulation::display)
    // makes the screen the device's, in its device pixels.
    BrowserSetup(const BrowserEngine& engine, const BrowserOptions& options);
    BrowserSetup(const BrowserSetup&) = delete;
    BrowserSetup& operator=(const BrowserSetup&) = delete;

    const std::filesystem::path& profile() const { return profile_.path(); }
    // The browser's own variables: DISPLAY where it has a display, and a home
    // inside the profile, so that nothing of the machine's user is read; GTK's
    // scale where the display stands in for a device of another pixel ratio.
    std::vector<std::string> environment() const;

private:
    ScratchFolder profile_;
    int scale_ = 1;
    std::unique_ptr<XServer> display_;
    std::unique_ptr<WindowManager> windowManager_;
};

// Runs the asynchronous operation that start begins (with the handler it is
// given) until it has finished, or the deadline; throws with what names it
// if it fails or does not finish in time, having cancelled it.
template <typename Start, typename Cancel>
void runUntil(boost::asio::io_context& io, Clock::time_point deadline, const std::string& what, Start&& start,
              Cancel&& cancel)
{
    std::optional<boost::beast::error_code> result;
    start([&result](boost::beast::error_code error, auto&&...) { result = error; });
    io.restart();
    while (!result && io.run_one_until(deadline) > 0) {}
    if (!result) {
        cancel();
        io.restart();
        io.run();
        throw std::runtime_error(what + ": no answer in time");
    }
    if (*result) {
        throw std::runtime_error(what + ": " + result->message());
    }
}

// A port that a process listens on, by its open sockets; nothing if it
// listens on none.
std::optional<int> listeningPort(pid_t pid);

std::string decodeBase64(const std::string& text);

// The WebDriver key value for a key: the character it types, or for another
// key the code point that WebDriver gives it (such as U+E00C for Escape).
std::string webDriverKey(const std::string& key);
// The key actions of WebDriver (classic and BiDi) that press and release it.
Json webDriverKeyActions(const WebKey& key);
// The pointer actions of WebDriver (classic and BiDi) that press and release
// a pointer of this type ("mouse" or "touch") at the point of the viewport.
Json webDriverPointerActions(double x, double y, const std::string& pointerType);

std::unique_ptr<Browser> startDevToolsBrowser(const BrowserEngine& engine, const BrowserOptions& options);
std::unique_ptr<Browser> startBiDiBrowser(const BrowserEngine& engine, const BrowserOptions& options);
std::unique_ptr<Browser> startWebDriverBrowser(const BrowserEngine& engine, const BrowserOptions& options);

} // namespace harness
