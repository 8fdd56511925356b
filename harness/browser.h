// Debian's Chromium, headless, driven over its DevTools protocol on a pipe.
#pragma once

#include "process.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace harness {

class Browser {
public:
    // Starts the browser at this path with a new, empty profile, software GL
    // (SwiftShader), a 1280x1024 screen and nothing that reaches the network
    // by itself.
    explicit Browser(const std::string& chromium);
    ~Browser(); // ends the browser and removes its profile
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;

    // Sends a command, to the browser or to a page's session, and waits for
    // its result; throws with the browser's words if it fails or if no answer
    // comes in time.
    nlohmann::json call(const std::string& method, const nlohmann::json& params = nlohmann::json::object(),
                        const std::string& session = {});

    // Waits for an event with this method name that the browser sends from
    // now on, or has sent since the last call; returns its parameters.
    std::optional<nlohmann::json> waitForEvent(const std::string& method, Clock::duration timeout = defaultTimeout);

    Process& process() { return *process_; }

private:
    // The next message from the browser, or nothing at the deadline.
    std::optional<nlohmann::json> receive(Clock::time_point deadline);

    std::string profile_;
    int commands_ = -1; // what we write, the browser's descriptor 3
    int answers_ = -1; // what we read, its descriptor 4
    std::unique_ptr<Process> process_;
    std::string unread_; // received bytes not yet split into messages
    std::vector<nlohmann::json> events_; // received while waiting for something else
    long lastId_ = 0;
};

} // namespace harness
