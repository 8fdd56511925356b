// What the tests share: starting the demo that was built with them, the keys
// they type, and checks that explain themselves when they fail.
#pragma once

#include "demo.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace keys {
const harness::Key d{XK_d};
const harness::Key shiftD{XK_d, true};
const harness::Key escape{XK_Escape};
const harness::Key f1{XK_F1};
} // namespace keys

// Where the program under test runs. The tests run the Linux program built
// alongside them, or the one that DEPTH_DEMO_PROGRAM names (such as a script
// that runs an arm64 build under qemu), or, when DEPTH_DEMO_WINDOWS_PROGRAM
// names one, that Windows program under Wine, each run in a Wine prefix of
// its own. Where Windows differs from X11 by its own convention, a row of
// this table says how, and why.
struct ProgramPlatform {
    const char* name;
    // Where the normal 500x500 window goes (at start and after full screen):
    // the X11 toolkit puts the client area at (50,50); Windows places a
    // window's outer rectangle, its frame included, and so freeglut puts the
    // frame's outer corner there, with the client area inside the frame.
    bool outerCornerAtPosition;
    // Where a window manager puts the window that another client (a user's
    // move) asks to be at a place: the X11 toolkit leaves its window the
    // default gravity, and the window manager puts its frame's corner there;
    // Wine gives every window static gravity (WM_NORMAL_HINTS), so the client
    // area's corner goes there and the frame lies around it.
    bool staticGravity;
    // What the toolkit says before it ends with status 1 when no X server is
    // there: on X11 that it cannot open the display; on Windows a display
    // always exists, and it is the window that cannot be made (Wine has no
    // X server to make it on).
    bool noDisplayFailsTheWindow;
    // The longest command line the platform passes on, in characters:
    // Windows' holds at most 32,767; Linux passes up to ARG_MAX (2 MiB and
    // more), with 128 KiB an argument.
    std::size_t commandLineLimit;
    // The window manager that the cases which resize the window from outside
    // (as a user does) run under: none on X11, where any client's resize
    // reaches the window. A Windows window is resized through its frame, and
    // Wine's X11 driver (from Wine 10) takes a size change that it did not
    // ask for only from a window manager, once one has taken the window in
    // (WM_STATE); before, the window stays at its first size inside.
    const char* resizingWindowManager;
    // Whether the window carries the Linux program's own WM_CLASS and icon
    // (linux/window-identity.cpp): under Wine the window is Wine's, named
    // after the .exe, and the Windows program has its own identity.
    bool namesItsWindow;
};
const ProgramPlatform& programPlatform();

// The demo under test, on an X server of its own.
std::unique_ptr<harness::Demo> startDemo(const harness::DemoOptions& options = {});

// Where the current test leaves files for a person to look at: a path in
// the build tree, named after the test, to which a suffix is added.
std::string artifactStem();

// What a wait for a picture found, as an assertion: on a mismatch, what
// differs, and the actual, expected and difference images written into the
// build tree, named after the test and the suffix.
testing::AssertionResult pictureMatches(const harness::PictureCheck& check, const std::string& suffix);

// Waits for the scene with the depth test on or off; on a mismatch, says what
// differs and writes the actual, expected and difference images into the
// build tree, named after the test.
testing::AssertionResult showsScene(harness::Demo& demo, bool depthTest,
                                    harness::Clock::duration timeout = harness::defaultTimeout);

// Runs the program under test where it cannot open its window (with these
// arguments and environment, less the variables named in unset): the toolkit
// must end it with exit status 1 and a message that holds the given text.
testing::AssertionResult toolkitRefuses(const std::vector<std::string>& arguments,
                                        const std::vector<std::string>& environment,
                                        const std::vector<std::string>& unset, const std::string& message);

// Names a parameterised test after its case's name field.
constexpr auto caseName = [](const auto& test) { return std::string(test.param.name); };

// A geometry as a message shows it, or "no window".
std::string describe(const std::optional<harness::Geometry>& geometry);

// Geometry checks that say what the window had instead.
testing::AssertionResult hasGeometry(harness::Demo& demo, const harness::Geometry& wanted);
// The normal 500x500 window at (50,50), as the platform places it (on X11
// with no window manager: the client area there).
testing::AssertionResult hasNormalGeometry(harness::Demo& demo);
testing::AssertionResult hasFrameAt(harness::Demo& demo, int x, int y);
testing::AssertionResult hasSize(harness::Demo& demo, int width, int height);

// Resizes the window from another client, as a user does, and waits for the
// size it gets: the one asked for, but on Windows within what a user can
// size it to (Windows keeps a window's outer rectangle within its minimum
// and maximum tracking sizes: a title bar's buttons fit, and the screen).
testing::AssertionResult resizedTo(harness::Demo& demo, int width, int height);
