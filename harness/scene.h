// SPDX-License-Identifier: MIT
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
    // How far a judged pixel may be off, per channel, in steps of 255: by
    // default three, for the rounding of the interpolated colours.
    int tolerance = 3;
    // Whether a judged pixel shows the clear colour: the large flat regions,
    // where nothing is interpolated, so that a clear colour that is off by
    // no more than the tolerance above still shows. Empty: none is.
    std::vector<bool> cleared{};
    // How far those may be off: one step, for the driver's rounding of the
    // clear colour to the screen's levels.
    int clearTolerance = 1;
};

// The picture in a client area of width x height, with the depth test on or off.
Expected expectedScene(int width, int height, bool depthTest);

// The clear colour alone, every pixel judged as the clear colour: a window
// that draws nothing.
Expected expectedBackground(int width, int height);

// A picture held as it is, every pixel judged.
Expected expectedAsIs(Image picture);

// The picture as a screen with fewer bits per channel shows it (a 16-bit
// screen has 5 for red, 6 for green and 5 for blue): each channel rounded to
// the nearest level it has, read back as 0-255. A colour that the rasteriser
// rounds to the other side of a level's boundary is one level off, so that
// is the tolerance.
Expected quantised(Expected expected, int redBits, int greenBits, int blueBits);

} // namespace harness
