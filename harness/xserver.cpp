#include "xserver.h"

#include "xclient.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>

namespace harness {

namespace {

// Reads the display number that Xvfb writes to its -displayfd pipe, followed
// by a newline, once it is ready for clients.
std::string readDisplayNumber(int fd, Process& server)
{
    std::string number;
    const auto deadline = Clock::now() + defaultTimeout;
    while (Clock::now() < deadline) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, 50) <= 0) {
            if (!server.running()) {
                break;
            }
            continue;
        }
        char c = 0;
        if (read(fd, &c, 1) != 1) {
            break;
        }
        if (c == '\n') {
            return number;
        }
        number += c;
    }
    throw std::runtime_error("Xvfb did not report its display number:\n" + server.standardError());
}

} // namespace

XServer::XServer()
{
    std::array<int, 2> fds{};
    if (pipe(fds.data()) != 0) {
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
    // The write end stays open across exec so that Xvfb can report on it.
    server_ = std::make_unique<Process>(std::vector<std::string>{
        "/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
        std::to_string(screenWidth) + "x" + std::to_string(screenHeight) + "x24", "-noreset", "-nolisten", "tcp"});
    close(fds[1]);
    try {
        display_ = ":" + readDisplayNumber(fds[0], *server_);
    } catch (...) {
        close(fds[0]);
        throw;
    }
    close(fds[0]);
}

XServer::~XServer()
{
    server_->stop();
}

WindowManager::WindowManager(const XServer& server)
    : openbox_(std::make_unique<Process>(std::vector<std::string>{"/usr/bin/openbox", "--sm-disable"},
                                         std::vector<std::string>{server.displayVariable()}))
{
    XClient client(server.display());
    if (!waitUntil([&] { return client.fullScreenSupported(); })) {
        throw std::runtime_error("openbox did not advertise full-screen support:\n" + openbox_->standardError());
    }
    if (!client.managesNewWindows(defaultTimeout)) {
        throw std::runtime_error("openbox does not take windows into frames:\n" + openbox_->standardError());
    }
}

WindowManager::~WindowManager()
{
    openbox_->stop();
}

} // namespace harness
