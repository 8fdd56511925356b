// SPDX-License-Identifier: MIT
// The X server going away under the demo, and toolkit options it cannot use.
#include "demo_test.h"

#include <csignal>
#include <functional>
#include <numeric>

namespace {

using ::PrintTo;

struct Loss {
    const char* name;
    std::function<void(harness::Demo&)> cause;
};

class XServerLost : public OnPlatformWith<Loss> {};

// The toolkit's connection breaks; the demo must end, not spin or hang.
TEST_P(XServerLost, DemoEndsWithAnErrorStatus)
{
    if (!testPlatform().startWindow) {
        GTEST_SKIP() << testPlatform().name << " runs the demo on no X server of its own";
    }
    const auto demo = startDemo();
    ASSERT_TRUE(showsScene(*demo, true));
    testCase().cause(*demo);
    const auto ending = demo->waitForEnd();
    if (!ending) {
        FAIL() << "the program is still running";
    }
    if (!ending->status) {
        FAIL() << "the program ended with no exit status";
    }
    const auto& status = ending->status;
    // Xlib's I/O error handler exits with 1 once it reads that the connection
    // is gone. Now and then Xlib writes to the closed socket before it reads
    // anything, and SIGPIPE ends the process first: the platform's other way
    // of ending a client whose server has gone. Nothing else is right.
    const bool exitedWithError = status->exited && status->code == 1;
    const bool brokenPipe = !status->exited && status->code == SIGPIPE;
    EXPECT_TRUE(exitedWithError || brokenPipe) << "ended with " << status->describe();
}

INSTANTIATE_TEST_SUITE_P(
    Fault, XServerLost,
    testing::Combine(
        testing::ValuesIn(platforms()),
        testing::Values(Loss{"ServerKilled", [](harness::Demo& demo) { demo.server().process().signal(SIGKILL); }},
                        Loss{"ServerTerminated", [](harness::Demo& demo) { demo.server().process().signal(SIGTERM); }},
                        Loss{"ConnectionKilled",
                             [](harness::Demo& demo) { demo.client().killClient(demo.window()); }})),
    platformAndCaseName);

// The test's own connection, when its server goes: the next call that goes
// through it says that the connection was lost, not that what it asked
// for was not there, and adds what the programs behind the server wrote.
// The harness's own behaviour, so it runs with the Linux program's tests.
class XConnectionLost : public testing::Test {
protected:
    void SetUp() override { runOn(linuxPlatform()); }
};

TEST_F(XConnectionLost, SaidAsSuch)
{
    harness::XServer server;
    harness::XClient client(server.display());
    client.explainLossWith([] { return "the compositor wrote: Xwayland crashed"; });
    ASSERT_TRUE(client.keyCode(XK_d) != 0);
    server.process().signal(SIGKILL);
    ASSERT_TRUE(server.process().waitForExit());
    std::string said = "nothing";
    try {
        harness::waitUntil(
            [&] {
                client.fullScreenSupported(); // a round trip to the server
                return false;
            },
            std::chrono::seconds(5));
    } catch (const std::runtime_error& error) {
        said = error.what();
    }
    EXPECT_NE(said.find("lost the X connection to " + server.display()), std::string::npos) << "said " << said;
    EXPECT_NE(said.find("\nthe compositor wrote: Xwayland crashed"), std::string::npos) << "said " << said;
}

struct BadOptions {
    const char* name;
    std::vector<std::string> arguments;
    bool runs; // with its own window; otherwise the toolkit refuses
};

class ToolkitOptions : public OnPlatformWith<BadOptions> {};

// Either the demo runs with its own fixed window, or the toolkit says what is
// wrong and exits with 1; never a signal, never a hang.
TEST_P(ToolkitOptions, RunAsUsualOrRefuseCleanly)
{
    if (testPlatform().commandLineLimit == 0) {
        GTEST_SKIP() << testPlatform().name << " has no command line";
    }
    const auto& param = testCase();
    const std::size_t length =
        std::accumulate(param.arguments.begin(), param.arguments.end(), std::size_t{0},
                        [](std::size_t sum, const std::string& argument) { return sum + argument.size() + 1; });
    // Past the platform's longest command line (Windows: 32,767 characters)
    // the system starts nothing: status 1, and no word from the toolkit.
    if (length > testPlatform().commandLineLimit) {
        const harness::XServer server;
        EXPECT_TRUE(toolkitRefuses(param.arguments, {server.displayVariable()}, {}, ""));
        return;
    }
    if (param.runs) {
        const auto demo = startDemo({.arguments = param.arguments});
        EXPECT_TRUE(hasNormalGeometry(*demo));
        EXPECT_TRUE(showsScene(*demo, true));
        return;
    }
    const harness::XServer server;
    EXPECT_TRUE(toolkitRefuses(param.arguments, {server.displayVariable()}, {}, "freeglut"));
}

std::vector<std::string> manyArguments()
{
    std::vector<std::string> arguments;
    arguments.reserve(10000);
    for (int i = 0; i < 10000; ++i) {
        arguments.push_back("argument" + std::to_string(i));
    }
    return arguments;
}

INSTANTIATE_TEST_SUITE_P(
    Fault, ToolkitOptions,
    testing::Combine(testing::ValuesIn(platforms()),
                     testing::Values(BadOptions{"DisplayWithoutName", {"-display"}, false},
                                     BadOptions{"GeometryWithoutValue", {"-geometry"}, false},
                                     BadOptions{"GeometryGarbage", {"-geometry", "garbage"}, true},
                                     BadOptions{"GeometryHuge", {"-geometry", "99999x99999+99999+99999"}, true},
                                     BadOptions{"ArgumentOf64KiB", {std::string(std::size_t{64} * 1024, 'x')}, true},
                                     BadOptions{"TenThousandArguments", manyArguments(), true})),
    platformAndCaseName);

} // namespace
