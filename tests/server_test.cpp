// SPDX-License-Identifier: MIT
// The demo on the X servers and GL paths that people use: the same picture
// everywhere it can draw, and the toolkit's message where it cannot.
#include "demo_test.h"

#include <array>

namespace {

using ::PrintTo;

namespace servers = harness::servers;

// An X server or GL path, and how its picture differs there.
struct Server {
    const char* name;
    harness::ServerOptions server;
    std::vector<std::string> environment; // for the demo
    std::array<int, 3> bits{8, 8, 8}; // the bits of the screen's red, green and blue
};

const std::vector<Server> serverRows{
    {"Xephyr", {.kind = &servers::xephyr}, {}},
    {"Xvnc", {.kind = &servers::xvnc}, {}},
    {"XorgDummy", {.kind = &servers::xorgDummy}, {}},
    // llvmpipe with one rasteriser thread, as on a one-core machine.
    {"LlvmpipeOneThread", {}, {"LP_NUM_THREADS=1"}},
    // Mesa's reference rasteriser: it differs from llvmpipe only on the
    // triangles' edges, which are not judged.
    {"Softpipe", {}, {"GALLIUM_DRIVER=softpipe"}},
    {"SixteenBitScreen", {.depth = 16}, {}, {5, 6, 5}},
};

testing::AssertionResult showsSceneOn(harness::Demo& demo, const Server& platform, bool depthTest)
{
    const auto check = demo.waitForPicture(
        std::string("the scene with the depth test ") + (depthTest ? "on" : "off"), [&](int width, int height) {
            return harness::quantised(harness::expectedScene(width, height, depthTest), platform.bits[0],
                                      platform.bits[1], platform.bits[2]);
        });
    return pictureMatches(check, depthTest ? "-depth-on" : "-depth-off");
}

// The Linux program, on what script/bootstrap desktops installs.
class Platforms : public testing::TestWithParam<Server> {
protected:
    void SetUp() override { runOn(linuxPlatform(), {"desktops"}); }
};

TEST_P(Platforms, DrawTheSceneAtEverySize)
{
    const auto& platform = GetParam();
    const auto demo = startDemo({.environment = platform.environment, .server = platform.server});
    ASSERT_TRUE(showsSceneOn(*demo, platform, true));
    demo->press(keys::d);
    ASSERT_TRUE(showsSceneOn(*demo, platform, false));
    demo->press(keys::d);
    ASSERT_TRUE(showsSceneOn(*demo, platform, true));
    ASSERT_TRUE(resizedTo(*demo, 800, 400));
    EXPECT_TRUE(showsSceneOn(*demo, platform, true));
}

INSTANTIATE_TEST_SUITE_P(Server, Platforms, testing::ValuesIn(serverRows), caseName);

struct NoGl {
    const char* name;
    harness::ServerOptions server;
};

class ServersWithoutGl : public testing::TestWithParam<NoGl> {
protected:
    void SetUp() override { runOn(linuxPlatform(), {"desktops"}); }
};

// No GLX, no window: the toolkit says so and ends the program at once.
TEST_P(ServersWithoutGl, ToolkitRefuses)
{
    const harness::XServer server(GetParam().server);
    EXPECT_TRUE(toolkitRefuses({}, {server.displayVariable()}, {}, "OpenGL GLX extension not supported by display"));
}

INSTANTIATE_TEST_SUITE_P(Server, ServersWithoutGl,
                         testing::Values(NoGl{"EightBitScreen", {.depth = 8}},
                                         NoGl{"NoGlxExtension", {.arguments = {"-extension", "GLX"}}}),
                         caseName);

} // namespace
