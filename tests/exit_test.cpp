// SPDX-License-Identifier: MIT
// How the demo ends: Esc, closing it, or no X server to begin with.
#include "demo_test.h"

namespace {

using ::PrintTo;

TEST_P(Ends, WithItsExitStatus)
{
    if (*GetParam().unseen != '\0') {
        GTEST_SKIP() << GetParam().unseen;
    }
    const auto demo = GetParam().start();
    ASSERT_TRUE(showsScene(*demo, true));
    GetParam().act(*demo);
    EXPECT_TRUE(endsWith(*demo, GetParam().status));
}

// Esc ends it with 1 and its user's close with 0, or, where closing it gives
// no exit status (a page's tab), with none.
std::vector<Ending> endings()
{
    std::vector<Ending> rows;
    for (const auto& row : platforms()) {
        const auto start = [] { return startProgram(); };
        rows.push_back({std::string(row.name) + "_Escape", &row, row.labels, start,
                        [](harness::Program& demo) { demo.press(keys::escape); }, 1});
        rows.push_back({std::string(row.name) + "_Close", &row, row.labels, start,
                        [](harness::Program& demo) { demo.close(); },
                        row.exitStatusOnClose ? std::optional<int>(0) : std::nullopt, row.noClose});
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Exit, Ends, testing::ValuesIn(endings()), caseName);

struct Unreachable {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    std::string display; // as the toolkit names it
};

class NoXServer : public OnPlatformWith<Unreachable> {};

// Nothing listens on display 65000. On Windows (under Wine with no X server)
// -display names a display device, which is only a warning, and what fails is
// the window (the platform's row).
TEST_P(NoXServer, ToolkitSaysSoAndExitsWithOne)
{
    if (!testPlatform().runBare) {
        GTEST_SKIP() << testPlatform().name << " has no program to run without a display";
    }
    const auto& param = testCase();
    const std::string message = testPlatform().noDisplayFailsTheWindow
        ? std::string("Failed to create a window (") + harness::demoTitle + ")!"
        : "failed to open display '" + param.display + "'";
    EXPECT_TRUE(toolkitRefuses(param.arguments, param.environment, {"DISPLAY"}, message));
}

INSTANTIATE_TEST_SUITE_P(
    Exit, NoXServer,
    testing::Combine(testing::ValuesIn(platforms()),
                     testing::Values(Unreachable{"DisplayUnset", {}, {}, ""},
                                     Unreachable{"NoServerAtDisplay", {}, {"DISPLAY=:65000"}, ":65000"},
                                     Unreachable{"DisplayOption", {"-display", ":65000"}, {}, ":65000"})),
    platformAndCaseName);

} // namespace
