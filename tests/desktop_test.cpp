// The demo under the window managers that people use. The program asks every
// one of them for the same things; where they differ is their own policy, and
// each row of the table says what that is. A row states the policy, never
// numbers: the sizes of frames, title bars and tiles follow the fonts and the
// theme installed, so the test reads them from the window manager at run time.
#include "demo_test.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <vector>

namespace {

using harness::Geometry;
using harness::screenHeight;
using harness::screenWidth;

// The size the client area has.
enum class Size : std::uint8_t {
    asked, // what the program asked for: 500x500, or 400x300 after the user's resize
    kept, // what it had before full screen, whatever the program asked for then
    tile, // the tile: the frame the window manager gives, less its border and title bar
};

// Which corner of the window lies where the program (or the user's move) asked.
enum class Corner : std::uint8_t {
    visibleFrame, // the frame as the window manager reports it (_NET_FRAME_EXTENTS), or
                  // where it reports nothing, the outermost window with its X border
    frameWindow, // the outermost window, inside its X border
    client, // the client area
    tile, // none: the window stays in its tile wherever the program asks
};

// Where a window manager puts the window: its size, and one corner at the
// place asked for. Where a window manager is seen to give one of several
// outcomes, each accepted corner is listed, and the row says why.
struct Placement {
    Size size = Size::asked;
    std::vector<Corner> corners{Corner::visibleFrame};
};

// The window manager's policy at each step of a user's session.
struct Policy {
    Placement opens; // the window as it first shows
    Placement moved; // after the user moves it to (300,200) and resizes it to 400x300
    Placement back; // after F1 twice
    Placement backAfterMove; // after the move and resize, then F1 twice
};

struct Desktop {
    const char* name; // the window manager's program
    Policy policy;
    // Where a release of Debian packages it with another policy: by the
    // release's VERSION_CODENAME (/etc/os-release), the policy there.
    std::map<std::string, Policy> onRelease{};
};

// What the standard asks for, and what most window managers do: the frame's
// corner where the program asks, the client area the size it asks.
constexpr auto asked = [] { return Placement{}; };
const Policy standard{asked(), asked(), asked(), asked()};
const Placement metacityBack{Size::asked, {Corner::visibleFrame, Corner::client}};

const std::vector<Desktop> desktops{
    {"openbox", standard},
    {"xfwm4", standard},
    {"mutter", standard},
    // kwin draws no decorations without its plugin: the frame is the client area.
    {"kwin_x11", standard},
    {"marco", standard},
    // For F1 again the toolkit sends metacity the toggle out of full screen and
    // the move to (50,50) back to back. A move that metacity reads before it
    // has given the window its frame back puts the client area at (50,50), by
    // the title bar higher than the window opened; one read after that puts
    // the frame there. Which comes first is the scheduler's call (with a pause
    // between the two requests it is always the frame), so both are accepted.
    {"metacity", {asked(), asked(), metacityBack, metacityBack}},
    {"icewm", standard},
    {"fluxbox", standard},
    {"awesome", standard},
    // A tiling window manager: the window fills its tile, and moves and
    // resizes are ignored; full screen works and F1 again gives back the tile.
    {"i3",
     {{Size::tile, {Corner::tile}},
      {Size::tile, {Corner::tile}},
      {Size::tile, {Corner::tile}},
      {Size::tile, {Corner::tile}}}},
    // twm knows no full-screen state, so the toolkit moves and resizes the
    // window itself, and gives it back the size it had before full screen,
    // not 500x500. twm opens the window with its frame's border at (50,50),
    // but puts the frame window itself, inside its border, where a program or
    // a move asks.
    {"twm",
     {asked(),
      {Size::asked, {Corner::frameWindow}},
      {Size::kept, {Corner::frameWindow}},
      {Size::kept, {Corner::frameWindow}}}},
};

// The release this runs on, as /etc/os-release names it.
std::string releaseCodename()
{
    std::ifstream release("/etc/os-release");
    const std::string key = "VERSION_CODENAME=";
    for (std::string line; std::getline(release, line);) {
        if (line.starts_with(key)) {
            return line.substr(key.size());
        }
    }
    return {};
}

const Policy& policyHere(const Desktop& desktop)
{
    const auto found = desktop.onRelease.find(releaseCodename());
    return found != desktop.onRelease.end() ? found->second : desktop.policy;
}

const char* cornerName(Corner corner)
{
    switch (corner) {
    case Corner::visibleFrame:
        return "the visible frame";
    case Corner::frameWindow:
        return "the frame window";
    case Corner::client:
        return "the client area";
    case Corner::tile:
        return "the tile";
    }
    return "?";
}

// Whether the client area fills the frame as a tile: the window manager's
// border the same on the left, the right and the bottom, its title bar (at
// least as high as that border) on top, and the frame across the screen's
// whole width, as a lone window's tile is, within the screen.
bool fillsTile(const Geometry& client, const Geometry& frame)
{
    const int left = client.x - frame.x;
    const int right = frame.x + frame.width - (client.x + client.width);
    const int top = client.y - frame.y;
    const int bottom = frame.y + frame.height - (client.y + client.height);
    return left >= 0 && right == left && bottom == left && top >= left && frame.x == 0 && frame.width == screenWidth &&
        frame.y >= 0 && frame.y + frame.height <= screenHeight;
}

struct Where {
    int x;
    int y;
    int width; // the size the program or the user asked for
    int height;
    Geometry before; // the client area before full screen, for Size::kept
};

// Where the window is, as the window manager and the X server report it.
struct Seen {
    Geometry client;
    Geometry frame; // the frame window, inside its border
    Geometry visible; // the visible frame
};

bool sizeHolds(Size size, const Seen& seen, const Where& where)
{
    switch (size) {
    case Size::asked:
        return seen.client.width == where.width && seen.client.height == where.height;
    case Size::kept:
        return seen.client.width == where.before.width && seen.client.height == where.before.height;
    case Size::tile:
        return fillsTile(seen.client, seen.frame);
    }
    return false;
}

bool cornerHolds(Corner corner, const Seen& seen, const Where& where)
{
    auto at = [&](const Geometry& geometry) { return geometry.x == where.x && geometry.y == where.y; };
    switch (corner) {
    case Corner::visibleFrame:
        return at(seen.visible);
    case Corner::frameWindow:
        return at(seen.frame);
    case Corner::client:
        return at(seen.client);
    case Corner::tile:
        return true;
    }
    return false;
}

std::string sizeWanted(Size size, const Where& where)
{
    auto area = [](int width, int height) {
        return "the client area " + std::to_string(width) + "x" + std::to_string(height);
    };
    switch (size) {
    case Size::asked:
        return area(where.width, where.height);
    case Size::kept:
        return area(where.before.width, where.before.height);
    case Size::tile:
        return "the client area filling its tile";
    }
    return "?";
}

testing::AssertionResult isPlaced(harness::Demo& demo, const Placement& wanted, const Where& where)
{
    auto& client = demo.client();
    auto placed = [&] {
        const auto area = demo.clientGeometry();
        const auto frame = demo.frameGeometry();
        const auto visible = client.visibleFrameGeometry(demo.window());
        if (!area || !frame || !visible) {
            return false;
        }
        const Seen seen{*area, *frame, *visible};
        return sizeHolds(wanted.size, seen, where) &&
            std::ranges::any_of(wanted.corners, [&](Corner corner) { return cornerHolds(corner, seen, where); });
    };
    if (harness::waitUntil(placed)) {
        return testing::AssertionSuccess();
    }
    auto failure = testing::AssertionFailure();
    failure << "client area is " << describe(demo.clientGeometry()) << ", frame window "
            << describe(demo.frameGeometry()) << ", visible frame "
            << describe(client.visibleFrameGeometry(demo.window())) << "; expected " << sizeWanted(wanted.size, where);
    for (std::size_t i = 0; i < wanted.corners.size(); ++i) {
        failure << (i == 0 ? " with " : " or ") << cornerName(wanted.corners[i]);
        if (wanted.corners[i] != Corner::tile) {
            failure << " at (" << where.x << "," << where.y << ")";
        }
    }
    return failure;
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
    const Policy& policy = policyHere(desktop);
    const auto demo = startUnder(desktop);
    const auto& normal = harness::normalGeometry;
    Where where{normal.x, normal.y, normal.width, normal.height, normal};
    ASSERT_TRUE(isPlaced(*demo, policy.opens, where));
    ASSERT_TRUE(showsScene(*demo, true));
    if (movedFirst) {
        demo->client().moveResize(demo->window(), 300, 200, 400, 300);
        ASSERT_TRUE(isPlaced(*demo, policy.moved, {300, 200, 400, 300, {}}));
    }
    demo->press(keys::d);
    ASSERT_TRUE(showsScene(*demo, false));

    where.before = demo->clientGeometry().value_or(Geometry{});
    demo->press(keys::f1);
    ASSERT_TRUE(hasGeometry(*demo, {0, 0, screenWidth, screenHeight}));
    EXPECT_TRUE(showsScene(*demo, false));

    demo->press(keys::f1);
    EXPECT_TRUE(isPlaced(*demo, movedFirst ? policy.backAfterMove : policy.back, where));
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
    const Where moved{300, 200, 400, 300, {}};
    ASSERT_TRUE(isPlaced(*demo, asked(), moved));

    demo->press(keys::f1);
    ASSERT_TRUE(hasGeometry(*demo, {0, 0, screenWidth, screenHeight}));
    demo->client().leaveFullScreenState(demo->window());
    ASSERT_TRUE(isPlaced(*demo, asked(), moved));

    demo->press(keys::f1);
    ASSERT_TRUE(hasGeometry(*demo, {0, 0, screenWidth, screenHeight}));
    EXPECT_TRUE(showsScene(*demo, true));

    demo->press(keys::f1);
    EXPECT_TRUE(isPlaced(*demo, asked(), moved));
    EXPECT_TRUE(showsScene(*demo, true));
}

} // namespace
