// The demo under the window managers that people use. The program asks every
// one of them for the same things; where they differ is their own policy, and
// each row of the table says what that is.
#include "demo_test.h"

#include <vector>

namespace {

using harness::screenHeight;
using harness::screenWidth;

// Where the window is: the size of its client area, and the top-left corner
// of its frame as the user sees it, or of the client area itself.
struct Placement {
    int width;
    int height;
    int x;
    int y;
    bool clientCorner = false; // x and y are the client area's, not the frame's

    std::string describe() const
    {
        return std::to_string(width) + "x" + std::to_string(height) + " with the " +
            (clientCorner ? "client area" : "frame") + " at (" + std::to_string(x) + "," + std::to_string(y) + ")";
    }
};

// The demo's own request: 500x500, the frame's corner at (50,50).
constexpr Placement asked{500, 500, 50, 50};

struct Desktop {
    const char* name; // the window manager's program
    Placement opens; // where the demo's window first is
    Placement back; // after F1 twice
    Placement backAfterMove; // after a move and resize, then F1 twice
};

// Measured with each one's Debian 12 package, in a fresh home folder.
const std::vector<Desktop> desktops{
    {"openbox", asked, asked, asked},
    {"xfwm4", asked, asked, asked},
    {"mutter", asked, asked, asked},
    // kwin draws no decorations without its plugin: the frame is the client area.
    {"kwin_x11", asked, asked, asked},
    {"marco", asked, asked, asked},
    // metacity restores the client area, not the frame, to (50,50): 37 pixels
    // higher than the window opened.
    {"metacity", asked, {500, 500, 50, 50, true}, {500, 500, 50, 50, true}},
    {"icewm", asked, asked, asked},
    {"fluxbox", asked, asked, asked},
    {"awesome", asked, asked, asked},
    // A tiling window manager: the window fills its tile, and moves and
    // resizes are ignored.
    {"i3", {1276, 984, 2, 18, true}, {1276, 984, 2, 18, true}, {1276, 984, 2, 18, true}},
    // twm knows no full-screen state, so the toolkit moves and resizes the
    // window itself, and gives it back the size it had before full screen
    // (400x300 after the move and resize), not 500x500. twm then puts the
    // inside of its frame at (50,50), and its 2-pixel border outside that.
    {"twm", asked, {500, 500, 48, 48}, {400, 300, 48, 48}},
};

testing::AssertionResult isPlaced(harness::Demo& demo, const Placement& wanted)
{
    // Windows puts the outer corner of its own frame where the program asks
    // (the platform's row in demo_test.h); the window manager's frame lies
    // around the client area where Windows has it.
    if (programPlatform().outerCornerAtPosition && wanted.width == asked.width && wanted.height == asked.height &&
        wanted.x == asked.x && wanted.y == asked.y && !wanted.clientCorner) {
        return hasNormalGeometry(demo);
    }
    auto where = [&] {
        return wanted.clientCorner ? demo.clientGeometry() : demo.client().visibleFrameGeometry(demo.window());
    };
    const bool placed = harness::waitUntil([&] {
        const auto client = demo.clientGeometry();
        const auto corner = where();
        return client && corner && client->width == wanted.width && client->height == wanted.height &&
            corner->x == wanted.x && corner->y == wanted.y;
    });
    if (placed) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "client area is " << describe(demo.clientGeometry()) << " and frame "
                                       << describe(demo.client().visibleFrameGeometry(demo.window())) << ", expected "
                                       << wanted.describe();
}

std::unique_ptr<harness::Demo> startUnder(const Desktop& desktop)
{
    return startDemo({.windowManager = desktop.name});
}

class Desktops : public testing::TestWithParam<std::tuple<Desktop, bool>> {};

// F1 covers the screen with the picture stretched, and F1 again brings the
// window back, also when the user moved and resized it first; the depth-test
// setting is kept throughout.
TEST_P(Desktops, FullScreenAndBack)
{
    const auto& [desktop, movedFirst] = GetParam();
    const auto demo = startUnder(desktop);
    ASSERT_TRUE(isPlaced(*demo, desktop.opens));
    ASSERT_TRUE(showsScene(*demo, true));
    if (movedFirst) {
        demo->client().moveResize(demo->window(), 300, 200, 400, 300);
        // Wait for the window manager to act on it, or to ignore it.
        demo->waitForSize(400, 300);
    }
    demo->press(keys::d);
    ASSERT_TRUE(showsScene(*demo, false));

    demo->press(keys::f1);
    ASSERT_TRUE(hasGeometry(*demo, {0, 0, screenWidth, screenHeight}));
    EXPECT_TRUE(showsScene(*demo, false));

    demo->press(keys::f1);
    EXPECT_TRUE(isPlaced(*demo, movedFirst ? desktop.backAfterMove : desktop.back));
    EXPECT_TRUE(showsScene(*demo, false));
}

INSTANTIATE_TEST_SUITE_P(Desktop, Desktops, testing::Combine(testing::ValuesIn(desktops), testing::Bool()),
                         [](const auto& test) {
                             return std::string(std::get<0>(test.param).name) +
                                 (std::get<1>(test.param) ? "_AfterMoveAndResize" : "_FromTheNormalWindow");
                         });

class DesktopExits : public testing::TestWithParam<Desktop> {};

TEST_P(DesktopExits, EscEndsWithOne)
{
    const auto demo = startUnder(GetParam());
    ASSERT_TRUE(showsScene(*demo, true));
    demo->press(keys::escape);
    const auto status = demo->process().waitForExit();
    if (!status) {
        FAIL() << "the program is still running";
    }
    EXPECT_TRUE(status->exited && status->code == 1) << "ended with " << status->describe();
}

// Closed as a taskbar or a title bar's button closes it: through the window
// manager's own close request, where it has one, or else with the message
// that a window manager sends.
TEST_P(DesktopExits, CloseEndsWithZero)
{
    const auto demo = startUnder(GetParam());
    ASSERT_TRUE(showsScene(*demo, true));
    if (demo->client().supports("_NET_CLOSE_WINDOW")) {
        demo->client().closeThroughWindowManager(demo->window());
    } else {
        demo->client().requestClose(demo->window());
    }
    const auto status = demo->process().waitForExit();
    if (!status) {
        FAIL() << "the program is still running";
    }
    EXPECT_TRUE(status->exited && status->code == 0) << "ended with " << status->describe();
}

INSTANTIATE_TEST_SUITE_P(Desktop, DesktopExits, testing::ValuesIn(desktops),
                         [](const auto& test) { return std::string(test.param.name); });

// When the window manager itself leaves full screen (its own key does that),
// the program still counts the window as full screen. The toolkit leaves full
// screen with the same toggle that enters it, so the next F1 enters full
// screen again, and the one after that leaves it to where the window manager
// last had the window: here, where the user moved it.
TEST(Desktop, WindowManagerLeavesFullScreenItself)
{
    const auto demo = startDemo({.windowManager = "openbox"});
    ASSERT_TRUE(showsScene(*demo, true));
    demo->client().moveResize(demo->window(), 300, 200, 400, 300);
    ASSERT_TRUE(hasSize(*demo, 400, 300));
    const Placement moved{400, 300, 300, 200};
    ASSERT_TRUE(isPlaced(*demo, moved));

    demo->press(keys::f1);
    ASSERT_TRUE(hasGeometry(*demo, {0, 0, screenWidth, screenHeight}));
    demo->client().leaveFullScreenState(demo->window());
    ASSERT_TRUE(isPlaced(*demo, moved));

    demo->press(keys::f1);
    ASSERT_TRUE(hasGeometry(*demo, {0, 0, screenWidth, screenHeight}));
    EXPECT_TRUE(showsScene(*demo, true));

    demo->press(keys::f1);
    EXPECT_TRUE(isPlaced(*demo, moved));
    EXPECT_TRUE(showsScene(*demo, true));
}

} // namespace
