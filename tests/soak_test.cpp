// SPDX-License-Identifier: MIT
// A long run of key presses, F1 pairs and resizes, after which the demo must be
// as it was: alive, quiet, not growing with the frames it draws, and showing
// what the D presses predict.
#include "demo_test.h"

#include <algorithm>
#include <array>

namespace {

constexpr int cycles = 40;
constexpr long repeatsPerHold = 200;
// The memory judged is the program's anonymous resident memory, what its
// heaps hold: the mappings of files and shared segments come and go by
// megabytes under Wine, which maps and unmaps its DLLs and images, and hide a
// small leak. It is measured once the window shows the scene at its normal
// size again, after the buffers of other sizes have gone. Its floor still
// rises in the first cycles, as the allocator's and the driver's pools
// settle, and a small leak first fills the holes that freed memory left in
// the heap before the heap grows. So the floor is the lowest size over a
// window of cycles, and a leak is a floor that rises in step with the frames
// drawn from an early window (after those first cycles) to a late one, and is
// still rising from a middle window to the late one. A pool that grows once,
// early, rises in the first span only.
constexpr int settlingCycles = 5;
constexpr int window = 8;
constexpr std::array windowStarts{settlingCycles, (settlingCycles + cycles - window) / 2, cycles - window};
// One allocation a frame, however small, takes at least malloc's smallest
// chunk, four words (32 bytes on a 64-bit machine); half of that is the bound.
constexpr long leakBoundBytesPerFrame = 2 * sizeof(std::size_t);

// AddressSanitizer holds freed memory back and adds its own, so under it the
// resident size says nothing about what the demo keeps.
#ifdef __SANITIZE_ADDRESS__
constexpr bool residentSizeTells = false;
#else
constexpr bool residentSizeTells = true;
#endif

const std::vector<harness::Key> burst = {{XK_a},  {XK_x},   {XK_1},    {XK_space}, {XK_Return}, {XK_Tab},    {XK_F2},
                                         {XK_F5}, {XK_F12}, {XK_Left}, {XK_Up},    {XK_Home},   {XK_a, true}};

class Soak : public testing::TestWithParam<Platform> {
protected:
    void SetUp() override
    {
        runOn(GetParam(), withLabel(GetParam(), "soak"));
        if (IsSkipped()) {
            return;
        }
        // Its keys are held down and repeated by an X server.
        if (!testPlatform().startWindow) {
            GTEST_SKIP() << testPlatform().name << " runs the demo on no X server of its own";
        }
        // A fixed threshold has the allocator hand freed frame buffers back to
        // the system, so that the resident size shows what the demo holds.
        // The toolkit's frame counter reports every tenth of a second.
        demo_ = startDemo({.environment = {"MALLOC_MMAP_THRESHOLD_=65536", "GLUT_FPS=100"}});
        ASSERT_TRUE(showsScene(*demo_, true));
        auto& client = demo_->client();
        client.watchKeyPresses(demo_->window());
        // A quick repeat, so that holding D makes many events in little time.
        client.setKeyRepeat(20, 2);
        client.focus(demo_->window());
    }

    // Each F1 is waited for: two handled in one pass of the toolkit's loop
    // can leave it out of step with the window.
    void fullScreenAndBack()
    {
        demo_->press(keys::f1);
        ASSERT_TRUE(hasSize(*demo_, harness::screenWidth, harness::screenHeight));
        demo_->press(keys::f1);
        ASSERT_TRUE(hasNormalGeometry(*demo_));
        // A frame at the normal size comes after all that the toolkit asked
        // of the server on the way back, so a resize now is not undone.
        ASSERT_TRUE(showsScene(*demo_, depthTestPredicted()));
    }

    // With no window manager, as here, where the toolkit itself moves and
    // resizes the window for F1. A resize from outside needs a window manager
    // on Windows (the window cases resize under one), and there, under Wine
    // 10, the window manager's answer to a frame that comes or goes can
    // overtake the toolkit's own resize for F1 now and then, leaving the
    // window framed but not where F1 put it: on Windows the soak leaves the
    // outside resizes out and keeps the F1 pairs, which resize the window.
    void resizes()
    {
        if (testPlatform().outsideResizes != OutsideResizes::directly) {
            return;
        }
        for (const auto& [width, height] :
             {std::pair{1, 1}, {harness::screenWidth, harness::screenHeight}, {500, 500}}) {
            ASSERT_TRUE(resizedTo(*demo_, width, height));
        }
    }

    // Holds D down until the server has repeated it this many times.
    void holdD(long repeats)
    {
        auto& client = demo_->client();
        const long before = client.keyPressesSeen(keys::d);
        client.focus(demo_->window());
        client.hold(keys::d);
        const bool repeated = harness::waitUntil([&] { return client.keyPressesSeen(keys::d) >= before + repeats; });
        client.release(keys::d);
        ASSERT_TRUE(repeated) << "the held key was not repeated";
    }

    bool depthTestPredicted() { return demo_->client().keyPressesSeen(keys::d) % 2 == 0; }

    std::unique_ptr<harness::Demo> demo_;
};

TEST_P(Soak, ThousandsOfEventsLeaveTheDemoAsItWas)
{
    // Everything once, so that the buffers for every size exist before the
    // memory is measured; the keys first, which reach the window only once
    // it has the focus.
    holdD(repeatsPerHold);
    fullScreenAndBack();
    resizes();
    ASSERT_TRUE(showsScene(*demo_, depthTestPredicted()));
    struct Sample {
        long residentKiB;
        long frames;
    };
    std::vector<Sample> samples;
    for (int cycle = 0; cycle < cycles && !HasFatalFailure(); ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle + 1));
        holdD(repeatsPerHold);
        for (int round = 0; round < 10; ++round) {
            for (const auto& key : burst) {
                demo_->client().tap(key);
            }
        }
        fullScreenAndBack();
        resizes();
        // Measured once the window shows the scene at its normal size again,
        // when the buffers of the other sizes can have gone.
        ASSERT_TRUE(showsScene(*demo_, depthTestPredicted()));
        const auto usage = demo_->usage();
        if (!usage) {
            FAIL() << "the program ended during the soak";
        }
        samples.push_back({usage->anonymousKiB, demo_->framesReported()});
    }
    if (HasFatalFailure()) {
        return;
    }
    const long presses = demo_->client().keyPressesSeen(keys::d);
    RecordProperty("d presses", std::to_string(presses));
    ASSERT_TRUE(showsScene(*demo_, depthTestPredicted())) << presses << " d presses";
    ASSERT_GT(samples.back().frames, samples.front().frames) << "the toolkit's frame counter counted nothing";
    // The floor of the window of cycles from this one.
    const auto lowest = [&](int first) {
        return std::min_element(
                   samples.begin() + first, samples.begin() + first + window,
                   [](const Sample& one, const Sample& other) { return one.residentKiB < other.residentKiB; })
            ->residentKiB;
    };
    // Bytes a frame by which the floor rose from one window to another.
    const auto perFrame = [&](int from, int to) {
        return (lowest(windowStarts[to]) - lowest(windowStarts[from])) * 1024 /
            std::max(samples[windowStarts[to]].frames - samples[windowStarts[from]].frames, 1L);
    };
    std::string floors;
    for (const int first : windowStarts) {
        floors += "\n  cycles " + std::to_string(first + 1) + "-" + std::to_string(first + window) + ": " +
            std::to_string(lowest(first)) + " KiB at least, from frame " + std::to_string(samples[first].frames);
    }
    floors += "\n  " + std::to_string(perFrame(0, 2)) + " bytes a frame more from the first to the last, " +
        std::to_string(perFrame(1, 2)) + " from the middle one";
    RecordProperty("resident floors", floors);
    if (residentSizeTells) {
        EXPECT_FALSE(perFrame(0, 2) >= leakBoundBytesPerFrame && perFrame(1, 2) >= leakBoundBytesPerFrame)
            << "the resident size rose by " << leakBoundBytesPerFrame
            << " bytes a frame or more through the soak:" << floors;
    }

    // Still answering keys, and silent throughout.
    demo_->press(keys::d);
    EXPECT_TRUE(showsScene(*demo_, depthTestPredicted()));
    EXPECT_EQ(demo_->otherOutput(), "");
}

INSTANTIATE_TEST_SUITE_P(Soak, Soak, testing::ValuesIn(platforms()), platformName);

} // namespace
