// How the demo ends: Esc, closing the window, or no X server to begin with.
#include "demo_test.h"

#include <functional>

namespace {

struct Ending {
    const char* name;
    std::function<void(harness::Demo&)> act;
    int status;
};

class Ends : public testing::TestWithParam<Ending> {};

TEST_P(Ends, WithItsExitStatus)
{
    const auto demo = startDemo();
    ASSERT_TRUE(showsScene(*demo, true));
    GetParam().act(*demo);
    const auto status = demo->process().waitForExit();
    if (!status) {
        FAIL() << "the program is still running";
    }
    EXPECT_TRUE(status->exited && status->code == GetParam().status)
        << "ended with " << status->describe() << ", expected exit status " << GetParam().status
        << "; its standard error:\n"
        << demo->process().standardError();
}

INSTANTIATE_TEST_SUITE_P(
    Exit, Ends,
    testing::Values(Ending{"Escape", [](harness::Demo& demo) { demo.press(keys::escape); }, 1},
                    // What a window manager sends when the user closes the window.
                    Ending{"CloseWindow", [](harness::Demo& demo) { demo.client().requestClose(demo.window()); }, 0}),
    caseName);

struct Unreachable {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    std::string display; // as the toolkit names it
};

class NoXServer : public testing::TestWithParam<Unreachable> {};

// Nothing listens on display 65000. On Windows (under Wine with no X server)
// -display names a display device, which is only a warning, and what fails is
// the window (the platform's row in demo_test.h).
TEST_P(NoXServer, ToolkitSaysSoAndExitsWithOne)
{
    const auto& param = GetParam();
    const std::string message = programPlatform().noDisplayFailsTheWindow
        ? std::string("Failed to create a window (") + harness::demoTitle + ")!"
        : "failed to open display '" + param.display + "'";
    EXPECT_TRUE(toolkitRefuses(param.arguments, param.environment, {"DISPLAY"}, message));
}

INSTANTIATE_TEST_SUITE_P(Exit, NoXServer,
                         testing::Values(Unreachable{"DisplayUnset", {}, {}, ""},
                                         Unreachable{"NoServerAtDisplay", {}, {"DISPLAY=:65000"}, ":65000"},
                                         Unreachable{"DisplayOption", {"-display", ":65000"}, {}, ":65000"}),
                         caseName);

} // namespace
