// SPDX-License-Identifier: MIT
// Keys the demo does not use change neither the picture, nor the window, nor
// the process: every key of the platform's keyboard (on X, the X server's
// keyboard map, read when the test runs), with Shift and without.
#include "demo_test.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// What the demo answers to.
const std::set<harness::KeySym> usedKeys{XK_Escape, XK_d, XK_D, XK_F1};

// The keys in groups, each key in two: the rows and the columns of a square
// that holds them in order. Two keys that each did the same switch (of the
// depth test, or into full screen) would undo each other in a group they
// share; they share one group at most, and show in their other ones.
std::vector<std::vector<harness::TypedKey>> rowsAndColumns(const std::vector<harness::TypedKey>& keys)
{
    const auto side = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(keys.size()))));
    std::vector<std::vector<harness::TypedKey>> rows((keys.size() + side - 1) / std::max<std::size_t>(side, 1));
    std::vector<std::vector<harness::TypedKey>> columns(std::min(side, keys.size()));
    for (std::size_t i = 0; i < keys.size(); ++i) {
        rows[i / side].push_back(keys[i]);
        columns[i % side].push_back(keys[i]);
    }
    rows.insert(rows.end(), columns.begin(), columns.end());
    return rows;
}

std::string describe(const std::vector<harness::TypedKey>& keys)
{
    std::string said;
    for (const auto& key : keys) {
        said += (said.empty() ? "" : ", ") + key.describe();
    }
    return said;
}

// Presses the keys and then d; whether the demo (counting its frames, with
// GLUT_FPS) then shows the scene with the depth test as given, in its normal
// window, still running. The d's switch of the depth test shows that the keys
// before it have been handled: a key that switched the test too, quit, or
// changed the window shows here.
testing::AssertionResult changeNothing(harness::Program& demo, const std::vector<harness::TypedKey>& keys,
                                       bool depthTest)
{
    for (const auto& key : keys) {
        demo.press(key.key);
    }
    demo.press(keys::d);
    // Two frames begun after the last key: the toolkit handles the events
    // that have come before it begins a frame, so the picture now is the
    // one after them all, not one drawn in between (where a key that
    // switched the test would show what the d alone should).
    if (!demo.waitForNewFrames(2)) {
        return testing::AssertionFailure() << "it drew no new frames after the keys; it said:\n" << demo.said();
    }
    if (auto scene = showsScene(demo, depthTest); !scene) {
        return scene;
    }
    if (auto geometry = hasNormalGeometry(demo); !geometry) {
        return geometry;
    }
    if (demo.ended()) {
        return testing::AssertionFailure() << "it ended; it said:\n" << demo.said();
    }
    return testing::AssertionSuccess();
}

const harness::DemoOptions counted{.environment = {"GLUT_FPS=20"}};

class Keys : public OnPlatform {};

// The keys go in groups, each followed by a d; the depth test is off after
// the first group, on after the second, and so on. Where a group fails, a
// new demo takes its keys one at a time, each followed by a d, to name the
// key at fault.
TEST_P(Keys, UnusedKeysChangeNothing)
{
    auto demo = startProgram(counted);
    std::vector<harness::TypedKey> unused;
    std::ranges::copy_if(demo->keyboard(), std::back_inserter(unused),
                         [](const auto& key) { return !usedKeys.contains(key.typed); });
    for (const auto symbol : GetParam().keyboardHolds) {
        EXPECT_TRUE(std::ranges::any_of(unused, [&](const auto& key) { return key.typed == symbol; }))
            << "the keyboard types no " << harness::Key{symbol}.describe();
    }

    // Tab last, in a group of its own: in a page it moves the focus to a
    // button, where Space or Enter would press it.
    const auto isTab = [](const auto& key) { return key.typed == XK_Tab || key.typed == XK_ISO_Left_Tab; };
    std::vector<harness::TypedKey> last;
    std::ranges::copy_if(unused, std::back_inserter(last), isTab);
    std::erase_if(unused, isTab);
    auto groups = rowsAndColumns(unused);
    if (!last.empty()) {
        groups.push_back(last);
    }

    ASSERT_TRUE(showsScene(*demo, true));
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const auto& group = groups[i];
        const auto result = changeNothing(*demo, group, i % 2 == 1);
        if (result) {
            continue;
        }
        ADD_FAILURE() << "after group " << i + 1 << " of " << groups.size() << " (" << describe(group)
                      << ") and d: " << result.message();
        demo.reset();
        const auto alone = startProgram(counted);
        ASSERT_TRUE(showsScene(*alone, true));
        for (std::size_t j = 0; j < group.size(); ++j) {
            ASSERT_TRUE(changeNothing(*alone, {group[j]}, j % 2 == 1))
                << "after " << group[j].describe() << " alone and d, in a new demo";
        }
        FAIL() << "each of the group's keys alone, each followed by a d, changed nothing";
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, Keys, testing::ValuesIn(platforms()), platformName);

} // namespace
