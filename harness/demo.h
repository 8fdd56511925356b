// The demo running in a private X server, as a test or a tool drives it.
#pragma once

#include "compare.h"
#include "xclient.h"
#include "xserver.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace harness {

constexpr const char* demoTitle = "11 - Depth";
constexpr Geometry normalGeometry{50, 50, 500, 500};

struct DemoOptions {
    std::vector<std::string> arguments{}; // after the program's name
    std::vector<std::string> environment{}; // NAME=VALUE, on top of the test's own
    ServerOptions server{}; // the X server to run it on
    std::string windowManager{}; // the window manager to run first, such as "openbox"; none if empty
    std::vector<std::string> launcher{}; // a program to run it under, with its options
    Clock::duration timeout = defaultTimeout; // for the window to come up
};

// What the window showed at the end of a wait for a picture.
struct PictureCheck {
    bool matches = false;
    std::string message; // what differed, when it did not match
    Image actual;
    Expected expected;
};

class Demo {
public:
    // Starts an X server (and a window manager, if asked), then the program on it, and
    // waits until the program's window is on the screen.
    explicit Demo(const std::string& program, const DemoOptions& options = {});

    XServer& server() { return *server_; }
    XClient& client() { return *client_; }
    Process& process() { return *process_; }
    Window window() const { return window_; }

    // Gives the window the input focus and types the key.
    void press(const Key& key);

    std::optional<Geometry> clientGeometry() { return client_->clientGeometry(window_); }
    std::optional<Geometry> frameGeometry() { return client_->frameGeometry(window_); }
    // Waits until the client area has this geometry, or this size.
    bool waitForGeometry(const Geometry& wanted);
    bool waitForSize(int width, int height);

    // Waits until the window shows the scene, with the depth test on or off,
    // at the window's current size.
    PictureCheck waitForScene(bool depthTest, Clock::duration timeout = defaultTimeout);

    // Waits until the window shows the picture that expectedFor(width, height)
    // gives for its current size; what names that picture in a message.
    PictureCheck waitForPicture(const std::string& what, const std::function<Expected(int, int)>& expectedFor,
                                Clock::duration timeout = defaultTimeout);

    // When the program was started.
    Clock::time_point startedAt() const { return startedAt_; }

    // How often the toolkit's frame counter (GLUT_FPS in the environment) has
    // reported so far.
    long frameReports() const;
    // Waits until it has reported this many more times: frames have been
    // drawn since the call.
    bool waitForFrameReports(int count) const;

private:
    std::unique_ptr<XServer> server_;
    std::unique_ptr<WindowManager> windowManager_;
    std::unique_ptr<Process> process_;
    std::unique_ptr<XClient> client_;
    Window window_ = 0;
    Clock::time_point startedAt_;
    std::map<std::tuple<int, int, bool>, Expected> scenes_; // by width, height and depth test
};

} // namespace harness
