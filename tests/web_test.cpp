// The web build's page in each browser engine (harness/engines.cpp): the
// cases of the Linux build that a page can show, held against the same
// scene, and the rows where a page differs from a window by its nature.
#include "demo_test.h"
#include "webdemo.h"

#include <functional>
#include <tuple>

namespace {

using harness::BrowserEngine;
using harness::WebDemo;
using harness::WebKey;

namespace webKeys {
const WebKey d{"d", "KeyD"};
const WebKey shiftD{"D", "KeyD", true};
const WebKey escape{"Escape", "Escape"};
const WebKey f1{"F1", "F1"};
} // namespace webKeys

constexpr int normalSize = 500;

// Each test runs in every engine, the engine's name in the test's.
class WebTest : public testing::TestWithParam<BrowserEngine> {
protected:
    static std::unique_ptr<WebDemo> openPage() { return std::make_unique<WebDemo>(GetParam(), WEB_PAGE_DIR); }
};

class WebPicture : public WebTest {};
class WebKeys : public WebTest {};
class WebFullScreen : public WebTest {};
class WebExit : public WebTest {};
class WebPage : public WebTest {};

std::string engineName(const testing::TestParamInfo<BrowserEngine>& info)
{
    return info.param.name;
}

testing::AssertionResult showsScene(WebDemo& page, bool depthTest)
{
    return pictureMatches(page.waitForScene(depthTest), depthTest ? "-depth-on" : "-depth-off");
}

// The canvas at this size in pixels, and shown at it on the page.
testing::AssertionResult hasCanvasSize(WebDemo& page, int width, int height)
{
    const bool sized = harness::waitUntil([&] {
        const auto box = page.canvasBox();
        return page.canvasSize() == std::make_pair(width, height) && box.width == width && box.height == height;
    });
    if (sized) {
        return testing::AssertionSuccess();
    }
    const auto [actualWidth, actualHeight] = page.canvasSize();
    return testing::AssertionFailure() << "the canvas is " << actualWidth << "x" << actualHeight << ", shown as "
                                       << page.canvasBox().describe() << "; expected " << width << "x" << height;
}

// Whether each F1 pressed went to the program and not to the browser.
testing::AssertionResult f1WasPrevented(WebDemo& page)
{
    const std::string prevented = page.f1DefaultsPrevented();
    if (prevented.empty()) {
        return testing::AssertionFailure() << "no F1 reached the page";
    }
    if (prevented.find("false") != std::string::npos) {
        return testing::AssertionFailure() << "an F1 went on to the browser; prevented: " << prevented;
    }
    return testing::AssertionSuccess();
}

TEST_P(WebPicture, FrontTrianglesHideTheBackOnesAtStart)
{
    const auto page = openPage();
    EXPECT_TRUE(showsScene(*page, true));
    EXPECT_TRUE(hasCanvasSize(*page, normalSize, normalSize));
}

TEST_P(WebPicture, DSwitchesTheDepthTestOffAndOn)
{
    struct Step {
        WebKey key;
        bool depthTest; // after the key
    };
    const std::vector<Step> steps = {
        {webKeys::d, false}, {webKeys::shiftD, true}, {webKeys::shiftD, false}, {webKeys::d, true}};

    const auto page = openPage();
    ASSERT_TRUE(showsScene(*page, true));
    for (const auto& step : steps) {
        SCOPED_TRACE("after " + step.key.describe());
        page->press(step.key);
        ASSERT_TRUE(showsScene(*page, step.depthTest));
    }
}

TEST_P(WebPicture, SuccessiveFramesAreIdentical)
{
    const auto page = openPage();
    for (const bool depthTest : {true, false}) {
        SCOPED_TRACE(depthTest ? "depth test on" : "depth test off");
        if (!depthTest) {
            page->press(webKeys::d);
        }
        ASSERT_TRUE(showsScene(*page, depthTest));
        const auto before = page->captureCanvas();
        if (!before) {
            FAIL() << "the canvas could not be read";
        }
        ASSERT_TRUE(page->waitForFrames(2)) << "the program drew no new frames";
        const auto after = page->captureCanvas();
        if (!after) {
            FAIL() << "the canvas could not be read";
        }
        EXPECT_TRUE(*before == *after) << "two frames apart, the canvas's pictures differ";
    }
}

// As for the Linux build: each key is followed by a d, whose switch of the
// depth test shows that the key before it has been handled.
TEST_P(WebKeys, UnusedKeysChangeNothing)
{
    const std::vector<WebKey> unusedKeys = {{"a", "KeyA"},
                                            {"A", "KeyA", true},
                                            {"e", "KeyE"},
                                            {"q", "KeyQ"},
                                            {"s", "KeyS"},
                                            {"x", "KeyX"},
                                            {"z", "KeyZ"},
                                            {"0", "Digit0"},
                                            {"1", "Digit1"},
                                            {"9", "Digit9"},
                                            {" ", "Space"},
                                            {"Enter", "Enter"},
                                            {"Tab", "Tab"},
                                            {"-", "Minus"},
                                            {"Delete", "Delete"},
                                            {"Backspace", "Backspace"},
                                            {"F2", "F2"},
                                            {"F3", "F3"},
                                            {"F4", "F4"},
                                            {"F5", "F5"},
                                            {"F6", "F6"},
                                            {"F7", "F7"},
                                            {"F8", "F8"},
                                            {"F9", "F9"},
                                            {"F10", "F10"},
                                            {"F11", "F11"},
                                            {"F12", "F12"},
                                            {"ArrowLeft", "ArrowLeft"},
                                            {"ArrowRight", "ArrowRight"},
                                            {"ArrowUp", "ArrowUp"},
                                            {"ArrowDown", "ArrowDown"},
                                            {"Home", "Home"},
                                            {"End", "End"},
                                            {"PageUp", "PageUp"},
                                            {"Insert", "Insert"}};

    const auto page = openPage();
    ASSERT_TRUE(showsScene(*page, true));
    for (std::size_t i = 0; i < unusedKeys.size(); ++i) {
        const auto& key = unusedKeys[i];
        SCOPED_TRACE("after " + key.describe() + " and d");
        page->press(key);
        page->press(webKeys::d);
        // Off after the first d, on after the second, and so on.
        ASSERT_TRUE(showsScene(*page, i % 2 == 1));
        ASSERT_FALSE(page->fullScreen());
        ASSERT_TRUE(hasCanvasSize(*page, normalSize, normalSize));
        ASSERT_TRUE(page->status().empty()) << page->status();
    }
}

// The canvas takes the whole screen, the picture stretched to it, and F1
// again gives back the 500x500 canvas; the browser never sees the key.
TEST_P(WebFullScreen, F1FillsTheScreenAndBack)
{
    if (*GetParam().noFullScreen != '\0') {
        GTEST_SKIP() << GetParam().noFullScreen;
    }
    const auto page = openPage();
    ASSERT_TRUE(showsScene(*page, true));
    page->press(webKeys::d);
    ASSERT_TRUE(showsScene(*page, false));

    page->press(webKeys::f1);
    ASSERT_TRUE(harness::waitUntil([&] { return page->fullScreen(); })) << "the canvas is not in full screen";
    const auto [screenWidth, screenHeight] = page->screenSize();
    ASSERT_TRUE(hasCanvasSize(*page, screenWidth, screenHeight));
    EXPECT_TRUE(showsScene(*page, false));

    page->press(webKeys::f1);
    ASSERT_TRUE(harness::waitUntil([&] { return !page->fullScreen(); })) << "the canvas stays in full screen";
    ASSERT_TRUE(hasCanvasSize(*page, normalSize, normalSize));
    EXPECT_TRUE(showsScene(*page, false));
    EXPECT_TRUE(f1WasPrevented(*page));
}

// Esc ends the program with exit status 1; the page says so and draws no
// more, and keys reach nothing (F1 still not the browser).
TEST_P(WebExit, EscapeEndsThePageWithStatusOne)
{
    const auto page = openPage();
    ASSERT_TRUE(showsScene(*page, true));
    page->press(webKeys::escape);
    ASSERT_TRUE(harness::waitUntil([&] { return !page->status().empty(); })) << "the page does not say it ended";
    EXPECT_NE(page->status().find("exit status 1"), std::string::npos) << page->status();

    const long frames = page->framesDrawn();
    // A frame the program still asked for would come within a few of the
    // browser's own; thirty leave it ample time.
    page->waitForAnimationFrames(30);
    EXPECT_EQ(page->framesDrawn(), frames) << "frames were drawn after the end";

    page->press(webKeys::d);
    page->press(webKeys::f1);
    page->waitForAnimationFrames(30);
    EXPECT_EQ(page->framesDrawn(), frames) << "a key after the end drew a frame";
    EXPECT_FALSE(page->fullScreen()) << "F1 after the end still took the screen";
    // The page's own listeners stop the keys after the end: only a watcher
    // that came before them sees them.
    if (GetParam().firstScriptBeforePage) {
        EXPECT_TRUE(f1WasPrevented(*page));
    }
}

// The title, the icon, and nothing fetched from another site.
TEST_P(WebPage, TitleIconAndNothingFromAnotherSite)
{
    const auto page = openPage();
    ASSERT_TRUE(showsScene(*page, true));
    EXPECT_EQ(page->evaluate("document.title"), harness::demoTitle);
    EXPECT_EQ(page->evaluate("fetch(document.querySelector('link[rel=icon]').href)"
                             ".then((r) => r.ok && r.headers.get('Content-Type'))"),
              "image/png");
    EXPECT_EQ(page->evaluate(
                  "[...performance.getEntriesByType('resource').map((entry) => entry.name),"
                  " ...[...document.querySelectorAll('[src], [href]')].map((element) => element.src || element.href)]"
                  ".filter((address) => new URL(address, location.href).origin !== location.origin).join(' ')"),
              "")
        << "loaded from another site";
}

// Where a page differs from a window by its nature.
struct Difference {
    const char* name;
    bool takesTheScreen; // whether it needs the page's full screen
    bool closesTheTab; // whether it closes the tab
    std::function<void(WebDemo&, const BrowserEngine&)> check;
};

void PrintTo(const Difference& difference, std::ostream* out)
{
    *out << difference.name;
}

class WebDiffers : public testing::TestWithParam<std::tuple<BrowserEngine, Difference>> {};

TEST_P(WebDiffers, FromAWindow)
{
    const auto& [engine, difference] = GetParam();
    if (difference.takesTheScreen && *engine.noFullScreen != '\0') {
        GTEST_SKIP() << engine.noFullScreen;
    }
    if (difference.closesTheTab && *engine.noTabClose != '\0') {
        GTEST_SKIP() << engine.noTabClose;
    }
    const auto page = std::make_unique<WebDemo>(engine, WEB_PAGE_DIR);
    ASSERT_TRUE(showsScene(*page, true));
    difference.check(*page, engine);
}

INSTANTIATE_TEST_SUITE_P(
    Web, WebDiffers,
    testing::Combine(testing::ValuesIn(harness::browserEngines()),
                     testing::Values(
                         // The page places the canvas; the program's glutPositionWindow(50,
                         // 50) after full screen does nothing, and it is back where it was.
                         Difference{"NoWindowPosition", true, false,
                                    [](WebDemo& page, const BrowserEngine&) {
                                        const auto placed = page.canvasBox();
                                        page.press(webKeys::f1);
                                        ASSERT_TRUE(harness::waitUntil([&] { return page.fullScreen(); }));
                                        const auto [screenWidth, screenHeight] = page.screenSize();
                                        ASSERT_TRUE(hasCanvasSize(page, screenWidth, screenHeight));
                                        page.press(webKeys::f1);
                                        ASSERT_TRUE(harness::waitUntil([&] { return !page.fullScreen(); }));
                                        ASSERT_TRUE(hasCanvasSize(page, normalSize, normalSize));
                                        EXPECT_EQ(page.canvasBox(), placed) << page.canvasBox().describe();
                                    }},
                         // Closing a window gives exit status 0; closing a tab ends the page
                         // at once, with no status and nothing that asks to stay.
                         Difference{"NoExitStatusOnClose", false, true,
                                    [](WebDemo& page, const BrowserEngine& engine) {
                                        EXPECT_TRUE(page.status().empty());
                                        EXPECT_TRUE(page.browser().closeTab()) << "the tab is still open";
                                        if (engine.asksPageOnClose) {
                                            EXPECT_FALSE(page.browser().dialogOpened());
                                        }
                                    }})),
    [](const auto& test) { return std::string(std::get<0>(test.param).name) + "_" + std::get<1>(test.param).name; });

INSTANTIATE_TEST_SUITE_P(Web, WebPicture, testing::ValuesIn(harness::browserEngines()), engineName);
INSTANTIATE_TEST_SUITE_P(Web, WebKeys, testing::ValuesIn(harness::browserEngines()), engineName);
INSTANTIATE_TEST_SUITE_P(Web, WebFullScreen, testing::ValuesIn(harness::browserEngines()), engineName);
INSTANTIATE_TEST_SUITE_P(Web, WebExit, testing::ValuesIn(harness::browserEngines()), engineName);
INSTANTIATE_TEST_SUITE_P(Web, WebPage, testing::ValuesIn(harness::browserEngines()), engineName);

} // namespace

namespace harness {
void PrintTo(const BrowserEngine& engine, std::ostream* out)
{
    *out << engine.name;
}
} // namespace harness
