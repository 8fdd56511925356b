// F1 in and out of full screen, with a window manager and without one.
#include "demo_test.h"

namespace {

using harness::screenHeight;
using harness::screenWidth;

class FullScreenWithWindowManager : public testing::TestWithParam<bool> {};

// Openbox supports the standard full-screen state, as desktop window managers
// do. Leaving full screen gives back the normal size and place, not the ones
// the window had before; the depth-test setting is kept throughout.
TEST_P(FullScreenWithWindowManager, CoversTheScreenAndComesBack)
{
    const bool movedFirst = GetParam();
    const auto demo = startDemo({.windowManager = "openbox"});
    ASSERT_TRUE(showsScene(*demo, true));
    if (movedFirst) {
        demo->client().moveResize(demo->window(), 300, 200, 400, 300);
        ASSERT_TRUE(hasSize(*demo, 400, 300));
    }
    demo->press(keys::d);
    ASSERT_TRUE(showsScene(*demo, false));

    demo->press(keys::f1);
    ASSERT_TRUE(hasGeometry(*demo, {0, 0, screenWidth, screenHeight}));
    EXPECT_TRUE(showsScene(*demo, false));

    demo->press(keys::f1);
    ASSERT_TRUE(hasSize(*demo, 500, 500));
    EXPECT_TRUE(hasFrameAt(*demo, 50, 50));
    EXPECT_TRUE(showsScene(*demo, false));
}

INSTANTIATE_TEST_SUITE_P(FullScreen, FullScreenWithWindowManager, testing::Bool(),
                         [](const auto& test) { return test.param ? "AfterMoveAndResize" : "FromTheNormalWindow"; });

// With no window manager the toolkit moves and resizes the window itself.
TEST(FullScreen, WithoutWindowManager)
{
    const auto demo = startDemo();
    ASSERT_TRUE(showsScene(*demo, true));
    demo->press(keys::d);
    ASSERT_TRUE(showsScene(*demo, false));

    demo->press(keys::f1);
    ASSERT_TRUE(hasSize(*demo, screenWidth, screenHeight));

    demo->press(keys::f1);
    ASSERT_TRUE(hasGeometry(*demo, harness::normalGeometry));
    EXPECT_TRUE(showsScene(*demo, false));
}

} // namespace
