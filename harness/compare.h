// SPDX-License-Identifier: MIT
// Holding what a window showed against the picture it should show.
#pragma once

#include "scene.h"

#include <string>
#include <vector>

namespace harness {

struct Comparison {
    struct Difference {
        int x;
        int y;
        Rgb expected;
        Rgb actual;
    };

    bool sizeMatches = true;
    long differing = 0; // judged pixels off by more than the tolerance
    std::vector<Difference> first;

    bool matches() const { return sizeMatches && differing == 0; }
    std::string describe(const Image& actual, const Expected& expected) const;
};

Comparison compare(const Image& actual, const Expected& expected);

// Writes stem-actual.png, stem-expected.png and stem-difference.png (the
// difference amplified, pixels not judged in dark blue); returns the paths.
std::vector<std::string> writeComparison(const std::string& stem, const Image& actual, const Expected& expected);

} // namespace harness
