// SPDX-License-Identifier: MIT
// The window: where it opens, and how the picture follows its size.
#include "demo_test.h"

namespace {

using ::PrintTo;

struct CommandLine {
    const char* name;
    std::vector<std::string> arguments;
};

class OpensAtItsOwnPlace : public OnPlatformWith<CommandLine> {};

// The demo's own position and size win over the toolkit's -geometry option,
// and arguments the toolkit does not know are left alone.
TEST_P(OpensAtItsOwnPlace, At50x50With500x500)
{
    if (testPlatform().commandLineLimit == 0) {
        GTEST_SKIP() << testPlatform().name << " has no command line";
    }
    const auto demo = startProgram({.arguments = testCase().arguments});
    EXPECT_TRUE(hasNormalGeometry(*demo));
    EXPECT_TRUE(showsScene(*demo, true));
}

INSTANTIATE_TEST_SUITE_P(Window, OpensAtItsOwnPlace,
                         testing::Combine(testing::ValuesIn(platforms()),
                                          testing::Values(CommandLine{"NoArguments", {}},
                                                          CommandLine{"GeometryOption", {"-geometry", "300x200+10+10"}},
                                                          CommandLine{"GeometryPositionOnly", {"-geometry", "+0+0"}},
                                                          CommandLine{"UnknownArguments",
                                                                      {"--size", "800x600", "-x", "left over"}})),
                         platformAndCaseName);

struct Size {
    const char* name;
    int width;
    int height;
};

class Resized : public OnPlatformWith<Size> {};

// Whether anything outside the program resizes its picture on the platform.
bool resizedFromOutside()
{
    return testPlatform().outsideResizes != OutsideResizes::never;
}

// The picture is stretched to fill the window, whatever its shape.
TEST_P(Resized, PictureFillsTheWindow)
{
    if (!resizedFromOutside()) {
        GTEST_SKIP() << testPlatform().name << ": nothing outside the program resizes its picture";
    }
    const auto demo = startProgram({.windowManager = testPlatform().resizingWindowManager});
    ASSERT_TRUE(showsScene(*demo, true));
    ASSERT_TRUE(resizedTo(*demo, testCase().width, testCase().height));
    EXPECT_TRUE(showsScene(*demo, true));
}

INSTANTIATE_TEST_SUITE_P(Window, Resized,
                         testing::Combine(testing::ValuesIn(platforms()),
                                          testing::Values(Size{"800x400", 800, 400}, Size{"300x600", 300, 600},
                                                          Size{"500x20", 500, 20})),
                         platformAndCaseName);

class OnePixel : public OnPlatform {};

TEST_P(OnePixel, SurvivesAOnePixelWindow)
{
    if (!resizedFromOutside()) {
        GTEST_SKIP() << testPlatform().name << ": nothing outside the program resizes its picture";
    }
    const auto demo =
        startProgram({.environment = {"GLUT_FPS=20"}, .windowManager = testPlatform().resizingWindowManager});
    ASSERT_TRUE(showsScene(*demo, true));
    ASSERT_TRUE(resizedTo(*demo, 1, 1));
    // Frames drawn at that size, not just before it.
    ASSERT_TRUE(demo->waitForNewFrames(2)) << demo->said();
    ASSERT_FALSE(demo->ended()) << demo->said();
    ASSERT_TRUE(resizedTo(*demo, 500, 500));
    EXPECT_TRUE(showsScene(*demo, true));
}

INSTANTIATE_TEST_SUITE_P(Window, OnePixel, testing::ValuesIn(platforms()), platformName);

} // namespace
