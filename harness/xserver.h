// SPDX-License-Identifier: MIT
// A private X server for one test.
#pragma once

#include "process.h"
#include "scratch.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace harness {

constexpr int screenWidth = 1280;
constexpr int screenHeight = 1024;

// An X server that people run the demo on, from Debian's packages, as a row:
// its command, in which {size} stands for the screen's size, {depth} for its
// bits per pixel and {folder} for a scratch folder of its own; the files it
// reads from that folder; and whether it shows its screen in a window of
// another X server.
struct ServerKind {
    std::vector<std::string> command;
    std::vector<std::pair<std::string, std::string>> files{}; // written to its folder first: name, text
    bool nested = false; // in a window of an Xvfb of its own
};

namespace servers {
extern const ServerKind xvfb; // the virtual frame buffer, as in every test
extern const ServerKind xephyr; // a nested server
extern const ServerKind xvnc; // TigerVNC's server, with no network port
extern const ServerKind xorgDummy; // Xorg itself with the dummy video driver (needs root)
} // namespace servers

struct ServerOptions {
    const ServerKind* kind = &servers::xvfb;
    int depth = 24; // bits per pixel of the screen
    std::vector<std::string> arguments{}; // more options, such as -extension GLX
    int width = screenWidth; // of its screen, in pixels
    int height = screenHeight;
};

class XServer {
public:
    // Starts the server on a display number it picks itself, with one screen
    // of the options' size, and waits until it takes clients.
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
    ScratchFolder folder_; // its own files, such as Xorg's configuration and log
    std::unique_ptr<Process> server_;
    std::string display_;
};

} // namespace harness
