// A private X server (Xvfb) for one test, and a window manager to run on it.
#pragma once

#include "process.h"

#include <memory>
#include <string>

namespace harness {

constexpr int screenWidth = 1280;
constexpr int screenHeight = 1024;

class XServer {
public:
    // Starts Xvfb on a display number it picks itself, with one 24-bit
    // screen of screenWidth x screenHeight, and waits until it takes clients.
    XServer();
    ~XServer(); // stops the server and waits for it
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // The display name to put in DISPLAY, such as ":3".
    const std::string& display() const { return display_; }

    // The DISPLAY=... assignment for a client's environment.
    std::string displayVariable() const { return "DISPLAY=" + display_; }

    Process& process() { return *server_; }

private:
    std::unique_ptr<Process> server_;
    std::string display_;
};

// Openbox on the given server, ready once it advertises full-screen support
// (the toolkit looks for that only once, when the demo starts) and takes new
// windows into frames.
class WindowManager {
public:
    explicit WindowManager(const XServer& server);
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    Process& process() { return *openbox_; }

private:
    std::unique_ptr<Process> openbox_;
};

} // namespace harness
