// Keys the demo does not use change neither the picture nor the window.
#include "demo_test.h"

namespace {

const harness::Key unusedKeys[] = {
    {XK_a},      {XK_a, true}, {XK_e},      {XK_q},         {XK_s},        {XK_x},     {XK_z},      {XK_0},
    {XK_1},      {XK_9},       {XK_space},  {XK_Return},    {XK_Tab},      {XK_minus}, {XK_Delete}, {XK_BackSpace},
    {XK_F2},     {XK_F3},      {XK_F4},     {XK_F5},        {XK_F6},       {XK_F7},    {XK_F8},     {XK_F9},
    {XK_F10},    {XK_F11},     {XK_F12},    {XK_Left},      {XK_Right},    {XK_Up},    {XK_Down},   {XK_Home},
    {XK_End},    {XK_Page_Up}, {XK_Insert},
};

// Each key is followed by a d, whose switch of the depth test shows that the
// key before it has been handled: a key that switched the test too, quit, or
// changed the window would show in the picture or the geometry.
TEST(Keys, UnusedKeysChangeNothing)
{
    const auto demo = startDemo();
    ASSERT_TRUE(showsScene(*demo, true));
    bool depthTest = true;
    for (const auto& key : unusedKeys) {
        SCOPED_TRACE("after " + key.describe() + " and d");
        demo->press(key);
        demo->press(keys::d);
        depthTest = !depthTest;
        ASSERT_TRUE(showsScene(*demo, depthTest));
        ASSERT_TRUE(hasGeometry(*demo, harness::normalGeometry));
    }
}

} // namespace
