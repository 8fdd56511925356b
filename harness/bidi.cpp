// SPDX-License-Identifier: MIT
// Firefox, driven over WebDriver BiDi: its own remote agent, on a WebSocket
// of 127.0.0.1 (Boost.Beast's).
#include "browser-protocols.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <utility>

namespace harness {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;

// A WebSocket to the remote agent; messages are JSON texts. Commands carry
// an id, which their answer repeats; events come whenever they happen.
class BiDiChannel {
public:
    BiDiChannel(int port, const Process& browser)
        : browser_(browser)
    {
        const auto deadline = Clock::now() + defaultTimeout;
        const asio::ip::tcp::endpoint agent(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port));
        runUntil(
            io_, deadline, "connecting to Firefox's remote agent",
            [&](auto done) { beast::get_lowest_layer(socket_).async_connect(agent, done); }, [this] { cancel(); });
        runUntil(
            io_, deadline, "opening the WebSocket to Firefox",
            [&](auto done) { socket_.async_handshake("127.0.0.1:" + std::to_string(port), "/session", done); },
            [this] { cancel(); });
    }

    // Sends a command and waits for its result; throws with the browser's
    // words if it fails, or if no answer comes in time.
    Json call(const std::string& method, const Json& params = Json::object(), Clock::duration timeout = defaultTimeout)
    {
        const long id = send(method, params);
        const auto deadline = Clock::now() + timeout;
        while (auto message = receive(deadline)) {
            if (message->value("type", "") == "event") {
                events_.push_back(std::move(*message));
                continue;
            }
            if (message->value("id", 0L) != id) {
                continue;
            }
            if (message->value("type", "") == "error") {
                throw std::runtime_error(method + " failed: " + message->dump());
            }
            return (*message)["result"];
        }
        throw std::runtime_error("Firefox did not answer " + method);
    }

    // Sends a command, leaving its answer.
    long send(const std::string& method, const Json& params)
    {
        const Json command{{"id", ++lastId_}, {"method", method}, {"params", params}};
        const std::string text = command.dump();
        runUntil(
            io_, Clock::now() + defaultTimeout, "sending " + method + " to Firefox",
            [&](auto done) { socket_.async_write(asio::buffer(text), done); }, [this] { cancel(); });
        return lastId_;
    }

    // Waits for an event with this method name that has come since the
    // last wait for one, or comes before the timeout; returns its
    // parameters. Nothing if it does not come, or if the browser closes the
    // socket.
    std::optional<Json> waitForEvent(const std::string& method, Clock::duration timeout)
    {
        const auto deadline = Clock::now() + timeout;
        for (;;) {
            const auto event =
                std::ranges::find_if(events_, [&](const Json& each) { return each["method"] == method; });
            if (event != events_.end()) {
                auto params = (*event)["params"];
                events_.erase(event);
                return params;
            }
            if (closed_) {
                return std::nullopt;
            }
            auto message = receive(deadline);
            if (!message) {
                return std::nullopt;
            }
            if (message->value("type", "") == "event") {
                events_.push_back(std::move(*message));
            }
        }
    }

    // Whether the browser has closed the socket.
    bool closed() const { return closed_; }

private:
    // The next message, or nothing at the deadline. A read still going on
    // then is left going, for the next call: a WebSocket whose read is
    // cancelled can take no more.
    std::optional<Json> receive(Clock::time_point deadline)
    {
        if (closed_) {
            throw std::runtime_error("Firefox has closed its WebSocket; its standard error:\n" +
                                     browser_.standardError());
        }
        if (!reading_) {
            reading_ = true;
            read_.reset();
            socket_.async_read(unread_, [this](beast::error_code error, std::size_t) { read_ = error; });
        }
        io_.restart();
        io_.poll(); // what has come already, also at a deadline that has passed
        while (!read_ && io_.run_one_until(deadline) > 0) {}
        if (!read_) {
            return std::nullopt;
        }
        reading_ = false;
        if (*read_) {
            closed_ = true;
            return std::nullopt;
        }
        auto message = Json::parse(beast::buffers_to_string(unread_.data()));
        unread_.consume(unread_.size());
        return message;
    }

    void cancel()
    {
        beast::get_lowest_layer(socket_).close();
        closed_ = true;
    }

    const Process& browser_;
    asio::io_context io_;
    beast::websocket::stream<beast::tcp_stream> socket_{io_};
    beast::flat_buffer unread_;
    bool reading_ = false;
    std::optional<beast::error_code> read_;
    bool closed_ = false;
    std::vector<Json> events_; // received while waiting for something else
    long lastId_ = 0;
};

class BiDiBrowser : public Browser {
public:
    // Its profile starts as a copy of the folder given, or empty if none is.
    BiDiBrowser(const BrowserEngine& engine, const BrowserOptions& options,
                const std::filesystem::path& startingProfile);
    ~BiDiBrowser() override;
    BiDiBrowser(const BiDiBrowser&) = delete;
    BiDiBrowser& operator=(const BiDiBrowser&) = delete;
    BiDiBrowser(BiDiBrowser&&) = delete;
    BiDiBrowser& operator=(BiDiBrowser&&) = delete;

    void open(const std::string& url, const std::string& firstScript) override;
    std::string evaluate(const std::string& expression) override;
    void press(const WebKey& key) override;
    void reload() override;
    void tap(double x, double y) override;
    void click(double x, double y) override;
    std::string screenshot(double x, double y, double width, double height) override;
    bool closeTab() override;
    bool dialogOpened() override;

    // Ends it as the destructor does, and copies its profile to the folder.
    void endKeepingProfile(const std::filesystem::path& copy);

private:
    void end();

    BrowserSetup setup_;
    std::optional<EmulatedDevice> device_;
    std::unique_ptr<Process> process_;
    std::unique_ptr<BiDiChannel> channel_;
    std::string context_; // the tab's browsing context
    bool ended_ = false;
};

// Preferences of Firefox's profile (user.js), each NAME=VALUE with the value
// as JavaScript writes it.
std::string userPreferences(const std::vector<std::string>& preferences)
{
    std::string text;
    for (const auto& preference : preferences) {
        const auto equals = preference.find('=');
        text += "user_pref(\"" + preference.substr(0, equals) + "\", " + preference.substr(equals + 1) + ");\n";
    }
    return text;
}

// The profile that each Firefox of this build starts with (made once, by
// warmProfile).
std::filesystem::path warmProfileFolder(const BrowserEngine& engine)
{
    // Its build, as its application.ini beside the program says; a profile
    // that another build made is of no use to it (it starts over in it).
    const auto program = std::filesystem::canonical(engine.command.front());
    std::ifstream ini(program.parent_path() / "application.ini");
    std::string build;
    for (std::string line; std::getline(ini, line);) {
        if (line.starts_with("Version=") || line.starts_with("BuildID=")) {
            build += "-" + line.substr(line.find('=') + 1);
        }
    }
    return std::filesystem::temp_directory_path() / ("depth-demo-firefox-profile-" + std::to_string(getuid()) + build);
}

// A new profile costs Firefox about a third of a web test's processor time
// (2 of 6.7 s for the first picture's test; 314 s against 225 for all the
// Firefox rows): in one that it has never started in, it compiles its own
// scripts anew, registers its built-in add-ons and makes its databases.
// So each test's Firefox starts in a copy of a profile that a Firefox of the
// same build has started and ended in once, with the same preferences and no
// page but its empty first one: nothing of a page of ours (no service worker,
// no storage, no cache, no history of it) is in it. Made once, by the first
// test that needs it, while the others wait.
std::filesystem::path warmProfile(const BrowserEngine& engine)
{
    const auto folder = warmProfileFolder(engine);
    const auto ours = [](const std::filesystem::path& path) {
        struct stat status{};
        return lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == getuid();
    };
    // Looked for under a lock, which the first test holds while it makes it.
    const std::string lockPath = folder.string() + ".lock";
    const int lock = open(lockPath.c_str(), O_CREAT | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0) {
        throw std::runtime_error("cannot open " + lockPath + ": " + std::strerror(errno));
    }
    if (flock(lock, LOCK_EX) != 0) {
        const int error = errno;
        close(lock);
        throw std::runtime_error("cannot lock " + lockPath + ": " + std::strerror(error));
    }
    try {
        if (!ours(folder)) {
            // Made beside it and renamed, so that a test never finds half of one.
            const auto made = folder.string() + ".new";
            std::filesystem::remove_all(made);
            BiDiBrowser(engine, {}, {}).endKeepingProfile(made);
            std::filesystem::rename(made, folder);
        }
    } catch (...) {
        close(lock);
        throw;
    }
    close(lock);
    return folder;
}

BiDiBrowser::BiDiBrowser(const BrowserEngine& engine, const BrowserOptions& options,
                         const std::filesystem::path& startingProfile)
    : setup_(engine, options)
    , device_(options.device)
{
    if (!startingProfile.empty()) {
        std::filesystem::copy(startingProfile, setup_.profile(),
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
    }
    // A browser that has gone makes a write fail, not end the caller.
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> preferences = {
        // No first-run pages, no question whether it is the default browser.
        "browser.shell.checkDefaultBrowser=false", "browser.startup.homepage_override.mstone=\"ignore\"",
        "datareporting.policy.dataSubmissionPolicyBypassNotification=true",
        // Full screen at once: the page's, with no animation and no warning over it.
        "full-screen-api.transition-duration.enter=\"0 0\"", "full-screen-api.transition-duration.leave=\"0 0\"",
        "full-screen-api.warning.timeout=0",
        // Closing the last tab closes the window, as for a person (its
        // remote agent would keep the window, with a new tab).
        "browser.tabs.closeWindowWithLastTab=true"};
    if (!options.webGl) {
        preferences.insert(preferences.end(), engine.withoutWebGl.begin(), engine.withoutWebGl.end());
    }
    writeFile(setup_.profile() / "user.js", userPreferences(preferences));
    std::vector<std::string> argv = engine.command;
    // It starts with an empty page that is not about:blank: a tab opened
    // with about:blank gives the keyboard to its address bar, and a page
    // loaded there later never has the focus, which Firefox asks of a page
    // that takes the screen ("Fullscreen request denied").
    argv.insert(argv.end(), {"--profile", setup_.profile().string(), "--remote-debugging-port=0", "data:text/html,"});
    std::vector<std::string> environment = setup_.environment();
    environment.emplace_back("MOZ_CRASHREPORTER_DISABLE=1");
    process_ = std::make_unique<Process>(argv, environment);

    // Port 0: it takes a free one and says which.
    const std::regex listening(R"(WebDriver BiDi listening on ws://127\.0\.0\.1:([0-9]+))");
    std::smatch found;
    std::string said;
    if (!waitUntil(
            [&] {
                said = process_->standardError();
                return std::regex_search(said, found, listening) || !process_->running();
            },
            startTimeout) ||
        found.empty()) {
        throw std::runtime_error("Firefox's remote agent did not start; Firefox said:\n" + said);
    }
    channel_ = std::make_unique<BiDiChannel>(std::stoi(found[1].str()), *process_);
    // Answered once its first window is there, which takes a while on a
    // busy machine.
    channel_->call("session.new", {{"capabilities", Json::object()}}, startTimeout);
    channel_->call("session.subscribe", {{"events", {"browsingContext.userPromptOpened"}}});
}

BiDiBrowser::~BiDiBrowser()
{
    end();
}

void BiDiBrowser::endKeepingProfile(const std::filesystem::path& copy)
{
    end();
    std::filesystem::create_directory(copy);
    for (const auto& entry : std::filesystem::directory_iterator(setup_.profile())) {
        // Not its lock (a link to its process, which has ended), nor the
        // session it would restore.
        const auto name = entry.path().filename().string();
        if (name == "lock" || name == ".parentlock" || name.starts_with("session")) {
            continue;
        }
        std::filesystem::copy(entry.path(), copy / name, std::filesystem::copy_options::recursive);
    }
}

void BiDiBrowser::end()
{
    if (std::exchange(ended_, true)) {
        return;
    }
    // Asked first, so that it ends as it would for a person; stop() ends
    // whatever is left of it.
    try {
        if (!channel_->closed()) {
            channel_->send("browser.close", Json::object());
        }
        process_->waitForExit(5s);
    } catch (const std::exception&) {
        process_->signal(SIGTERM);
    }
    process_->stop();
}

void BiDiBrowser::open(const std::string& url, const std::string& firstScript)
{
    const auto tree = channel_->call("browsingContext.getTree")["contexts"];
    if (tree.empty()) {
        throw std::runtime_error("Firefox opened no tab");
    }
    context_ = tree[0]["context"];
    channel_->call("script.addPreloadScript", {{"functionDeclaration", "() => {\n" + firstScript + "\n}"}});
    if (const auto& device = device_) {
        // The viewport and the pixel ratio; the screen stays the display's.
        channel_->call("browsingContext.setViewport",
                       {{"context", context_},
                        {"viewport", {{"width", device->width}, {"height", device->height}}},
                        {"devicePixelRatio", device->pixelRatio}});
    }
    channel_->call("browsingContext.navigate", {{"context", context_}, {"url", url}, {"wait", "complete"}});
    // A click in the page, as a person's who has just opened it, at the top
    // left corner, away from the canvas and the buttons.
    click(0, 0);
}

void BiDiBrowser::reload()
{
    channel_->call("browsingContext.reload", {{"context", context_}, {"wait", "complete"}});
}

std::string BiDiBrowser::evaluate(const std::string& expression)
{
    const auto result = channel_->call("script.evaluate",
                                       {{"expression", "(async () => String(await (" + expression + ")))()"},
                                        {"target", {{"context", context_}}},
                                        {"awaitPromise", true},
                                        {"resultOwnership", "none"}});
    if (result["type"] != "success") {
        throw std::runtime_error("the page threw: " + result["exceptionDetails"].dump());
    }
    return result["result"]["value"];
}

void BiDiBrowser::press(const WebKey& key)
{
    channel_->call("input.performActions", {{"context", context_}, {"actions", webDriverKeyActions(key)}});
}

void BiDiBrowser::tap(double x, double y)
{
    // A touch pointer: the page has its touch events, and the click of a tap.
    channel_->call("input.performActions",
                   {{"context", context_}, {"actions", webDriverPointerActions(x, y, "touch")}});
}

void BiDiBrowser::click(double x, double y)
{
    channel_->call("input.performActions",
                   {{"context", context_}, {"actions", webDriverPointerActions(x, y, "mouse")}});
}

std::string BiDiBrowser::screenshot(double x, double y, double width, double height)
{
    const auto shot =
        channel_->call("browsingContext.captureScreenshot",
                       {{"context", context_},
                        {"origin", "viewport"},
                        {"clip", {{"type", "box"}, {"x", x}, {"y", y}, {"width", width}, {"height", height}}}});
    return decodeBase64(shot["data"]);
}

bool BiDiBrowser::closeTab()
{
    // As a person's close: the page is asked first, and may ask to stay.
    channel_->call("browsingContext.close", {{"context", context_}, {"promptUnload", true}});
    return waitUntil([&] {
        if (channel_->closed() || !process_->running()) {
            return true; // it has ended with its last window
        }
        try {
            // Briefly: a browser on its way out no longer answers.
            const auto tree = channel_->call("browsingContext.getTree", Json::object(), 1s)["contexts"];
            return std::ranges::none_of(tree, [&](const Json& each) { return each["context"] == context_; });
        } catch (const std::runtime_error&) {
            return false;
        }
    });
}

bool BiDiBrowser::dialogOpened()
{
    return channel_->waitForEvent("browsingContext.userPromptOpened", 0s).has_value();
}

} // namespace

std::unique_ptr<Browser> startBiDiBrowser(const BrowserEngine& engine, const BrowserOptions& options)
{
    return std::make_unique<BiDiBrowser>(engine, options, warmProfile(engine));
}

} // namespace harness
