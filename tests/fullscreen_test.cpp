// SPDX-License-Identifier: MIT
// F1 in and out of full screen, as the demo does it itself: a window with no
// window manager, where the toolkit moves and resizes it; a page's canvas,
// which the browser gives the screen. Under window managers, it is the
// desktop tests (desktop_test.cpp).
#include "demo_test.h"

namespace {

class FullScreen : public OnPlatform {};

// The picture takes the whole screen, stretched, and F1 again gives back the
// normal window; where the platform does not place the window, it is back
// where it was. The depth-test setting is kept throughout.
TEST_P(FullScreen, F1FillsTheScreenAndBack)
{
    if (*testPlatform().noFullScreen != '\0') {
        GTEST_SKIP() << testPlatform().noFullScreen;
    }
    const auto demo = startProgram();
    ASSERT_TRUE(showsScene(*demo, true));
    ASSERT_TRUE(hasNormalGeometry(*demo));
    const auto placed = demo->area();
    demo->press(keys::d);
    ASSERT_TRUE(showsScene(*demo, false));

    demo->press(keys::f1);
    const auto screen = demo->screen();
    ASSERT_TRUE(hasSize(*demo, screen.width, screen.height));
    if (testPlatform().fullScreenOnTheScreen) {
        EXPECT_TRUE(showsScene(*demo, false));
    }

    demo->press(keys::f1);
    ASSERT_TRUE(hasNormalGeometry(*demo, placed));
    EXPECT_TRUE(showsScene(*demo, false));
}

INSTANTIATE_TEST_SUITE_P(FullScreen, FullScreen, testing::ValuesIn(platforms()), platformName);

} // namespace
