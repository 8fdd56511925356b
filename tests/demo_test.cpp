// SPDX-License-Identifier: MIT
#include "demo_test.h"
#include "wine.h"
#ifdef WEB_PAGE_DIR
#include "webdemo.h"
#endif

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>

// The Linux program built alongside the tests, or the one that
// DEPTH_DEMO_PROGRAM names (such as a script that runs an arm64 build under
// qemu).
std::string linuxProgram()
{
    const char* named = std::getenv("DEPTH_DEMO_PROGRAM");
    return named != nullptr && *named != '\0' ? named : DEPTH_DEMO_PATH;
}

namespace {

// The Windows program that the build was given (script/test-windows builds
// it), with its launcher beside it; each run has a Wine prefix of its own,
// copied from the one kept in a folder beside the program.
harness::WindowsProgram windowsProgram()
{
    return {DEPTH_DEMO_WINDOWS_PATH};
}

std::filesystem::path prefixFolder()
{
    return windowsProgram().program.parent_path() / "wine";
}

// Why a platform cannot be had here, as a desktop row says it (harness/rows.h).
std::string fileMissing(const std::filesystem::path& path, const std::string& what, const std::string& how)
{
    return harness::whyMissing({{what, path.string(), how}});
}

// The keys that an X server's keyboard map must hold: letters and digits with
// and without Shift, the function, arrow, editing and keypad keys.
const std::vector<harness::KeySym> xKeyboard{
    XK_x,    XK_X,    XK_5,    XK_percent, XK_space,  XK_Return, XK_Tab,    XK_BackSpace, XK_F2,    XK_F12,
    XK_Left, XK_Down, XK_Home, XK_Prior,   XK_Insert, XK_Delete, XK_KP_Add, XK_KP_Enter,  XK_KP_Up, XK_KP_7};

BareRun linuxBare(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                  const std::vector<std::string>& unset)
{
    std::vector<std::string> argv{linuxProgram()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    harness::Process demo(argv, environment, unset);
    const auto status = demo.waitForExit();
    return {status, demo.standardError()};
}

#ifdef WEB_PAGE_DIR
// The page in a browser.
Platform pageRow(const harness::BrowserEngine& browser)
{
    return {
        .name = browser.name,
        .labels = {"web"},
        .missing =
            [&browser] {
                const std::string page = fileMissing(WEB_PAGE_DIR "/index.html", "the page",
                                                     "script/test-web makes the page and unpacks it there");
                return page.empty()
                    ? fileMissing(browser.command.front(), std::string("the browser ") + browser.name,
                                  "script/bootstrap test-web installs it (" + std::string(browser.package) + ")")
                    : page;
            },
        .startWindow = nullptr,
        .start = [&browser](const harness::DemoOptions&) -> std::unique_ptr<harness::Program> {
            return std::make_unique<harness::WebDemo>(browser, WEB_PAGE_DIR);
        },
        .runBare = nullptr,
        // The page places the canvas; the program's glutPositionWindow
        // does nothing there.
        .placing = Placing::byItsHost,
        .staticGravity = false,
        // Closing a tab ends the page at once, with no status.
        .exitStatusOnClose = false,
        // A page has no command line.
        .commandLineLimit = 0,
        // The canvas has the size that the program gives it.
        .outsideResizes = OutsideResizes::never,
        .resizingWindowManager = "",
        .noDisplayFailsTheWindow = false,
        // The browser gives the canvas the screen.
        .fullScreenOnTheScreen = true,
        // memcheck runs programs, not pages.
        .memcheckWatchesIt = false,
        // The page's keys are a fixed list (webdemo.cpp); these stand for its kinds.
        .keyboardHolds = {XK_x, XK_X, XK_5, XK_space, XK_Return, XK_Tab, XK_BackSpace, XK_F2, XK_F12, XK_Left, XK_Home,
                          XK_Prior, XK_Insert, XK_Delete},
        // The engine's own (harness/engines.cpp).
        .noFullScreen = browser.noFullScreen,
        .noClose = browser.noTabClose,
        .unnamedWindow = "a page has no window of its own; the page's title and icon name it",
    };
}
#endif

std::vector<Platform> makePlatforms()
{
    std::vector<Platform> rows{
        {
            .name = "x11",
            .labels = {"x11"},
            .missing = [] { return std::string(); },
            .startWindow =
                [](const harness::DemoOptions& options) {
                    return std::make_unique<harness::Demo>(linuxProgram(), options);
                },
            .start = [](const harness::DemoOptions& options) -> std::unique_ptr<harness::Program> {
                return std::make_unique<harness::Demo>(linuxProgram(), options);
            },
            .runBare = linuxBare,
            // The X11 toolkit puts the client area at the position asked for.
            .placing = Placing::clientArea,
            // The toolkit leaves its window the default gravity: a window
            // manager puts its frame's corner where a move asks.
            .staticGravity = false,
            .exitStatusOnClose = true,
            // Linux passes up to ARG_MAX (2 MiB and more), with 128 KiB an argument.
            .commandLineLimit = std::size_t{2} * 1024 * 1024,
            // Any client's resize reaches an X window with no window manager.
            .outsideResizes = OutsideResizes::directly,
            .resizingWindowManager = "",
            // The toolkit cannot open the display.
            .noDisplayFailsTheWindow = false,
            // With no window manager the toolkit moves the screen-sized window
            // to minus its own position (docs/desktops.md), partly off the
            // screen, where X reads nothing back of it.
            .fullScreenOnTheScreen = false,
            .memcheckWatchesIt = true,
            .keyboardHolds = xKeyboard,
            .noFullScreen = "",
            .noClose = "",
            // The Linux build names its window itself (linux/window-identity.cpp).
            .unnamedWindow = "",
        },
        {
            .name = "windows",
            .labels = {"windows"},
            .missing =
                [] {
                    return fileMissing(windowsProgram().program, "the Windows program",
                                       "script/test-windows builds it and names it");
                },
            .startWindow =
                [](const harness::DemoOptions& options) {
                    return std::make_unique<harness::WineDemo>(windowsProgram(), prefixFolder(), options);
                },
            .start = [](const harness::DemoOptions& options) -> std::unique_ptr<harness::Program> {
                return std::make_unique<harness::WineDemo>(windowsProgram(), prefixFolder(), options);
            },
            .runBare =
                [](const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                   const std::vector<std::string>& unset) {
                    auto [status, standardError] =
                        harness::runBare(windowsProgram(), prefixFolder(), arguments, environment, unset);
                    return BareRun{status, standardError};
                },
            // Windows places a window's outer rectangle, its frame included,
            // and so freeglut puts the frame's outer corner at the position
            // asked for, with the client area inside the frame.
            .placing = Placing::outerCorner,
            // Wine gives every window static gravity (WM_NORMAL_HINTS), so a
            // window manager puts the client area's corner where a move asks
            // and the frame around it.
            .staticGravity = true,
            .exitStatusOnClose = true,
            // Windows' command line holds at most 32,767 characters.
            .commandLineLimit = 32767,
            // A Windows window is resized through its frame, and Wine's X11
            // driver (from Wine 10) takes a size change that it did not ask
            // for only from a window manager, once one has taken the window in
            // (WM_STATE); before, the window stays at its first size inside.
            .outsideResizes = OutsideResizes::throughWindowManager,
            .resizingWindowManager = "openbox",
            // On Windows a display always exists, and it is the window that
            // cannot be made (Wine has no X server to make it on).
            .noDisplayFailsTheWindow = true,
            // As on X11, the toolkit moves and resizes the window itself.
            .fullScreenOnTheScreen = false,
            // Under Wine memcheck would watch Wine's memory, not the program's.
            .memcheckWatchesIt = false,
            .keyboardHolds = xKeyboard,
            .noFullScreen = "",
            .noClose = "",
            .unnamedWindow = "the Windows program's X window is Wine's, named after the .exe, with the icon of its "
                             "resources (script/check-package-windows checks that)",
        },
    };
#ifdef WEB_PAGE_DIR
    std::ranges::transform(harness::browserEngines(), std::back_inserter(rows), pageRow);
#endif
    return rows;
}

const Platform* current = nullptr;

} // namespace

void Ends::SetUp()
{
    runOn(*GetParam().platform, GetParam().labels);
    if (const auto why = harness::whyMissing(GetParam().needs); !why.empty()) {
        GTEST_SKIP() << why;
    }
}

void PrintTo(const Platform& platform, std::ostream* out)
{
    *out << platform.name;
}

const std::vector<Platform>& platforms()
{
    static const std::vector<Platform> rows = makePlatforms();
    return rows;
}

const Platform& linuxPlatform()
{
    return platforms().front();
}

void runOn(const Platform& platform)
{
    runOn(platform, platform.labels);
}

// The listing of labels (labels.cpp) keeps them and skips the test.
void declareLabels(const std::vector<std::string>& labels);

void runOn(const Platform& platform, const std::vector<std::string>& labels)
{
    declareLabels(labels);
    if (testing::Test::IsSkipped()) {
        return;
    }
    if (const auto why = platform.missing(); !why.empty()) {
        GTEST_SKIP() << platform.name << ": " << why;
    }
    current = &platform;
}

std::vector<std::string> withLabel(const Platform& platform, const std::string& label)
{
    auto labels = platform.labels;
    labels.push_back(label);
    return labels;
}

const Platform& testPlatform()
{
    if (current == nullptr) {
        throw std::logic_error("the test did not say which platform it runs on (runOn)");
    }
    return *current;
}

std::unique_ptr<harness::Program> startProgram(const harness::DemoOptions& options)
{
    return testPlatform().start(options);
}

std::unique_ptr<harness::Demo> startDemo(const harness::DemoOptions& options)
{
    if (!testPlatform().startWindow) {
        throw std::logic_error(std::string("the demo is no window on a desktop on ") + testPlatform().name);
    }
    return testPlatform().startWindow(options);
}

std::string artifactStem()
{
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    std::ranges::replace(name, '/', '-');
    mkdir(TEST_ARTIFACTS_DIR, 0755);
    return std::string(TEST_ARTIFACTS_DIR) + "/" + name;
}

std::string describe(const std::optional<harness::Geometry>& geometry)
{
    return geometry ? geometry->describe() : "no window";
}

testing::AssertionResult pictureMatches(const harness::PictureCheck& check, const std::string& suffix)
{
    if (check.matches) {
        return testing::AssertionSuccess();
    }
    auto failure = testing::AssertionFailure() << check.message;
    if (check.actual.width > 0) {
        failure << "\nimages written:";
        for (const auto& path : harness::writeComparison(artifactStem() + suffix, check.actual, check.expected)) {
            failure << "\n  " << path;
        }
    }
    return failure;
}

testing::AssertionResult showsScene(harness::Program& demo, bool depthTest, harness::Clock::duration timeout)
{
    return pictureMatches(demo.waitForScene(depthTest, timeout), depthTest ? "-depth-on" : "-depth-off");
}

testing::AssertionResult toolkitRefuses(const std::vector<std::string>& arguments,
                                        const std::vector<std::string>& environment,
                                        const std::vector<std::string>& unset, const std::string& message)
{
    const auto [status, standardError] = testPlatform().runBare(arguments, environment, unset);
    if (!status) {
        return testing::AssertionFailure() << "the program is still running";
    }
    if (!status->exited || status->code != 1) {
        return testing::AssertionFailure() << "ended with " << status->describe() << ", expected exit status 1";
    }
    if (standardError.find(message) == std::string::npos) {
        return testing::AssertionFailure() << "no \"" << message << "\" from the toolkit; standard error:\n"
                                           << standardError;
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult endsWith(harness::Program& demo, std::optional<int> wanted)
{
    const auto ending = demo.waitForEnd();
    if (!ending) {
        return testing::AssertionFailure() << "the program is still running; it said:\n" << demo.said();
    }
    const bool right = wanted ? ending->status && ending->status->exited && ending->status->code == *wanted
                              : !ending->status.has_value();
    if (right) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "ended with " << ending->describe() << ", expected "
                                       << (wanted ? "exit status " + std::to_string(*wanted) : "no exit status")
                                       << "; it said:\n"
                                       << demo.said();
}

testing::AssertionResult hasGeometry(harness::Program& demo, const harness::Geometry& wanted)
{
    if (harness::waitUntil([&] { return demo.area() == wanted; })) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "client area is " << describe(demo.area()) << ", expected "
                                       << wanted.describe();
}

testing::AssertionResult hasNormalGeometry(harness::Program& demo, const std::optional<harness::Geometry>& placed)
{
    const auto& wanted = harness::normalGeometry;
    std::optional<harness::Placement> seen;
    const bool normal = harness::waitUntil([&] {
        seen = demo.placement();
        if (!seen || seen->area.width != wanted.width || seen->area.height != wanted.height) {
            return false;
        }
        switch (testPlatform().placing) {
        case Placing::clientArea:
            return seen->area.x == wanted.x && seen->area.y == wanted.y;
        case Placing::outerCorner:
            return seen->outer.x == wanted.x && seen->outer.y == wanted.y;
        case Placing::byItsHost:
            return !placed || (seen->area.x == placed->x && seen->area.y == placed->y);
        }
        return false;
    });
    if (normal) {
        return testing::AssertionSuccess();
    }
    auto failure = testing::AssertionFailure();
    if (!seen) {
        failure << "no window";
    } else {
        failure << "client area is " << seen->area.describe() << " in an outer rectangle " << seen->outer.describe();
    }
    switch (testPlatform().placing) {
    case Placing::clientArea:
        return failure << ", expected the client area at " << wanted.describe();
    case Placing::outerCorner:
        return failure << ", expected the outer corner at (" << wanted.x << "," << wanted.y << ") and a "
                       << wanted.width << "x" << wanted.height << " client area";
    case Placing::byItsHost:
        return failure << ", expected " << wanted.width << "x" << wanted.height
                       << (placed ? " at " + describe(placed) + ", where it was" : "");
    }
    return failure;
}

testing::AssertionResult hasSize(harness::Program& demo, int width, int height)
{
    if (demo.waitForSize(width, height)) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "client area is " << describe(demo.area()) << ", expected " << width << "x"
                                       << height;
}

testing::AssertionResult resizedTo(harness::Program& demo, int width, int height)
{
    const auto limits = demo.sizeLimits();
    demo.resize(width, height);
    return hasSize(demo, std::clamp(width, limits.smallestWidth, limits.largestWidth),
                   std::clamp(height, limits.smallestHeight, limits.largestHeight));
}
