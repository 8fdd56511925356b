// SPDX-License-Identifier: MIT
#include "program.h"

#include <utility>

namespace harness {

std::string Ending::describe() const
{
    return status ? status->describe() : "no exit status";
}

PictureCheck waitForMatch(const std::function<std::optional<Image>()>& capture,
                          const std::function<Expected(int, int)>& expectedFor, const std::function<bool()>& ended,
                          Clock::duration timeout)
{
    std::map<std::pair<int, int>, Expected> expectedBySize;
    const Expected* expected = nullptr;
    PictureCheck check;
    waitUntil(
        [&] {
            auto image = capture();
            if (!image) {
                check.message = "the picture could not be read back";
                return ended();
            }
            const auto size = std::make_pair(image->width, image->height);
            auto known = expectedBySize.find(size);
            if (known == expectedBySize.end()) {
                known = expectedBySize.emplace(size, expectedFor(size.first, size.second)).first;
                // Working out a new size's picture can take seconds (a
                // screen's, under the sanitizers, on a busy machine), and
                // the image read before it was the first one after a
                // resize: the window's old picture moved to its new place.
                // Judged as it was, that stale image would fail the wait
                // once the deadline had passed meanwhile.
                if (auto fresh = capture(); fresh && std::make_pair(fresh->width, fresh->height) == size) {
                    image = std::move(fresh);
                }
            }
            expected = &known->second;
            const Comparison comparison = compare(*image, *expected);
            check.matches = comparison.matches();
            check.message = comparison.describe(*image, *expected);
            check.actual = std::move(*image);
            return check.matches || ended();
        },
        timeout);
    if (expected != nullptr) {
        check.expected = *expected;
    }
    return check;
}

bool Program::waitForSize(int width, int height)
{
    return waitUntil(
        [&] {
            const auto geometry = area();
            return geometry && geometry->width == width && geometry->height == height;
        },
        defaultTimeout, "the picture to be " + std::to_string(width) + "x" + std::to_string(height));
}

PictureCheck Program::waitForScene(bool depthTest, Clock::duration timeout)
{
    // Worked out once for each size: it takes longer than a frame.
    return waitForPicture(
        std::string("the scene with the depth test ") + (depthTest ? "on" : "off"),
        [this, depthTest](int width, int height) {
            auto known = scenes_.find({width, height, depthTest});
            if (known == scenes_.end()) {
                known =
                    scenes_.emplace(std::make_tuple(width, height, depthTest), expectedScene(width, height, depthTest))
                        .first;
            }
            return known->second;
        },
        timeout);
}

PictureCheck Program::waitForPicture(const std::string& what, const std::function<Expected(int, int)>& expectedFor,
                                     Clock::duration timeout)
{
    const long since = mark();
    const Waiting waiting("the picture: " + what);
    PictureCheck check =
        waitForMatch([this] { return capture(); }, expectedFor, [this] { return ended().has_value(); }, timeout);
    if (const auto ending = ended()) {
        check.matches = false;
        check.message = "the program ended with " + ending->describe() + "; " + check.message;
    }
    check.message = "the demo does not show " + what + ": " + check.message;
    if (!check.matches) {
        if (const auto seen = whatWasSeen(since); !seen.empty()) {
            check.message += "\n" + seen;
        }
    }
    return check;
}

} // namespace harness
