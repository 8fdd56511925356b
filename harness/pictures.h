// SPDX-License-Identifier: MIT
// The pictures of the demo that its README and its package show.
#pragma once

#include "program.h"

#include <string>
#include <vector>

namespace harness {

struct Picture {
    std::string file; // its file name, such as "depth-on.png"
    Image image;
};

constexpr int iconSize = 128;

// Takes, from a freshly started demo, the window with the depth test on
// (depth-on.png), after D with it off (depth-off.png) and, if asked, the
// picture in an iconSize square window (icon.png). Each is taken once the
// window shows what the scene's geometry says it must; throws if it does not.
std::vector<Picture> takePictures(Program& demo, bool withIcon);

} // namespace harness
