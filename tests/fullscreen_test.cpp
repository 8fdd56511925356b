// F1 in and out of full screen without a window manager; with one, it is
// the openbox row of the desktop tests (desktop_test.cpp).
#include "demo_test.h"

namespace {

using harness::screenHeight;
using harness::screenWidth;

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
    ASSERT_TRUE(hasNormalGeometry(*demo));
    EXPECT_TRUE(showsScene(*demo, false));
}

} // namespace
