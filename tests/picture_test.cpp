// SPDX-License-Identifier: MIT
// What the demo shows, and how D switches the depth test, on every platform.
#include "demo_test.h"

namespace {

class Picture : public OnPlatform {};

TEST_P(Picture, FrontTrianglesHideTheBackOnesAtStart)
{
    const auto demo = startProgram();
    EXPECT_TRUE(showsScene(*demo, true));
    EXPECT_TRUE(hasNormalGeometry(*demo));
}

TEST_P(Picture, DSwitchesTheDepthTestOffAndOn)
{
    struct Step {
        harness::Key key;
        bool depthTest; // after the key
    };
    const std::vector<Step> steps = {{keys::d, false}, {keys::shiftD, true}, {keys::shiftD, false}, {keys::d, true}};

    const auto demo = startProgram();
    ASSERT_TRUE(showsScene(*demo, true));
    for (const auto& step : steps) {
        SCOPED_TRACE("after " + step.key.describe());
        demo->press(step.key);
        ASSERT_TRUE(showsScene(*demo, step.depthTest));
    }
}

// The picture is redrawn over and over, with nothing carried from one frame
// to the next but the depth-test setting.
TEST_P(Picture, SuccessiveFramesAreIdentical)
{
    const auto demo = startProgram({.environment = {"GLUT_FPS=20"}});
    for (const bool depthTest : {true, false}) {
        SCOPED_TRACE(depthTest ? "depth test on" : "depth test off");
        if (!depthTest) {
            demo->press(keys::d);
        }
        ASSERT_TRUE(showsScene(*demo, depthTest));
        const auto before = demo->capture();
        if (!before) {
            FAIL() << "the picture could not be read";
        }
        ASSERT_TRUE(demo->waitForNewFrames(2)) << "no new frames were drawn; it said:\n" << demo->said();
        const auto after = demo->capture();
        if (!after) {
            FAIL() << "the picture could not be read";
        }
        EXPECT_TRUE(*before == *after) << "two frames apart, the pictures differ";
    }
}

INSTANTIATE_TEST_SUITE_P(Picture, Picture, testing::ValuesIn(platforms()), platformName);

} // namespace
