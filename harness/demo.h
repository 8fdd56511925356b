// SPDX-License-Identifier: MIT
// The Linux program in a window on a desktop of its own (an X server, with or
// without a window manager, or a compositor's Xwayland), as a test or a tool
// drives it.
#pragma once

#include "desktop.h"
#include "program.h"
#include "xclient.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace harness {

struct DemoOptions {
    std::vector<std::string> arguments{}; // after the program's name
    std::vector<std::string> environment{}; // NAME=VALUE, on top of the test's own
    ServerOptions server{}; // the X server to run it on
    std::string windowManager{}; // the window manager to run first, such as "openbox"; none if empty
    std::string compositor{}; // a Wayland compositor to run it on instead, such as "mutter"; none if empty
    std::vector<std::pair<std::string, std::string>> applications{}; // desktop entries, as DesktopOptions has them
    std::vector<std::string> launcher{}; // a program to run it under, with its options
    Clock::duration timeout = defaultTimeout; // for the window to come up
};

// One report of the toolkit's frame counter (GLUT_FPS in the environment):
// "freeglut: N frames in S seconds = F FPS".
struct FrameReport {
    long frames = 0;
    double seconds = 0;
};
// The report on this line of the program's standard error, if it is one.
std::optional<FrameReport> frameReport(const std::string& line);
// The reports in what the program has written, in order.
std::vector<FrameReport> frameReports(const std::string& standardError);

class Demo : public Program {
public:
    // Starts its desktop (an X server and a window manager, if asked, or a
    // compositor), then the program on it, and waits until the program's
    // window is on the screen.
    explicit Demo(const std::string& program, const DemoOptions& options = {});

    Desktop& desktop() { return *desktop_; }
    XServer& server() { return desktop_->server(); }
    XClient& client() { return *client_; }
    Process& process() { return *process_; }
    // The program's use of processor and memory so far; nothing once it has
    // ended. Where the program is not the process started (a Windows program,
    // which its launcher starts under Wine), the program's own process.
    virtual std::optional<Usage> usage() { return process_->usage(); }
    Window window() const { return window_; }

    // Types the key into the window, as the desktop's keyboard does.
    void press(const Key& key) override;
    // Closes the window as its user does on the desktop.
    void close() override;
    // The X server's keyboard map.
    std::vector<TypedKey> keyboard() override { return client_->keyboardMap(); }

    std::optional<Image> capture() override { return client_->capture(window_); }
    // The client area, and the outermost window, as X has them; no area while
    // the window is not viewable.
    std::optional<Geometry> area() override;
    std::optional<Placement> placement() override;
    Geometry screen() override { return {0, 0, screenWidth, screenHeight}; }
    // From another client, as a user's resize: X takes any size.
    void resize(int width, int height) override { client_->resize(window_, width, height); }
    SizeLimits sizeLimits() override { return {}; }

    bool waitForNewFrames(int count) override;
    std::optional<Ending> ended() override;
    // Where the program is not the process started, the status of the
    // program's own process.
    std::optional<Ending> waitForEnd(Clock::duration timeout = defaultTimeout) override;
    std::string said() override { return process_->standardError(); }
    // The frame counter's reports so far; the windows over the demo's, and
    // how far the counter went since then.
    long mark() override { return frameReports(); }
    std::string whatWasSeen(long reportsBefore) override;

    // When the program was started.
    Clock::time_point startedAt() const { return startedAt_; }

    std::optional<Geometry> clientGeometry() { return client_->clientGeometry(window_); }
    std::optional<Geometry> frameGeometry() { return client_->frameGeometry(window_); }

    // How often the toolkit's frame counter has reported so far.
    long frameReports() const;
    // The frames that its reports so far have counted.
    long framesReported() const;
    // What the program has written to its standard error but those reports.
    std::string otherOutput() const;

private:
    // For a picture that did not match: the windows over the demo's, and how
    // far the frame counter went since the wait began.
    std::string whatWasSeen(long reportsBefore, long framesBefore, Clock::duration waited);
    // For a lost connection of the harness's: which one, whether the demo
    // lost its own too (it ends then), and what the desktop wrote.
    std::string whyLost(const std::string& connection);

    std::unique_ptr<Desktop> desktop_;
    std::unique_ptr<Process> process_;
    std::unique_ptr<XClient> client_;
    // Counts the key presses that reach the window, repeats included, for
    // a picture that did not match.
    std::unique_ptr<XClient> keyWatcher_;
    Window window_ = 0;
    Clock::time_point startedAt_;
};

} // namespace harness
