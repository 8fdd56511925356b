// The page alone, in each browser: where a page differs from a window by its
// nature, beyond what its platform's row says. The behaviours that it shares
// with the programs are the tests over every platform.
#ifdef WEB_PAGE_DIR
#include "web_test.h"

#include <algorithm>
#include <stdexcept>

const Platform& pagePlatform(const harness::BrowserEngine& browser)
{
    const auto& rows = platforms();
    const auto found =
        std::ranges::find_if(rows, [&](const Platform& row) { return std::string(row.name) == browser.name; });
    if (found == rows.end()) {
        throw std::logic_error(std::string("no platform's row for ") + browser.name);
    }
    return *found;
}

std::unique_ptr<harness::WebDemo> OnPage::openPage()
{
    return std::make_unique<harness::WebDemo>(GetParam(), WEB_PAGE_DIR);
}

nlohmann::json evaluateJson(harness::WebDemo& page, const std::string& expression)
{
    return nlohmann::json::parse(page.evaluate("(async () => JSON.stringify(await (" + expression + ")))()"));
}

void PrintTo(const harness::BrowserEngine& browser, std::ostream* out)
{
    *out << browser.name;
}

namespace {

// Whether each F1 pressed went to the program and not to the browser.
testing::AssertionResult f1WasPrevented(harness::WebDemo& page)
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

class Page : public OnPage {};

// The canvas is in the browser's own full screen, and the browser never sees
// the key.
TEST_P(Page, F1IsTheProgramsAlone)
{
    if (*GetParam().noFullScreen != '\0') {
        GTEST_SKIP() << GetParam().noFullScreen;
    }
    const auto page = openPage();
    ASSERT_TRUE(showsScene(*page, true));
    page->press(keys::f1);
    ASSERT_TRUE(harness::waitUntil([&] { return page->fullScreen(); })) << "the canvas is not in full screen";
    const auto screen = page->screen();
    ASSERT_TRUE(hasSize(*page, screen.width, screen.height));
    ASSERT_TRUE(showsScene(*page, true));
    page->press(keys::f1);
    ASSERT_TRUE(harness::waitUntil([&] { return !page->fullScreen(); })) << "the canvas stays in full screen";
    EXPECT_TRUE(f1WasPrevented(*page));
}

// After Esc the page draws no more, and keys reach nothing (F1 still not the
// browser).
TEST_P(Page, NothingAfterTheEnd)
{
    const auto page = openPage();
    ASSERT_TRUE(showsScene(*page, true));
    page->press(keys::escape);
    ASSERT_TRUE(endsWith(*page, 1));

    const long frames = page->framesDrawn();
    // A frame the program still asked for would come within a few of the
    // browser's own; thirty leave it ample time.
    page->waitForAnimationFrames(30);
    EXPECT_EQ(page->framesDrawn(), frames) << "frames were drawn after the end";

    page->press(keys::d);
    page->press(keys::f1);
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
TEST_P(Page, TitleIconAndNothingFromAnotherSite)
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

INSTANTIATE_TEST_SUITE_P(Web, Page, testing::ValuesIn(harness::browserEngines()), platformName);

} // namespace
#endif
