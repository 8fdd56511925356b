#include "browser.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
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

} // namespace

Browser::Browser(const std::string& chromium)
{
    std::string profile = (std::filesystem::temp_directory_path() / "depth-demo-chromium-XXXXXX").string();
    if (mkdtemp(profile.data()) == nullptr) {
        throw std::runtime_error(std::string("cannot make a profile folder: ") + std::strerror(errno));
    }
    profile_ = profile;
    // A browser that has gone makes a write fail, not end the caller.
    std::signal(SIGPIPE, SIG_IGN);
    const auto toBrowser = makePipe();
    const auto fromBrowser = makePipe();
    commands_ = toBrowser[1];
    answers_ = fromBrowser[0];
    std::vector<std::string> argv{chromium,
                                  "--headless",
                                  "--use-angle=swiftshader",
                                  "--enable-unsafe-swiftshader",
                                  "--disable-background-networking",
                                  "--disable-component-update",
                                  "--disable-sync",
                                  "--no-first-run",
                                  "--no-default-browser-check",
                                  "--screen-info={0,0 1280x1024}",
                                  "--window-size=1280,1024",
                                  "--user-data-dir=" + profile_,
                                  "--remote-debugging-pipe"};
    if (geteuid() == 0) {
        argv.emplace_back("--no-sandbox"); // Chromium's sandbox refuses to run as root
    }
    argv.emplace_back("about:blank");
    process_ = std::make_unique<Process>(argv, std::vector<std::string>{}, std::vector<std::string>{},
                                         std::vector<int>{toBrowser[0], fromBrowser[1]});
    close(toBrowser[0]);
    close(fromBrowser[1]);
}

Browser::~Browser()
{
    // Asked first, so that it ends as it would for a person; stop() ends
    // whatever is left of it.
    try {
        call("Browser.close");
        process_->waitForExit(5s);
    } catch (const std::exception&) {
        process_->signal(SIGTERM);
    }
    process_->stop();
    close(commands_);
    close(answers_);
    std::error_code ignored;
    std::filesystem::remove_all(profile_, ignored);
}

std::optional<nlohmann::json> Browser::receive(Clock::time_point deadline)
{
    for (;;) {
        const auto end = unread_.find('\0');
        if (end != std::string::npos) {
            auto message = nlohmann::json::parse(unread_.substr(0, end));
            unread_.erase(0, end + 1);
            return message;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd ready{answers_, POLLIN, 0};
        if (left <= 0 || poll(&ready, 1, static_cast<int>(left)) <= 0) {
            return std::nullopt;
        }
        std::array<char, 65536> buffer{};
        const ssize_t count = read(answers_, buffer.data(), buffer.size());
        if (count <= 0) {
            throw std::runtime_error("the browser closed its DevTools pipe; its standard error:\n" +
                                     process_->standardError());
        }
        unread_.append(buffer.data(), static_cast<std::size_t>(count));
    }
}

nlohmann::json Browser::call(const std::string& method, const nlohmann::json& params, const std::string& session)
{
    nlohmann::json command{{"id", ++lastId_}, {"method", method}, {"params", params}};
    if (!session.empty()) {
        command["sessionId"] = session;
    }
    const std::string text = command.dump() + '\0';
    for (std::size_t sent = 0; sent < text.size();) {
        const ssize_t count = write(commands_, text.data() + sent, text.size() - sent);
        if (count <= 0) {
            throw std::runtime_error("cannot send " + method + " to the browser: " + std::strerror(errno));
        }
        sent += static_cast<std::size_t>(count);
    }
    const auto deadline = Clock::now() + defaultTimeout;
    while (const auto message = receive(deadline)) {
        if (!message->contains("id")) {
            events_.push_back(*message);
            continue;
        }
        if ((*message)["id"] != lastId_) {
            continue;
        }
        if (message->contains("error")) {
            throw std::runtime_error(method + " failed: " + (*message)["error"].dump());
        }
        return (*message)["result"];
    }
    throw std::runtime_error("the browser did not answer " + method);
}

std::optional<nlohmann::json> Browser::waitForEvent(const std::string& method, Clock::duration timeout)
{
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        const auto event =
            std::ranges::find_if(events_, [&](const nlohmann::json& each) { return each["method"] == method; });
        if (event != events_.end()) {
            auto params = (*event)["params"];
            events_.erase(events_.begin(), event + 1);
            return params;
        }
        events_.clear();
        auto message = receive(deadline);
        if (!message) {
            return std::nullopt;
        }
        if (!message->contains("id")) {
            events_.push_back(std::move(*message));
        }
    }
}

} // namespace harness
