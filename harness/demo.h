// The demo running in a private X server, as a test or a tool drives it.
#pragma once

#include "compare.h"
#include "desktop.h"
#include "xclient.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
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
    std::string compositor{}; // a Wayland compositor to run it on instead, such as "mutter"; none if empty
    std::vector<DesktopEntry> applications{}; // desktop entries installed for the compositor's user first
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

// Polls capture() until the picture it gives matches expectedFor(width,
// height) at its size, ended() says that there will be no other, or the
// timeout runs out; says what differed at the last look.
PictureCheck waitForMatch(const std::function<std::optional<Image>()>& capture,
                          const std::function<Expected(int, int)>& expectedFor, const std::function<bool()>& ended,
                          Clock::duration timeout = defaultTimeout);

class Demo {
public:
    // Starts its desktop (an X server and a window manager, if asked, or a
    // compositor), then the program on it, and waits until the program's
    // window is on the screen.
    explicit Demo(const std::string& program, const DemoOptions& options = {});
    // A run may hold more than the demo (a Wine prefix): it goes after the demo.
    virtual ~Demo() = default;
    Demo(const Demo&) = delete;
    Demo& operator=(const Demo&) = delete;

    Desktop& desktop() { return *desktop_; }
    XServer& server() { return desktop_->server(); }
    XClient& client() { return *client_; }
    Process& process() { return *process_; }
    // The program's use of processor and memory so far; nothing once it has
    // ended. Where the program is not the process started (a Windows program,
    // which its launcher starts under Wine), the program's own process.
    virtual std::optional<Usage> usage() { return process_->usage(); }
    Window window() const { return window_; }
    // Waits until the program has ended, and says how; nothing at the
    // timeout. Where the program is not the process started, the status of
    // the program's own process.
    virtual std::optional<ExitStatus> waitForProgramExit(Clock::duration timeout = defaultTimeout)
    {
        return process_->waitForExit(timeout);
    }

    // Types the key into the window, as the desktop's keyboard does.
    void press(const Key& key);
    // Closes the window as its user does on the desktop.
    void close();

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
    // The frames that its reports so far have counted.
    long framesReported() const;
    // What the program has written to its standard error but those reports.
    std::string otherOutput() const;

private:
    std::unique_ptr<Desktop> desktop_;
    std::unique_ptr<Process> process_;
    std::unique_ptr<XClient> client_;
    Window window_ = 0;
    Clock::time_point startedAt_;
    std::map<std::tuple<int, int, bool>, Expected> scenes_; // by width, height and depth test
};

} // namespace harness
