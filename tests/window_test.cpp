// The window: its title, where it opens, and how the picture follows its size.
#include "demo_test.h"

namespace {

struct CommandLine {
    const char* name;
    std::vector<std::string> arguments;
};

class OpensAtItsOwnPlace : public testing::TestWithParam<CommandLine> {};

// The demo's own position and size win over the toolkit's -geometry option,
// and arguments the toolkit does not know are left alone.
TEST_P(OpensAtItsOwnPlace, TitledWith500x500At50x50)
{
    const auto demo = startDemo({.arguments = GetParam().arguments});
    EXPECT_EQ(demo->client().title(demo->window()), "11 - Depth");
    EXPECT_TRUE(hasNormalGeometry(*demo));
    EXPECT_TRUE(showsScene(*demo, true));
}

INSTANTIATE_TEST_SUITE_P(Window, OpensAtItsOwnPlace,
                         testing::Values(CommandLine{"NoArguments", {}},
                                         CommandLine{"GeometryOption", {"-geometry", "300x200+10+10"}},
                                         CommandLine{"GeometryPositionOnly", {"-geometry", "+0+0"}},
                                         CommandLine{"UnknownArguments", {"--size", "800x600", "-x", "left over"}}),
                         caseName);

struct Size {
    int width;
    int height;
};

class Resized : public testing::TestWithParam<Size> {};

// The picture is stretched to fill the window, whatever its shape.
TEST_P(Resized, PictureFillsTheWindow)
{
    const auto [width, height] = GetParam();
    const auto demo = startDemo({.windowManager = programPlatform().resizingWindowManager});
    ASSERT_TRUE(showsScene(*demo, true));
    ASSERT_TRUE(resizedTo(*demo, width, height));
    EXPECT_TRUE(showsScene(*demo, true));
}

INSTANTIATE_TEST_SUITE_P(Window, Resized, testing::Values(Size{800, 400}, Size{300, 600}, Size{500, 20}),
                         [](const auto& test) {
                             return std::to_string(test.param.width) + "x" + std::to_string(test.param.height);
                         });

TEST(Window, SurvivesAOnePixelWindow)
{
    const auto demo =
        startDemo({.environment = {"GLUT_FPS=20"}, .windowManager = programPlatform().resizingWindowManager});
    ASSERT_TRUE(showsScene(*demo, true));
    ASSERT_TRUE(resizedTo(*demo, 1, 1));
    // Frames drawn at that size, not just before it.
    ASSERT_TRUE(demo->waitForFrameReports(2)) << demo->process().standardError();
    ASSERT_TRUE(demo->process().running());
    ASSERT_TRUE(resizedTo(*demo, 500, 500));
    EXPECT_TRUE(showsScene(*demo, true));
}

} // namespace
