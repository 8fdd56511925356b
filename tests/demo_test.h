// SPDX-License-Identifier: MIT
// What the tests share: the platforms that they run the demo on, each a row
// of data with its reasons; starting the demo on the one a test runs on; the
// keys they type; and checks that explain themselves when they fail.
#pragma once

#include "demo.h"
#include "program.h"
#include "rows.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace keys {
const harness::Key d{XK_d};
const harness::Key shiftD{XK_d, true};
const harness::Key escape{XK_Escape};
const harness::Key f1{XK_F1};
} // namespace keys

// Where a platform puts the normal 500x500 window at (50,50).
enum class Placing : std::uint8_t {
    clientArea, // the client area's corner there
    outerCorner, // the window's outer corner there, its frame included, and the client area inside
    byItsHost, // nowhere: the page places the canvas, and only its size is the program's
};

// How a user resizes the demo's picture from outside.
enum class OutsideResizes : std::uint8_t {
    directly, // any client's resize of the window reaches it
    throughWindowManager, // only through a window manager's frame (the row's resizingWindowManager)
    never, // nothing outside the program sizes it
};

// What the program ran bare (with no window to come up) ended with, and said.
struct BareRun {
    std::optional<harness::ExitStatus> status;
    std::string standardError;
};

// A platform the demo runs on, and how it differs there from the others.
// Each field says what it means; each row says why it has its values.
struct Platform {
    const char* name; // in the tests' names
    std::vector<std::string> labels; // ctest's, by which the scripts choose tests
    // Why the platform cannot be had here (its program not built, its
    // browser not installed), or empty.
    std::function<std::string()> missing;
    // Starts the demo in a window on a desktop of its own; none where it is
    // not a window on an X server (a page).
    std::function<std::unique_ptr<harness::Demo>(const harness::DemoOptions&)> startWindow;
    // Starts the demo as its user meets it there.
    std::function<std::unique_ptr<harness::Program>(const harness::DemoOptions&)> start;
    // Runs the program with these arguments and environment, less the
    // variables named in the third, until it ends; none where there is no
    // program to run so (a page).
    std::function<BareRun(const std::vector<std::string>&, const std::vector<std::string>&,
                          const std::vector<std::string>&)>
        runBare;
    Placing placing;
    // Whether a window manager puts the window that another client (a user's
    // move) asks to be at a place with its client area there: a window of
    // static gravity (WM_NORMAL_HINTS) rather than the default.
    bool staticGravity;
    // Whether closing it ends it with an exit status (0).
    bool exitStatusOnClose;
    // The longest command line the platform passes on, in characters; 0
    // where the program has none.
    std::size_t commandLineLimit;
    OutsideResizes outsideResizes;
    // The window manager that the cases which resize the window from outside
    // run under; none if empty.
    const char* resizingWindowManager;
    // What the toolkit says before it ends with status 1 when no X server is
    // there: whether it is that the window cannot be made, rather than that
    // the display cannot be opened.
    bool noDisplayFailsTheWindow;
    // Whether its picture in full screen lies on the screen, where it can be
    // read back.
    bool fullScreenOnTheScreen;
    // Whether valgrind's memcheck, run as the program's launcher, watches the
    // program's own memory.
    bool memcheckWatchesIt;
    // Of each kind of key, one that the platform's keyboard must type, so
    // that a keyboard read wrong (or empty) cannot pass.
    std::vector<harness::KeySym> keyboardHolds;
    // Why its picture cannot be seen to take the screen there, and why its
    // user's close cannot be seen to end it; empty where they can.
    const char* noFullScreen;
    const char* noClose;
    // Why its window does not carry the Linux program's class (WM_CLASS,
    // by which desktops match it to its entry) and icon; empty where it does.
    const char* unnamedWindow;
};

void PrintTo(const Platform& platform, std::ostream* out);

// A row of cases prints as its name in a failure's "where GetParam() = ...",
// not as its bytes. A file whose rows are in a namespace of its own brings
// this in there (using ::PrintTo), where GoogleTest looks for it.
template <typename Row>
    requires requires(const Row& row) { std::string(row.name); }
void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

// The Linux program under test: the one built beside the tests, or the one
// that DEPTH_DEMO_PROGRAM names.
std::string linuxProgram();

// Every platform's row.
const std::vector<Platform>& platforms();
// The Linux program's row.
const Platform& linuxPlatform();

// Runs the current test on the platform: skips it, saying why, where the
// platform cannot be had here. The test carries the given labels (by default
// the platform's). Called first, from a fixture's SetUp: when the test
// program only lists its tests' labels, that is all a test does.
void runOn(const Platform& platform);
void runOn(const Platform& platform, const std::vector<std::string>& labels);
// The platform's labels and one of the test's own.
std::vector<std::string> withLabel(const Platform& platform, const std::string& label);
// The platform that the current test runs on.
const Platform& testPlatform();

// A test over the platforms' rows, and one over them with cases of its own.
class OnPlatform : public testing::TestWithParam<Platform> {
protected:
    void SetUp() override { runOn(GetParam()); }
};
template <typename Case> class OnPlatformWith : public testing::TestWithParam<std::tuple<Platform, Case>> {
protected:
    void SetUp() override { runOn(std::get<0>(this->GetParam())); }
    const Case& testCase() const { return std::get<1>(this->GetParam()); }
};

// How the demo ends when its user does something: the test body of
// exit_test.cpp, run over each platform's endings there and over each
// desktop's close in desktop_test.cpp.
struct Ending {
    std::string name;
    const Platform* platform;
    std::vector<std::string> labels;
    std::function<std::unique_ptr<harness::Program>()> start; // on the platform
    std::function<void(harness::Program&)> act;
    std::optional<int> status; // the exit status it must end with, if any
    // Why the ending cannot be seen there; empty where it can.
    const char* unseen = "";
    // What the machine must have for it (its desktop's needs), checked as it starts.
    std::vector<harness::Need> needs{};
};
class Ends : public testing::TestWithParam<Ending> {
protected:
    void SetUp() override;
};

// Names a test over the platforms, or over the platforms and cases with a
// name field.
constexpr auto platformName = [](const auto& test) { return std::string(test.param.name); };
constexpr auto platformAndCaseName = [](const auto& test) {
    return std::string(std::get<0>(test.param).name) + "_" + std::get<1>(test.param).name;
};

// Names a parameterised test after its case's name field.
constexpr auto caseName = [](const auto& test) { return std::string(test.param.name); };

// The demo as its user meets it on the current test's platform; in a window
// on a desktop of its own, where the platform has one.
std::unique_ptr<harness::Program> startProgram(const harness::DemoOptions& options = {});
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
testing::AssertionResult showsScene(harness::Program& demo, bool depthTest,
                                    harness::Clock::duration timeout = harness::defaultTimeout);

// Runs the program under test on the current platform where it cannot open
// its window (with these arguments and environment, less the variables named
// in unset): the toolkit must end it with exit status 1 and a message that
// holds the given text.
testing::AssertionResult toolkitRefuses(const std::vector<std::string>& arguments,
                                        const std::vector<std::string>& environment,
                                        const std::vector<std::string>& unset, const std::string& message);

// Waits until the demo has ended, as it must: with this exit status, or
// where wanted is none, with none.
testing::AssertionResult endsWith(harness::Program& demo, std::optional<int> wanted);

// A geometry as a message shows it, or "no window".
std::string describe(const std::optional<harness::Geometry>& geometry);

// Geometry checks that say what the window had instead.
testing::AssertionResult hasGeometry(harness::Program& demo, const harness::Geometry& wanted);
// The normal 500x500 window at (50,50), as the platform places it; where it
// does not place it, 500x500 at the place given, if any.
testing::AssertionResult hasNormalGeometry(harness::Program& demo,
                                           const std::optional<harness::Geometry>& placed = std::nullopt);
testing::AssertionResult hasSize(harness::Program& demo, int width, int height);

// Resizes the picture from outside, as a user does, and waits for the size it
// gets: the one asked for, within what a user can size it to.
testing::AssertionResult resizedTo(harness::Program& demo, int width, int height);
