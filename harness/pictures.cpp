// SPDX-License-Identifier: MIT
#include "pictures.h"

#include <X11/keysym.h>

#include <stdexcept>

namespace harness {

namespace {

Picture take(Program& demo, bool depthTest, const std::string& file)
{
    auto check = demo.waitForScene(depthTest);
    if (!check.matches) {
        throw std::runtime_error(file + ": " + check.message);
    }
    // The picture is the very one that the check matched, moved out of its result, not a second
    // capture that could differ.
    return {file, std::move(check.actual)};
}

} // namespace

std::vector<Picture> takePictures(Program& demo, bool withIcon)
{
    const Key d{XK_d, true};
    std::vector<Picture> pictures;
    pictures.push_back(take(demo, true, "depth-on.png"));
    demo.press(d);
    pictures.push_back(take(demo, false, "depth-off.png"));
    if (withIcon) {
        // D toggles the depth test, so this second press turns it on again for the icon. The new
        // size is awaited before the scene is checked.
        demo.press(d);
        demo.resize(iconSize, iconSize);
        if (!demo.waitForSize(iconSize, iconSize)) {
            throw std::runtime_error("the window did not take the icon's size");
        }
        pictures.push_back(take(demo, true, "icon.png"));
    }
    return pictures;
}

} // namespace harness
