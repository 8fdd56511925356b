// SPDX-License-Identifier: MIT
// The pictures in docs/, which the README and the package show, are what the
// program draws today.
#include "demo_test.h"
#include "pictures.h"

namespace {

class Docs : public OnPlatform {};

TEST_P(Docs, PicturesMatchWhatTheProgramDraws)
{
    // The last picture, the icon, is of a window resized from outside.
    const bool withIcon = testPlatform().outsideResizes != OutsideResizes::never;
    const auto demo = startProgram({.windowManager = testPlatform().resizingWindowManager});
    for (const auto& picture : harness::takePictures(*demo, withIcon)) {
        SCOPED_TRACE(picture.file);
        const auto committed = harness::expectedAsIs(harness::readPng(DOCS_DIR "/" + picture.file));
        const auto comparison = harness::compare(picture.image, committed);
        if (comparison.matches()) {
            continue;
        }
        std::string written;
        for (const auto& path :
             harness::writeComparison(artifactStem() + "-" + picture.file, picture.image, committed)) {
            written += "\n  " + path;
        }
        ADD_FAILURE() << "docs/" << picture.file << " is out of date (script/pictures makes it anew): "
                      << comparison.describe(picture.image, committed) << "\nimages written:" << written;
    }
}

INSTANTIATE_TEST_SUITE_P(Docs, Docs, testing::ValuesIn(platforms()), platformName);

} // namespace
