// A private X server for one test.
#pragma once

#include "process.h"
#include "scratch.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace harness {

constexpr int screenWidth = 1280;
constexpr int screenHeight = 1024;

// The X servers that people run the demo on, all from Debian's packages.
enum class ServerKind : std::uint8_t {
    xvfb, // the virtual frame buffer, as in every test
    xephyr, // a nested server, in a window of an Xvfb of its own
    xvnc, // TigerVNC's server, with no network port
    xorgDummy, // Xorg itself with the dummy video driver (needs root)
};

struct ServerOptions {
    ServerKind kind = ServerKind::xvfb;
    int depth = 24; // bits per pixel of the screen
    std::vector<std::string> arguments{}; // more options, such as -extension GLX
};

class XServer {
public:
    // Starts the server on a display number it picks itself, with one screen
    // of screenWidth x screenHeight, and waits until it takes clients.
    explicit XServer(const ServerOptions& options = {});
    ~XServer(); // stops the server and waits for it
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // The display name to put in DISPLAY, such as ":3".
    const std::string& display() const { return display_; }

    // The DISPLAY=... assignment for a client's environment.
    std::string displayVariable() const { return "DISPLAY=" + display_; }

    Process& process() { return *server_; }

private:
    std::unique_ptr<XServer> host_; // the server that Xephyr shows its screen on
    std::optional<ScratchFolder> scratch_; // Xorg's configuration and log
    std::unique_ptr<Process> server_;
    std::string display_;
};

} // namespace harness
