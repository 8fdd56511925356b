// SPDX-License-Identifier: MIT
// Chromium, headless, driven over its DevTools protocol on a pipe.
#include "browser-protocols.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>

namespace harness {

namespace {

std::array<int, 2> makePipe()
{
    std::array<int, 2> ends{};
    if (pipe2(ends.data(), O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
    return ends;
}

// The legacy key code that a DevTools key event must carry (Windows'
// virtual key code, which Emscripten's GLUT reads): Chromium makes it from
// nothing else.
int legacyKeyCode(const WebKey& key)
{
    static const std::map<std::string, int> named = {
        {"Backspace", 8},  {"Tab", 9},     {"Enter", 13},  {"Escape", 27},    {"Space", 32},   {"PageUp", 33},
        {"PageDown", 34},  {"End", 35},    {"Home", 36},   {"ArrowLeft", 37}, {"ArrowUp", 38}, {"ArrowRight", 39},
        {"ArrowDown", 40}, {"Insert", 45}, {"Delete", 46}, {"Equal", 187},    {"Minus", 189}};
    const std::string& code = key.code;
    if (code.size() == 4 && code.starts_with("Key")) {
        return code[3]; // KeyA to KeyZ: 'A' to 'Z'
    }
    if (code.size() == 6 && code.starts_with("Digit")) {
        return code[5]; // Digit0 to Digit9: '0' to '9'
    }
    if (code.size() >= 2 && code[0] == 'F' && std::all_of(code.begin() + 1, code.end(), ::isdigit)) {
        return 111 + std::stoi(code.substr(1)); // F1 is 112
    }
    const auto found = named.find(code);
    if (found == named.end()) {
        throw std::invalid_argument("no legacy key code for " + code);
    }
    return found->second;
}

} // namespace

// Messages are JSON texts, each ended by a NUL byte: commands with an id go
// to the browser, which answers each with the same id, and sends events
// (without one) whenever they happen.
struct Channel {
    int commands = -1; // what we write, the browser's descriptor 3
    int answers = -1; // what we read, its descriptor 4
    const Process* browser = nullptr;
    std::string unread; // received bytes not yet split into messages
    std::vector<Json> events; // received while waiting for something else
    long lastId = 0;

    Channel() = default;
    ~Channel()
    {
        close(commands);
        close(answers);
    }
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;
    Channel(Channel&&) = delete;
    Channel& operator=(Channel&&) = delete;

    // The next message from the browser, or nothing at the deadline.
    std::optional<Json> receive(Clock::time_point deadline)
    {
        for (;;) {
            const auto end = unread.find('\0');
            if (end != std::string::npos) {
                auto message = Json::parse(unread.substr(0, end));
                unread.erase(0, end + 1);
                return message;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            pollfd ready{answers, POLLIN, 0};
            if (left <= 0 || poll(&ready, 1, static_cast<int>(left)) <= 0) {
                return std::nullopt;
            }
            std::array<char, 65536> buffer{};
            const ssize_t count = read(answers, buffer.data(), buffer.size());
            if (count <= 0) {
                throw std::runtime_error("the browser closed its DevTools pipe; its standard error:\n" +
                                         browser->standardError());
            }
            unread.append(buffer.data(), static_cast<std::size_t>(count));
        }
    }

    // Sends a command, to the browser or to a page's session, and waits for
    // its result; throws with the browser's words if it fails, or if no
    // answer comes in time.
    Json call(const std::string& method, const Json& params = Json::object(), const std::string& session = {})
    {
        Json command{{"id", ++lastId}, {"method", method}, {"params", params}};
        if (!session.empty()) {
            command["sessionId"] = session;
        }
        const std::string text = command.dump() + '\0';
        for (std::size_t sent = 0; sent < text.size();) {
            const ssize_t count = write(commands, text.data() + sent, text.size() - sent);
            if (count <= 0) {
                throw std::runtime_error("cannot send " + method + " to the browser: " + std::strerror(errno));
            }
            sent += static_cast<std::size_t>(count);
        }
        const auto deadline = Clock::now() + defaultTimeout;
        while (auto message = receive(deadline)) {
            if (!message->contains("id")) {
                events.push_back(std::move(*message));
                continue;
            }
            if ((*message)["id"] != lastId) {
                continue;
            }
            if (message->contains("error")) {
                throw std::runtime_error(method + " failed: " + (*message)["error"].dump());
            }
            return (*message)["result"];
        }
        throw std::runtime_error("the browser did not answer " + method);
    }

    // Waits for an event with this method name that has come since the
    // last wait, or comes before the timeout; returns its parameters.
    std::optional<Json> waitForEvent(const std::string& method, Clock::duration timeout)
    {
        const auto deadline = Clock::now() + timeout;
        for (;;) {
            const auto event = std::ranges::find_if(events, [&](const Json& each) { return each["method"] == method; });
            if (event != events.end()) {
                auto params = (*event)["params"];
                events.erase(events.begin(), event + 1);
                return params;
            }
            events.clear();
            auto message = receive(deadline);
            if (!message) {
                return std::nullopt;
            }
            if (!message->contains("id")) {
                events.push_back(std::move(*message));
            }
        }
    }
};

namespace {

class DevToolsBrowser : public Browser {
public:
    DevToolsBrowser(const BrowserEngine& engine, const BrowserOptions& options);
    ~DevToolsBrowser() override;
    DevToolsBrowser(const DevToolsBrowser&) = delete;
    DevToolsBrowser& operator=(const DevToolsBrowser&) = delete;
    DevToolsBrowser(DevToolsBrowser&&) = delete;
    DevToolsBrowser& operator=(DevToolsBrowser&&) = delete;

    void open(const std::string& url, const std::string& firstScript) override;
    std::string evaluate(const std::string& expression) override;
    void press(const WebKey& key) override;
    void reload() override;
    std::optional<std::string> installabilityErrors() override;
    void tap(double x, double y) override;
    void click(double x, double y) override;
    std::string screenshot(double x, double y, double width, double height) override;
    bool closeTab() override;
    bool dialogOpened() override;

private:
    BrowserSetup setup_;
    std::optional<EmulatedDevice> device_;
    std::unique_ptr<Process> process_;
    std::unique_ptr<Channel> channel_;
    std::string target_;
    std::string session_;
};

DevToolsBrowser::DevToolsBrowser(const BrowserEngine& engine, const BrowserOptions& options)
    : setup_(engine, options)
    , device_(options.device)
{
    // A browser that has gone makes a write fail, not end the caller.
    std::signal(SIGPIPE, SIG_IGN);
    const auto toBrowser = makePipe();
    const auto fromBrowser = makePipe();
    channel_ = std::make_unique<Channel>();
    channel_->commands = toBrowser[1];
    channel_->answers = fromBrowser[0];
    std::vector<std::string> argv = engine.command;
    if (!options.webGl) {
        argv.insert(argv.end(), engine.withoutWebGl.begin(), engine.withoutWebGl.end());
    }
    argv.push_back("--user-data-dir=" + setup_.profile().string());
    argv.emplace_back("--remote-debugging-pipe");
    if (geteuid() == 0) {
        argv.emplace_back("--no-sandbox"); // Chromium's sandbox refuses to run as root
    }
    argv.emplace_back("about:blank");
    process_ = std::make_unique<Process>(argv, setup_.environment(), std::vector<std::string>{},
                                         std::vector<int>{toBrowser[0], fromBrowser[1]});
    channel_->browser = process_.get();
    close(toBrowser[0]);
    close(fromBrowser[1]);
}

DevToolsBrowser::~DevToolsBrowser()
{
    // Asked first, so that it ends as it would for a person; stop() ends
    // whatever is left of it.
    try {
        channel_->call("Browser.close");
        process_->waitForExit(5s);
    } catch (const std::exception&) {
        process_->signal(SIGTERM);
    }
    process_->stop();
}

void DevToolsBrowser::open(const std::string& url, const std::string& firstScript)
{
    // The tab it started with: a tab made later is not the one shown, and a
    // page that is not shown cannot take the screen.
    const bool started = waitUntil([&] {
        const auto targets = channel_->call("Target.getTargets")["targetInfos"];
        const auto page = std::ranges::find_if(targets, [](const Json& target) { return target["type"] == "page"; });
        if (page != targets.end()) {
            target_ = (*page)["targetId"];
        }
        return page != targets.end();
    });
    if (!started) {
        throw std::runtime_error("the browser opened no tab");
    }
    session_ = channel_->call("Target.attachToTarget", {{"targetId", target_}, {"flatten", true}})["sessionId"];
    channel_->call("Page.enable", Json::object(), session_);
    channel_->call("Page.addScriptToEvaluateOnNewDocument", {{"source", firstScript}}, session_);
    if (const auto& device = device_) {
        channel_->call("Emulation.setDeviceMetricsOverride",
                       {{"width", device->width},
                        {"height", device->height},
                        {"deviceScaleFactor", device->pixelRatio},
                        {"mobile", device->touch}},
                       session_);
        channel_->call("Emulation.setTouchEmulationEnabled", {{"enabled", device->touch}, {"maxTouchPoints", 5}},
                       session_);
    }
    channel_->call("Page.navigate", {{"url", url}}, session_);
    if (!channel_->waitForEvent("Page.loadEventFired", defaultTimeout)) {
        throw std::runtime_error("the page " + url + " did not load");
    }
}

std::optional<std::string> DevToolsBrowser::installabilityErrors()
{
    return channel_->call("Page.getInstallabilityErrors", Json::object(), session_)["installabilityErrors"].dump();
}

void DevToolsBrowser::reload()
{
    channel_->call("Page.reload", Json::object(), session_);
    if (!channel_->waitForEvent("Page.loadEventFired", defaultTimeout)) {
        throw std::runtime_error("the page did not load again");
    }
}

std::string DevToolsBrowser::evaluate(const std::string& expression)
{
    const auto result = channel_->call("Runtime.evaluate",
                                       {{"expression", "(async () => String(await (" + expression + ")))()"},
                                        {"awaitPromise", true},
                                        {"returnByValue", true}},
                                       session_);
    if (result.contains("exceptionDetails")) {
        throw std::runtime_error("the page threw: " + result["exceptionDetails"].dump());
    }
    return result["result"]["value"];
}

void DevToolsBrowser::press(const WebKey& key)
{
    Json event{{"type", "keyDown"},
               {"key", key.key},
               {"code", key.code},
               {"windowsVirtualKeyCode", legacyKeyCode(key)},
               {"nativeVirtualKeyCode", legacyKeyCode(key)},
               {"modifiers", (key.shift ? 8 : 0) | (key.control ? 2 : 0) | (key.alt ? 1 : 0)}};
    if (key.key.size() == 1) {
        event["text"] = key.key; // it types a character
    } else if (key.key == "Enter") {
        event["text"] = "\r"; // as does Enter, which presses a button that has the focus
    }
    channel_->call("Input.dispatchKeyEvent", event, session_);
    event.erase("text");
    event["type"] = "keyUp";
    channel_->call("Input.dispatchKeyEvent", event, session_);
}

void DevToolsBrowser::tap(double x, double y)
{
    channel_->call("Input.dispatchTouchEvent",
                   {{"type", "touchStart"}, {"touchPoints", Json::array({Json{{"x", x}, {"y", y}}})}}, session_);
    channel_->call("Input.dispatchTouchEvent", {{"type", "touchEnd"}, {"touchPoints", Json::array()}}, session_);
}

void DevToolsBrowser::click(double x, double y)
{
    for (const char* type : {"mousePressed", "mouseReleased"}) {
        channel_->call("Input.dispatchMouseEvent",
                       {{"type", type}, {"x", x}, {"y", y}, {"button", "left"}, {"buttons", 1}, {"clickCount", 1}},
                       session_);
    }
}

std::string DevToolsBrowser::screenshot(double x, double y, double width, double height)
{
    // Beyond the viewport, the clip is a box of the document: the viewport's
    // box moved by how far the page is scrolled.
    const auto scrolled =
        channel_->call("Runtime.evaluate", {{"expression", "[scrollX, scrollY]"}, {"returnByValue", true}},
                       session_)["result"]["value"];
    const double left = x + scrolled.at(0).get<double>();
    const double top = y + scrolled.at(1).get<double>();
    const auto shot =
        channel_->call("Page.captureScreenshot",
                       {{"format", "png"},
                        {"clip", {{"x", left}, {"y", top}, {"width", width}, {"height", height}, {"scale", 1}}},
                        {"captureBeyondViewport", true}},
                       session_);
    return decodeBase64(shot["data"]);
}

bool DevToolsBrowser::closeTab()
{
    channel_->call("Target.closeTarget", {{"targetId", target_}});
    return waitUntil([&] {
        const auto targets = channel_->call("Target.getTargets")["targetInfos"];
        return std::ranges::none_of(targets, [&](const Json& target) { return target["targetId"] == target_; });
    });
}

bool DevToolsBrowser::dialogOpened()
{
    return channel_->waitForEvent("Page.javascriptDialogOpening", Clock::duration::zero()).has_value();
}

} // namespace

std::unique_ptr<Browser> startDevToolsBrowser(const BrowserEngine& engine, const BrowserOptions& options)
{
    return std::make_unique<DevToolsBrowser>(engine, options);
}

} // namespace harness
