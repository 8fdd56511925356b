// A long run of key presses, F1 pairs and resizes, after which the demo must be
// as it was: alive, quiet, no bigger, and showing what the D presses predict.
#include "demo_test.h"

namespace {

constexpr int cycles = 40;
constexpr long repeatsPerHold = 200;
constexpr long leakAllowanceKiB = 1024;

// AddressSanitizer holds freed memory back and adds its own, so under it the
// resident size says nothing about what the demo keeps.
#ifdef __SANITIZE_ADDRESS__
constexpr bool residentSizeTells = false;
#else
constexpr bool residentSizeTells = true;
#endif

const std::vector<harness::Key> burst = {{XK_a},  {XK_x},   {XK_1},    {XK_space}, {XK_Return}, {XK_Tab},    {XK_F2},
                                         {XK_F5}, {XK_F12}, {XK_Left}, {XK_Up},    {XK_Home},   {XK_a, true}};

class Soak : public testing::Test {
protected:
    void SetUp() override
    {
        // A fixed threshold has the allocator hand freed frame buffers back to
        // the system, so that the resident size shows what the demo holds.
        demo_ = startDemo({.environment = {"MALLOC_MMAP_THRESHOLD_=65536"}});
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

    void resizes()
    {
        for (const auto& [width, height] :
             {std::pair{1, 1}, {harness::screenWidth, harness::screenHeight}, {500, 500}}) {
            demo_->client().resize(demo_->window(), width, height);
            ASSERT_TRUE(hasSize(*demo_, width, height));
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

TEST_F(Soak, ThousandsOfEventsLeaveTheDemoAsItWas)
{
    // Everything once, so that the buffers for every size exist before the
    // memory is measured.
    fullScreenAndBack();
    resizes();
    holdD(repeatsPerHold);
    ASSERT_TRUE(showsScene(*demo_, depthTestPredicted()));
    const auto warm = demo_->process().usage();
    if (!warm) {
        FAIL() << "the program ended during warm-up";
    }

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
    }
    if (HasFatalFailure()) {
        return;
    }

    const long presses = demo_->client().keyPressesSeen(keys::d);
    RecordProperty("d presses", std::to_string(presses));
    ASSERT_TRUE(showsScene(*demo_, depthTestPredicted())) << presses << " d presses";
    const auto soaked = demo_->process().usage();
    if (!soaked) {
        FAIL() << "the program ended during the soak";
    }
    const long warmKiB = warm->residentKiB;
    const long soakedKiB = soaked->residentKiB;
    if (residentSizeTells) {
        EXPECT_LE(soakedKiB - warmKiB, leakAllowanceKiB)
            << "resident memory grew from " << warmKiB << " KiB after warm-up to " << soakedKiB << " KiB";
    }

    // Still answering keys, and silent throughout.
    demo_->press(keys::d);
    EXPECT_TRUE(showsScene(*demo_, depthTestPredicted()));
    EXPECT_EQ(demo_->process().standardError(), "");
}

} // namespace
