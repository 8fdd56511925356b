// SPDX-License-Identifier: MIT
// depth-demo-screenshots [--icon] DEMO DIRECTORY
//
// Runs the demo on a private X server and saves, in DIRECTORY, the window with
// the depth test on (depth-on.png) and after D with it off (depth-off.png);
// with --icon also the picture in a small square window (icon.png). Prints
// the files' full paths and ends the demo with Esc.
#include "demo.h"
#include "pictures.h"

#include <X11/keysym.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <stdexcept>

// cppcheck-suppress constParameter ; the signature of main
int main(int argc, char* argv[])
{
    const bool withIcon = argc > 1 && std::strcmp(argv[1], "--icon") == 0;
    const int first = withIcon ? 2 : 1;
    if (argc != first + 2) {
        std::cerr << "usage: " << argv[0] << " [--icon] DEMO DIRECTORY\n";
        return 2;
    }
    try {
        char* directory = realpath(argv[first + 1], nullptr);
        if (directory == nullptr) {
            throw std::runtime_error(std::string("no directory ") + argv[first + 1]);
        }
        const std::string prefix = std::string(directory) + "/";
        std::free(directory);

        harness::Demo demo(argv[first]);
        for (const auto& picture : harness::takePictures(demo, withIcon)) {
            harness::writePng(picture.image, prefix + picture.file);
            std::cout << prefix + picture.file << "\n";
        }
        demo.press({XK_Escape});
        demo.process().waitForExit();
    } catch (const std::exception& error) {
        std::cerr << argv[0] << ": " << error.what() << "\n";
        return 1;
    }
    return 0;
}
