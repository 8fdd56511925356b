// SPDX-License-Identifier: MIT
// Keys the demo does not use change neither the picture, nor the window, nor
// the process: every key of the platform's keyboard (on X, the X server's
// keyboard map, read when the test runs), with Shift and without.
#include "demo_test.h"

#include <algorithm>
#include <iterator>
#include <set>

namespace {

// What the demo answers to.
const std::set<harness::KeySym> usedKeys{XK_Escape, XK_d, XK_D, XK_F1};

class Keys : public OnPlatform {};

// Each key is followed by a d, whose switch of the depth test shows that the
// key before it has been handled: a key that switched the test too, quit, or
// changed the window would show in the picture, the ending or the geometry.
TEST_P(Keys, UnusedKeysChangeNothing)
{
    const auto demo = startProgram();
    std::vector<harness::TypedKey> unused;
    std::ranges::copy_if(demo->keyboard(), std::back_inserter(unused),
                         [](const auto& key) { return !usedKeys.contains(key.typed); });
    for (const auto symbol : GetParam().keyboardHolds) {
        EXPECT_TRUE(std::ranges::any_of(unused, [&](const auto& key) { return key.typed == symbol; }))
            << "the keyboard types no " << harness::Key{symbol}.describe();
    }

    ASSERT_TRUE(showsScene(*demo, true));
    for (std::size_t i = 0; i < unused.size(); ++i) {
        SCOPED_TRACE("after " + unused[i].describe() + " and d, key " + std::to_string(i + 1) + " of " +
                     std::to_string(unused.size()));
        demo->press(unused[i].key);
        demo->press(keys::d);
        // Off after the first d, on after the second, and so on.
        const bool depthTest = i % 2 == 1;
        ASSERT_TRUE(showsScene(*demo, depthTest));
        ASSERT_TRUE(hasNormalGeometry(*demo));
        ASSERT_FALSE(demo->ended()) << "it ended; it said:\n" << demo->said();
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, Keys, testing::ValuesIn(platforms()), platformName);

} // namespace
