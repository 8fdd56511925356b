// What the window shows, and how D switches the depth test.
#include "demo_test.h"

namespace {

TEST(Picture, FrontTrianglesHideTheBackOnesAtStart)
{
    const auto demo = startDemo();
    EXPECT_TRUE(showsScene(*demo, true));
}

TEST(Picture, DSwitchesTheDepthTestOffAndOn)
{
    struct Step {
        harness::Key key;
        bool depthTest; // after the key
    };
    const std::vector<Step> steps = {{keys::d, false}, {keys::shiftD, true}, {keys::shiftD, false}, {keys::d, true}};

    const auto demo = startDemo();
    ASSERT_TRUE(showsScene(*demo, true));
    for (const auto& step : steps) {
        SCOPED_TRACE("after " + step.key.describe());
        demo->press(step.key);
        ASSERT_TRUE(showsScene(*demo, step.depthTest));
    }
}

// The window is redrawn over and over, with nothing carried from one frame to
// the next but the depth-test setting.
TEST(Picture, SuccessiveFramesAreIdentical)
{
    const auto demo = startDemo({.environment = {"GLUT_FPS=20"}});
    for (const bool depthTest : {true, false}) {
        SCOPED_TRACE(depthTest ? "depth test on" : "depth test off");
        if (!depthTest) {
            demo->press(keys::d);
        }
        ASSERT_TRUE(showsScene(*demo, depthTest));
        const auto before = demo->client().capture(demo->window());
        if (!before) {
            FAIL() << "the window could not be read";
        }
        ASSERT_TRUE(demo->waitForFrameReports(2)) << "the toolkit reported no new frames:\n"
                                                  << demo->process().standardError();
        const auto after = demo->client().capture(demo->window());
        if (!after) {
            FAIL() << "the window could not be read";
        }
        EXPECT_TRUE(*before == *after) << "two frames apart, the window's pictures differ";
    }
}

} // namespace
