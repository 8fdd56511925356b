// Keys the demo does not use change neither the picture, nor the window, nor
// the process: every key of the X server's keyboard map, with Shift and
// without, read from the server when the test runs.
#include "demo_test.h"

#include <algorithm>
#include <iterator>
#include <set>

namespace {

// What the demo answers to.
const std::set<harness::KeySym> usedKeys{XK_Escape, XK_d, XK_D, XK_F1};

// Of each kind of key, one that the map must hold, so that a map read wrong
// (or empty) cannot pass: letters and digits with and without Shift, the
// function, arrow, editing and keypad keys.
const std::vector<harness::KeySym> mustBeMapped{
    XK_x,    XK_X,    XK_5,    XK_percent, XK_space,  XK_Return, XK_Tab,    XK_BackSpace, XK_F2,    XK_F12,
    XK_Left, XK_Down, XK_Home, XK_Prior,   XK_Insert, XK_Delete, XK_KP_Add, XK_KP_Enter,  XK_KP_Up, XK_KP_7};

// Each key is followed by a d, whose switch of the depth test shows that the
// key before it has been handled: a key that switched the test too, quit, or
// changed the window would show in the picture, the process or the geometry.
TEST(Keys, UnusedKeysChangeNothing)
{
    const auto demo = startDemo();
    std::vector<harness::TypedKey> unused;
    std::ranges::copy_if(demo->client().keyboardMap(), std::back_inserter(unused),
                         [](const auto& key) { return !usedKeys.contains(key.typed); });
    for (const auto symbol : mustBeMapped) {
        EXPECT_TRUE(std::ranges::any_of(unused, [&](const auto& key) { return key.typed == symbol; }))
            << "the keyboard map types no " << harness::Key{symbol}.describe();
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
        ASSERT_TRUE(demo->client().viewable(demo->window()));
    }
}

} // namespace
