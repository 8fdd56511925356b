// The picture the demo must show, worked out from the scene's geometry.
#pragma once

#include "image.h"

#include <vector>

namespace harness {

// The light grey the window is cleared to.
constexpr Rgb background{237, 237, 237};

struct Expected {
    Image picture;
    // Whether a pixel is judged: pixels this close to a triangle's edge are
    // not, since which side of the edge they fall on is the rasteriser's call.
    std::vector<bool> judged;
};

// The picture in a client area of width x height, with the depth test on or off.
Expected expectedScene(int width, int height, bool depthTest);

// The clear colour alone, every pixel judged: a window that draws nothing.
Expected expectedBackground(int width, int height);

// A picture held as it is, every pixel judged.
Expected expectedAsIs(Image picture);

} // namespace harness
