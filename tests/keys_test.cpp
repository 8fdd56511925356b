// Keys the demo does not use change neither the picture nor the window.
#include "demo_test.h"

namespace {

const std::vector<harness::Key> unusedKeys = {
    {XK_a},    {XK_a, true}, {XK_e},      {XK_q},    {XK_s},     {XK_x},      {XK_z},         {XK_0},     {XK_1},
    {XK_9},    {XK_space},   {XK_Return}, {XK_Tab},  {XK_minus}, {XK_Delete}, {XK_BackSpace}, {XK_F2},    {XK_F3},
    {XK_F4},   {XK_F5},      {XK_F6},     {XK_F7},   {XK_F8},    {XK_F9},     {XK_F10},       {XK_F11},   {XK_F12},
    {XK_Left}, {XK_Right},   {XK_Up},     {XK_Down}, {XK_Home},  {XK_End},    {XK_Page_Up},   {XK_Insert}};

// Each key is followed by a d, whose switch of the depth test shows that the
// key before it has been handled: a key that switched the test too, quit, or
// changed the window would show in the picture or the geometry.
TEST(Keys, UnusedKeysChangeNothing)
{
    const auto demo = startDemo();
    ASSERT_TRUE(showsScene(*demo, true));
    for (std::size_t i = 0; i < unusedKeys.size(); ++i) {
        const auto& key = unusedKeys[i];
        SCOPED_TRACE("after " + key.describe() + " and d");
        demo->press(key);
        demo->press(keys::d);
        // Off after the first d, on after the second, and so on.
        const bool depthTest = i % 2 == 1;
        ASSERT_TRUE(showsScene(*demo, depthTest));
        ASSERT_TRUE(hasNormalGeometry(*demo));
    }
}

} // namespace
