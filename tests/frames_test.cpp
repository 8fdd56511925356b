// SPDX-License-Identifier: MIT
// The page's frames: the program displays once each animation frame, and its
// runtime asks the browser for nothing in between (no timer wakes the page).
#ifdef WEB_PAGE_DIR
#include "web_test.h"

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::json;

constexpr int framesWatched = 60;

// Over the next animation frames, in the page: the timers asked for
// (setTimeout and setInterval, as anything in the page calls them from now
// on), the frames, and the displays (each clears the canvas once).
constexpr const char* watchFrames = R"((count) => new Promise((done) => {
  const timers = {};
  for (const name of ['setTimeout', 'setInterval']) {
    const original = window[name];
    window[name] = function (...args) {
      timers[name] = (timers[name] || 0) + 1;
      return original.apply(this, args);
    };
  }
  const drawnBefore = window.depthDemoFrames;
  let frames = 0;
  function frame() {
    if (++frames < count) {
      requestAnimationFrame(frame);
      return;
    }
    done(JSON.stringify({timers, frames, displays: window.depthDemoFrames - drawnBefore}));
  }
  requestAnimationFrame(frame);
}))";

class WebFrames : public OnPage {};

TEST_P(WebFrames, OneDisplayEachAnimationFrameAndNoTimers)
{
    const auto page = openPage();
    ASSERT_TRUE(showsScene(*page, true));
    for (const bool afterD : {false, true}) {
        SCOPED_TRACE(afterD ? "after d" : "once it draws");
        if (afterD) {
            page->press(keys::d);
            ASSERT_TRUE(showsScene(*page, false));
        }
        std::string watch = "(";
        watch += watchFrames;
        watch += ")(" + std::to_string(framesWatched) + ")";
        const auto seen = Json::parse(page->evaluate(watch));
        EXPECT_EQ(seen["timers"], Json::object())
            << "the page asked for timers (calls of each) beside its " << seen["frames"] << " animation frames";
        // The watch's first and last frames may fall on either side of the
        // program's display in the same frame.
        const int frames = seen["frames"];
        const int displays = seen["displays"];
        EXPECT_GE(displays, frames - 1) << "displays in " << frames << " animation frames";
        EXPECT_LE(displays, frames + 1) << "displays in " << frames << " animation frames";
    }
}

INSTANTIATE_TEST_SUITE_P(Web, WebFrames, testing::ValuesIn(harness::browserEngines()), platformName);

} // namespace
#endif
