// SPDX-License-Identifier: MIT
#include "compare.h"

#include <algorithm>
#include <cstdlib>

namespace harness {

namespace {

// Limits the pixels listed in a message, not those counted.
constexpr std::size_t differencesListed = 5;

// The largest difference of the three channels, not their sum: (10,20,30) against (12,20,25) gives
// 5.
int worstChannel(const Rgb& a, const Rgb& b)
{
    return std::max({std::abs(a.red - b.red), std::abs(a.green - b.green), std::abs(a.blue - b.blue)});
}

} // namespace

// Images of different sizes are not compared pixel by pixel: differing stays 0 then, and
// sizeMatches alone makes matches() false. The judged mask needs an entry for every pixel of the
// expected picture, while the cleared mask may be empty.
Comparison compare(const Image& actual, const Expected& expected)
{
    Comparison result;
    const Image& picture = expected.picture;
    if (actual.width != picture.width || actual.height != picture.height) {
        result.sizeMatches = false;
        return result;
    }
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const auto index = picture.index(x, y);
            const bool cleared = !expected.cleared.empty() && expected.cleared[index];
            // A difference equal to the tolerance still passes: with a tolerance of 2, a channel
            // off by 3 is the first to count.
            if (!expected.judged[index] ||
                worstChannel(actual.at(x, y), picture.at(x, y)) <=
                    (cleared ? expected.clearTolerance : expected.tolerance)) {
                continue;
            }
            ++result.differing;
            // Rows are scanned from the top, so these are the topmost differing pixels, left to
            // right within a row.
            if (result.first.size() < differencesListed) {
                result.first.push_back({x, y, picture.at(x, y), actual.at(x, y)});
            }
        }
    }
    return result;
}

// Takes the same two images that compare() was given, as the result itself keeps neither their
// sizes nor the tolerances.
std::string Comparison::describe(const Image& actual, const Expected& expected) const
{
    const Image& picture = expected.picture;
    if (!sizeMatches) {
        return "image size " + std::to_string(actual.width) + "x" + std::to_string(actual.height) + ", expected " +
            std::to_string(picture.width) + "x" + std::to_string(picture.height);
    }
    // The total leaves out pixels that are not judged, since those can never differ.
    const long judged = std::count(expected.judged.begin(), expected.judged.end(), true);
    std::string text = std::to_string(differing) + " of " + std::to_string(judged) +
        " judged pixels differ by more than " + std::to_string(expected.tolerance) + "/255";
    // The second tolerance is named only where some pixel is marked as cleared; an empty mask
    // finds none.
    if (std::find(expected.cleared.begin(), expected.cleared.end(), true) != expected.cleared.end()) {
        text += " (" + std::to_string(expected.clearTolerance) + "/255 in the clear colour)";
    }
    for (const auto& difference : first) {
        text += "\n  probe colour at (" + std::to_string(difference.x) + "," + std::to_string(difference.y) +
            "): expected " + difference.expected.describe() + ", observed " + difference.actual.describe();
    }
    return text;
}

// Also works when the sizes differ: the difference image has the expected picture's size, and only
// the area that both images cover is filled in.
std::vector<std::string> writeComparison(const std::string& stem, const Image& actual, const Expected& expected)
{
    const Image& picture = expected.picture;
    Image difference(picture.width, picture.height);
    for (int y = 0; y < picture.height && y < actual.height; ++y) {
        for (int x = 0; x < picture.width && x < actual.width; ++x) {
            auto amplified = [](int a, int b) {
                // Makes small differences visible: off by 3 gives 48, and from 16 on the channel
                // stays at 255. The tolerances play no part, so a pixel that passed can still show
                // here.
                return static_cast<std::uint8_t>(std::min(255, 16 * std::abs(a - b)));
            };
            const Rgb& a = actual.at(x, y);
            const Rgb& e = picture.at(x, y);
            difference.at(x, y) = expected.judged[picture.index(x, y)]
                ? Rgb{amplified(a.red, e.red), amplified(a.green, e.green), amplified(a.blue, e.blue)}
                : Rgb{0, 0, 64};
        }
    }
    std::vector<std::string> paths{stem + "-actual.png", stem + "-expected.png", stem + "-difference.png"};
    writePng(actual, paths[0]);
    writePng(picture, paths[1]);
    writePng(difference, paths[2]);
    return paths;
}

} // namespace harness
