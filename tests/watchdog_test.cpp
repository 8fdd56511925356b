// SPDX-License-Identifier: MIT
// A test near its time limit says what it waits for, before CTest ends it
// and says only which test it was (the watchdog in labels.cpp).
#include "demo_test.h"

#include <climits>
#include <unistd.h>

namespace {

// Run only by the test below, in a program of its own with a short time limit.
TEST(WatchdogTarget, DISABLED_WaitsForWhatNeverComes)
{
    harness::waitUntil([] { return false; }, std::chrono::seconds(60), "a signal that never comes");
}

class Watchdog : public testing::Test {
protected:
    void SetUp() override { runOn(linuxPlatform()); }
};

TEST_F(Watchdog, SaysWhatATestWaitsForBeforeItsTimeRunsOut)
{
    std::string self(PATH_MAX, '\0');
    const auto length = readlink("/proc/self/exe", self.data(), self.size());
    ASSERT_GT(length, 0);
    self.resize(static_cast<std::size_t>(length));
    harness::Process run(
        {self, "--gtest_also_run_disabled_tests", "--gtest_filter=WatchdogTarget.DISABLED_WaitsForWhatNeverComes"},
        {"DEPTH_DEMO_TEST_TIMEOUT=2"});
    const std::string wanted = "it waits for a signal that never comes (since ";
    const bool told = harness::waitUntil([&] { return run.output().find(wanted) != std::string::npos; });
    run.stop();
    EXPECT_TRUE(told) << "its output, within 20 s of a 2 s limit:\n" << run.output();
}

} // namespace
