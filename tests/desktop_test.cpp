// SPDX-License-Identifier: MIT
// The demo under the window managers that people use, on X servers and, through
// Xwayland, under Wayland compositors. The program asks every one of them for
// the same things; where they differ is their own policy, and each row of the
// table says what that is. A row states the policy, never
// numbers: the sizes of frames, title bars and tiles follow the fonts and the
// theme installed, so the test reads them from the window manager at run time.
#include "demo_test.h"

#include "compositor.h"
#include "windowmanager.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <vector>

namespace {

using ::PrintTo;

using harness::Geometry;

// The size the client area has.
enum class Size : std::uint8_t {
    asked, // what the program asked for: 500x500, or 400x300 after the user's resize
    kept, // what it had before full screen, whatever the program asked for then
    tile, // the tile: the frame the window manager gives, less its border and title bar
    frame, // the visible frame is the size asked for, so the client area is less by the frame
    screen, // the screen's: the window stays as large as in full screen
    askedOrFrame, // the client area or the visible frame as asked, by a race (mutter 48)
};

// Which corner of the window lies where the program (or the user's move) asked.
enum class Corner : std::uint8_t {
    visibleFrame, // the frame as the window manager reports it (_NET_FRAME_EXTENTS), or
                  // where it reports nothing, the outermost window with its X border
    frameWindow, // the outermost window, inside its X border
    client, // the client area
    tile, // none: the window stays in its tile wherever the program asks
    itsOwn, // none: the window manager places the window itself wherever the program asks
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
    const char* name; // the harness's desktop row (harness::desktopRows()): what runs, and what it needs
    Policy policy;
    // Where a release of Debian packages it with another policy: by the
    // release's VERSION_CODENAME (/etc/os-release), the policy there.
    std::map<std::string, Policy> onRelease{};
    // Whether it needs no more than the tests do (script/bootstrap test):
    // then it runs with them, and the demo of every platform with a window
    // runs under it; the others need script/bootstrap desktops, and carry the
    // label desktops.
    bool withTheTests = false;
};

// What the standard asks for, and what most window managers do: the frame's
// corner where the program asks, the client area the size it asks.
constexpr auto asked = [] { return Placement{}; };
const Policy standard{asked(), asked(), asked(), asked()};
const Placement metacityBack{Size::asked, {Corner::visibleFrame, Corner::client}};
const Placement mutter48Back{Size::askedOrFrame, {Corner::visibleFrame}};

const std::vector<Desktop> desktops{
    {"openbox", standard, {}, true},
    {"xfwm4", standard},
    // mutter 48 (Debian 13) gives the window back from full screen in two
    // steps, as under Wayland (below); on X11 the toolkit's resize lands before
    // or after the second, so either the client area or the frame is 500x500.
    {"mutter", standard, {{"trixie", {asked(), asked(), mutter48Back, mutter48Back}}}},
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
    {"jwm", standard},

    // Wayland compositors, headless, with the demo on the Xwayland they start
    // and keys through each one's own interface for programs that type
    // (mutter's remote desktop, KWin's fake input, wlroots' virtual keyboard).
    //
    // mutter 48 leaves full screen in two steps: first without its frame, the
    // client area given the whole frame's rectangle (no _NET_FRAME_EXTENTS),
    // then with the frame back. The toolkit's XResizeWindow to 500x500 comes
    // in between, while the window has no frame, so mutter takes 500x500 for
    // the frame's size, and when the title bar comes back the client area is
    // short by it. A window of Xlib's alone that sends the same requests
    // (depth-demo-fullscreen-toggle) comes back the same; without the resize
    // it comes back 500x500. Where the resize comes after the frame is back,
    // the client area is 500x500 after all (seen on X11), so both are accepted.
    {"Wayland_mutter", standard, {{"trixie", {asked(), asked(), mutter48Back, mutter48Back}}}},
    // GNOME Shell, Debian's GNOME session: mutter's compositor with the shell
    // on it, and mutter's policy (GNOME Shell's row: harness/gnomeshell.*).
    {"Wayland_gnome_shell", standard, {{"trixie", {asked(), asked(), mutter48Back, mutter48Back}}}},
    // Without its decoration plugin KWin draws no frame: the frame is the client area.
    {"Wayland_kwin_wayland", standard},
    // sway tiles as i3 does, and draws its title bar itself, outside X. F1
    // again leaves full screen in sway's own account, but the window is never
    // given its tile's size again: it stays the screen's size, cut to the tile.
    {"Wayland_sway",
     {{Size::tile, {Corner::tile}},
      {Size::tile, {Corner::tile}},
      {Size::screen, {Corner::tile}},
      {Size::screen, {Corner::tile}}}},
    // weston places windows itself (its own cascade), and takes a resize but
    // not a move. It offers no interface through which a program types as a
    // keyboard would, and XTest into its Xwayland reaches no window, so keys
    // (and with them full screen) go untested there.
    {"Wayland_weston", {{Size::asked, {Corner::itsOwn}}, {Size::asked, {Corner::itsOwn}}, asked(), asked()}},
    // cage, a kiosk, shows every window maximised on its one output, whatever
    // the program or the user asks. It too has no interface for a program's
    // keys, so full screen goes untested there.
    {"Wayland_cage", {{Size::screen, {Corner::tile}}, {Size::screen, {Corner::tile}}, asked(), asked()}},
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
    case Corner::itsOwn:
        return "where the window manager puts it";
    }
    return "?";
}

// Whether the client area fills the frame as a tile: the window manager's
// border the same on the left, the right and the bottom, its title bar (at
// least as high as that border) on top, and the frame across the screen's
// whole width, as a lone window's tile is, within the screen. A compositor
// that draws its decorations itself, outside X, has no frame window: there
// the tile is the screen's.
bool fillsTile(const Geometry& client, const Geometry& frameWindow, const Geometry& screen)
{
    const Geometry frame = frameWindow == client ? screen : frameWindow;
    const int left = client.x - frame.x;
    const int right = frame.x + frame.width - (client.x + client.width);
    const int top = client.y - frame.y;
    const int bottom = frame.y + frame.height - (client.y + client.height);
    return left >= 0 && right == left && bottom == left && top >= left && frame.x == 0 && frame.width == screen.width &&
        frame.y >= 0 && frame.y + frame.height <= screen.height;
}

struct Where {
    int x;
    int y;
    int width; // the size the program or the user asked for
    int height;
    Geometry before; // the client area before full screen, for Size::kept
    // The frame around the client area (the visible frame less it) that the
    // window must have again, if any: a window manager may give the window
    // back in steps, first without its frame (mutter 48 does), and only the
    // last step is its policy.
    std::optional<Geometry> frame{};
};

// Where the window is, as the window manager and the X server report it.
struct Seen {
    Geometry client;
    Geometry frame; // the frame window, inside its border
    Geometry visible; // the visible frame
    Geometry screen; // as the X server reports it
};

// The visible frame's left and top edges and its extra width and height
// around the client area.
std::optional<Geometry> frameAround(harness::Demo& demo)
{
    const auto area = demo.clientGeometry();
    const auto visible = demo.client().visibleFrameGeometry(demo.window());
    if (!area || !visible) {
        return std::nullopt;
    }
    return Geometry{area->x - visible->x, area->y - visible->y, visible->width - area->width,
                    visible->height - area->height};
}

bool sizeHolds(Size size, const Seen& seen, const Where& where)
{
    switch (size) {
    case Size::asked:
        return seen.client.width == where.width && seen.client.height == where.height;
    case Size::kept:
        return seen.client.width == where.before.width && seen.client.height == where.before.height;
    case Size::tile:
        return fillsTile(seen.client, seen.frame, seen.screen);
    case Size::frame:
        return seen.visible.width == where.width && seen.visible.height == where.height;
    case Size::screen:
        return seen.client.width == seen.screen.width && seen.client.height == seen.screen.height;
    case Size::askedOrFrame:
        return sizeHolds(Size::asked, seen, where) || sizeHolds(Size::frame, seen, where);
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
    case Corner::itsOwn:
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
    case Size::frame:
        return "the visible frame " + std::to_string(where.width) + "x" + std::to_string(where.height);
    case Size::screen:
        return "the client area the screen's size";
    case Size::askedOrFrame:
        return sizeWanted(Size::asked, where) + " or " + sizeWanted(Size::frame, where);
    }
    return "?";
}

testing::AssertionResult isPlaced(harness::Demo& demo, const Placement& wanted, const Where& where)
{
    // Where the platform puts the outer corner of its own frame where the
    // program asks (Windows: its row in demo_test.cpp), the window manager's
    // frame lies around the client area where the platform has it.
    const Geometry normal{where.x, where.y, where.width, where.height};
    if (testPlatform().placing == Placing::outerCorner && normal == harness::normalGeometry &&
        wanted.size == Size::asked && std::ranges::find(wanted.corners, Corner::visibleFrame) != wanted.corners.end()) {
        return hasNormalGeometry(demo);
    }
    // A window of static gravity (the platform's row) has its client area
    // where the frame's corner would be.
    std::vector<Corner> corners = wanted.corners;
    if (testPlatform().staticGravity) {
        std::ranges::replace(corners, Corner::visibleFrame, Corner::client);
    }
    auto& client = demo.client();
    auto placed = [&] {
        const auto area = demo.clientGeometry();
        const auto frame = demo.frameGeometry();
        const auto visible = client.visibleFrameGeometry(demo.window());
        if (!area || !frame || !visible || (where.frame && frameAround(demo) != where.frame)) {
            return false;
        }
        const Seen seen{*area, *frame, *visible, client.screen()};
        return sizeHolds(wanted.size, seen, where) &&
            std::ranges::any_of(corners, [&](Corner corner) { return cornerHolds(corner, seen, where); });
    };
    if (harness::waitUntil(placed)) {
        return testing::AssertionSuccess();
    }
    auto failure = testing::AssertionFailure();
    failure << "client area is " << describe(demo.clientGeometry()) << ", frame window "
            << describe(demo.frameGeometry()) << ", visible frame "
            << describe(client.visibleFrameGeometry(demo.window())) << "; expected " << sizeWanted(wanted.size, where);
    if (where.frame) {
        failure << ", in the frame it had before full screen (" << where.frame->describe() << " around it)";
    }
    for (std::size_t i = 0; i < corners.size(); ++i) {
        failure << (i == 0 ? " with " : " or ") << cornerName(corners[i]);
        if (corners[i] != Corner::tile && corners[i] != Corner::itsOwn) {
            failure << " at (" << where.x << "," << where.y << ")";
        }
    }
    return failure;
}

// The packages that script/bootstrap's sets name, every set's.
std::set<std::string> bootstrapPackages()
{
    std::ifstream script(DOCS_DIR "/../script/bootstrap");
    std::set<std::string> packages;
    bool inSets = false;
    for (std::string line; std::getline(script, line);) {
        if (line.starts_with("declare -A sets=(")) {
            inSets = true;
            continue;
        }
        if (inSets && line == ")") {
            break;
        }
        std::istringstream words(line.substr(0, line.find('#')));
        for (std::string word; inSets && words >> word;) {
            word = word.substr(word.find(']') == std::string::npos ? 0 : word.find(']') + 1);
            std::erase(word, '=');
            std::erase(word, '"');
            packages.insert(word);
        }
    }
    return packages;
}

// The three tables of a desktop agree: each of the harness's rows (what runs,
// windowmanager.cpp and compositors.cpp) has a policy here, each policy has a
// harness row, and a set of script/bootstrap installs each row's packages. A
// row added to one and not the others fails here by its name, rather than
// going untested or failing on a machine that lacks its packages.
class DesktopRows : public testing::Test {
protected:
    void SetUp() override { runOn(linuxPlatform()); }
};

TEST_F(DesktopRows, AgreeWithThePoliciesAndTheBootstrapSets)
{
    const auto installed = bootstrapPackages();
    ASSERT_TRUE(installed.contains("openbox")) << "no package found in script/bootstrap's sets";
    for (const auto& row : harness::desktopRows()) {
        EXPECT_TRUE(std::ranges::any_of(desktops, [&](const Desktop& desktop) { return desktop.name == row.name; }))
            << "the harness's desktop " << row.name << " has no policy in tests/desktop_test.cpp";
        EXPECT_FALSE(row.packages.empty()) << row.name << " names no package to install";
        for (const auto& package : row.packages) {
            EXPECT_TRUE(installed.contains(package))
                << row.name << " runs from " << package << ", which no set of script/bootstrap installs";
        }
    }
    for (const auto& desktop : desktops) {
        const auto& rows = harness::desktopRows();
        EXPECT_TRUE(std::ranges::any_of(rows, [&](const auto& row) { return row.name == desktop.name; }))
            << "the policy " << desktop.name << " has no desktop in the harness (harness::desktopRows())";
    }
}

// A desktop that cannot start says why in the test's failure: the end of
// what its program wrote, to its standard output as well as its standard
// error (wayfire writes its errors to the first), and how it ended. Each
// kind of desktop, with a program in its row that fails as one does.
struct FailedStart {
    const char* name;
    std::function<void(const std::vector<std::string>& command)> start; // a desktop of the kind, running command
};

const std::vector<FailedStart> failedStarts{
    {"WindowManager",
     [](const std::vector<std::string>& command) {
         const harness::XServer server;
         const harness::WindowManager windowManager(server, {"broken", command, {}});
     }},
    {"Compositor",
     [](const std::vector<std::string>& command) {
         harness::CompositorRow row{"broken", command};
         const harness::Compositor compositor(row);
     }},
};

class DesktopStart : public testing::TestWithParam<FailedStart> {
protected:
    void SetUp() override { runOn(linuxPlatform()); }
};

TEST_P(DesktopStart, FailureShowsWhatItWroteAndHowItEnded)
{
    const std::string line = "cannot start: no output device";
    try {
        GetParam().start({"/bin/sh", "-c", "echo 'starting'; echo '" + line + "'; exit 3"});
        FAIL() << "it started";
    } catch (const std::runtime_error& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find(line), std::string::npos) << "the line it wrote is not in:\n" << message;
        EXPECT_NE(message.find("exit status 3"), std::string::npos) << "its exit status is not in:\n" << message;
    }
}

INSTANTIATE_TEST_SUITE_P(Desktop, DesktopStart, testing::ValuesIn(failedStarts), caseName);

// A desktop with the demo of a platform under it: the Linux program under
// every desktop, the others' under those that run with the tests.
struct OnDesktop {
    const Platform* platform;
    Desktop desktop;
    std::string name() const
    {
        return (platform == &linuxPlatform() ? "" : std::string(platform->name) + "_") + desktop.name;
    }
    std::vector<std::string> labels() const
    {
        return desktop.withTheTests ? platform->labels : std::vector<std::string>{"desktops"};
    }
};

void PrintTo(const OnDesktop& row, std::ostream* out)
{
    *out << row.name();
}

// What the desktop needs of the machine, as its harness row says; nothing
// where the harness has no such row (the test starting it says so).
std::vector<harness::Need> needsOf(const Desktop& desktop)
{
    const auto& rows = harness::desktopRows();
    const auto row = std::ranges::find_if(rows, [&](const auto& each) { return each.name == desktop.name; });
    return row != rows.end() ? row->needs : std::vector<harness::Need>{};
}

// Runs the current test on the row's platform, and skips it, saying why,
// where the machine lacks what the desktop needs (a device, a program).
void runUnder(const OnDesktop& row)
{
    runOn(*row.platform, row.labels());
    if (const auto why = harness::whyMissing(needsOf(row.desktop)); !why.empty()) {
        GTEST_SKIP() << row.desktop.name << " " << why;
    }
}

std::vector<OnDesktop> onDesktops()
{
    std::vector<OnDesktop> rows;
    for (const auto& program : platforms()) {
        for (const auto& desktop : desktops) {
            if (program.startWindow && (&program == &linuxPlatform() || desktop.withTheTests)) {
                rows.push_back({&program, desktop});
            }
        }
    }
    return rows;
}

// The toolkit's frame counter, once a second, so that a picture that does
// not match says whether the program went on drawing.
const std::string frameCounter = "GLUT_FPS=1000";

std::unique_ptr<harness::Demo> startUnder(const Desktop& desktop)
{
    const auto& options = harness::desktopRow(desktop.name).options;
    return startDemo(
        {.environment = {frameCounter}, .windowManager = options.windowManager, .compositor = options.compositor});
}

class Desktops : public testing::TestWithParam<std::tuple<OnDesktop, bool>> {
protected:
    void SetUp() override { runUnder(std::get<0>(GetParam())); }
};

// F1 covers the screen with the picture stretched, and F1 again brings the
// window back, also when the user moved and resized it first; the depth-test
// setting is kept throughout.
TEST_P(Desktops, FullScreenAndBack)
{
    const auto& [row, movedFirst] = GetParam();
    const auto& desktop = row.desktop;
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
    if (!demo->desktop().typesKeys()) {
        GTEST_SKIP() << demo->desktop().whyNoKeys();
    }
    demo->press(keys::d);
    ASSERT_TRUE(showsScene(*demo, false));

    where.before = demo->clientGeometry().value_or(Geometry{});
    where.frame = frameAround(*demo);
    demo->press(keys::f1);
    ASSERT_TRUE(hasGeometry(*demo, demo->client().screen()));
    EXPECT_TRUE(showsScene(*demo, false));

    demo->press(keys::f1);
    EXPECT_TRUE(isPlaced(*demo, movedFirst ? policy.backAfterMove : policy.back, where));
    EXPECT_TRUE(showsScene(*demo, false));
}

INSTANTIATE_TEST_SUITE_P(Desktop, Desktops, testing::Combine(testing::ValuesIn(onDesktops()), testing::Bool()),
                         [](const auto& test) {
                             return std::get<0>(test.param).name() +
                                 (std::get<1>(test.param) ? "_AfterMoveAndResize" : "_FromTheNormalWindow");
                         });

// The window says what it is under every desktop (linux/window-identity.cpp):
// the class that desktop entries are matched by, and the project's icon,
// pixel for pixel, as the task bars and switchers that show a window's own
// icon read it.
class DesktopIdentity : public testing::TestWithParam<OnDesktop> {
protected:
    void SetUp() override { runUnder(GetParam()); }
};

TEST_P(DesktopIdentity, WindowNamesItselfAndCarriesItsIcon)
{
    if (*GetParam().platform->unnamedWindow != '\0') {
        GTEST_SKIP() << GetParam().platform->unnamedWindow;
    }
    const auto demo = startUnder(GetParam().desktop);
    auto& client = demo->client();
    const harness::WindowClass wanted{"depth-demo", "Depth-demo"};
    std::optional<harness::WindowClass> seen;
    harness::waitUntil([&] {
        seen = client.windowClass(demo->window());
        return seen == wanted;
    });
    EXPECT_TRUE(seen == wanted) << "WM_CLASS is "
                                << (seen ? "\"" + seen->instance + "\", \"" + seen->className + "\"" : "not set");
    const auto expected = harness::readPng(DOCS_DIR "/icon.png");
    std::optional<harness::WindowIcon> icon;
    harness::waitUntil([&] {
        icon = client.icon(demo->window());
        return icon.has_value();
    });
    if (!icon) {
        FAIL() << "the window has no _NET_WM_ICON";
    }
    EXPECT_TRUE(icon->opaque) << "the icon has pixels that are not opaque, where docs/icon.png has none";
    EXPECT_TRUE(icon->picture == expected)
        << "the icon (" << icon->picture.width << "x" << icon->picture.height << ") is not docs/icon.png ("
        << expected.width << "x" << expected.height << ") pixel for pixel";
}

INSTANTIATE_TEST_SUITE_P(Desktop, DesktopIdentity, testing::ValuesIn(onDesktops()),
                         [](const auto& test) { return test.param.name(); });

// Closed as a user closes it: through the window manager's own close request
// (as a taskbar or a title bar's button sends it), a compositor's own close
// (Alt+F4 under mutter and KWin, sway's kill command), or where there is none,
// with the message that a window manager sends. Esc is the same key under
// every desktop, and ends the demo on each platform (exit_test.cpp).
std::vector<Ending> closings()
{
    std::vector<Ending> rows;
    std::ranges::transform(onDesktops(), std::back_inserter(rows), [](const OnDesktop& row) {
        return Ending{row.name() + "_Close",
                      row.platform,
                      row.labels(),
                      [desktop = row.desktop]() -> std::unique_ptr<harness::Program> { return startUnder(desktop); },
                      [](harness::Program& demo) { demo.close(); },
                      0,
                      "",
                      needsOf(row.desktop)};
    });
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Desktop, Ends, testing::ValuesIn(closings()), caseName);

// When the window manager itself leaves full screen (its own key does that),
// the program still counts the window as full screen. The toolkit leaves full
// screen with the same toggle that enters it, so the next F1 enters full
// screen again, and the one after that leaves it to where the window manager
// last had the window: here, where the user moved it.
class WindowManager : public OnPlatform {};

TEST_P(WindowManager, LeavesFullScreenItself)
{
    const auto demo = startDemo({.windowManager = "openbox"});
    ASSERT_TRUE(showsScene(*demo, true));
    demo->client().moveResize(demo->window(), 300, 200, 400, 300);
    const Where moved{300, 200, 400, 300, {}};
    ASSERT_TRUE(isPlaced(*demo, asked(), moved));

    demo->press(keys::f1);
    ASSERT_TRUE(hasGeometry(*demo, demo->client().screen()));
    demo->client().leaveFullScreenState(demo->window());
    ASSERT_TRUE(isPlaced(*demo, asked(), moved));

    demo->press(keys::f1);
    ASSERT_TRUE(hasGeometry(*demo, demo->client().screen()));
    EXPECT_TRUE(showsScene(*demo, true));

    demo->press(keys::f1);
    EXPECT_TRUE(isPlaced(*demo, asked(), moved));
    EXPECT_TRUE(showsScene(*demo, true));
}

// The Linux program's alone: under Wine the window that openbox gives back is
// not the size that the user's resize gave it (408x327 for 400x300, seen
// with Wine 8), which is Wine's account of its frame and not yet understood.
INSTANTIATE_TEST_SUITE_P(Desktop, WindowManager, testing::Values(linuxPlatform()), platformName);

} // namespace
