// depth-demo-screenshots DEMO DIRECTORY
//
// Runs the demo on a private X server, saves the window as DIRECTORY/depth-on.png,
// presses D and saves it again as DIRECTORY/depth-off.png, ends the demo with
// Esc and prints the two files' paths. Each picture is saved once the window
// shows what the scene's geometry says it must.
#include "demo.h"

#include <X11/keysym.h>

#include <cstdlib>
#include <iostream>
#include <stdexcept>

namespace {

std::string save(harness::Demo& demo, bool depthTest, const std::string& path)
{
    const auto check = demo.waitForScene(depthTest);
    if (!check.matches) {
        throw std::runtime_error(check.message);
    }
    harness::writePng(check.actual, path);
    return path;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::cerr << "usage: " << argv[0] << " DEMO DIRECTORY\n";
        return 2;
    }
    try {
        char* directory = realpath(argv[2], nullptr);
        if (directory == nullptr) {
            throw std::runtime_error(std::string("no directory ") + argv[2]);
        }
        const std::string prefix = std::string(directory) + "/";
        std::free(directory);

        harness::Demo demo(argv[1]);
        const std::string on = save(demo, true, prefix + "depth-on.png");
        demo.press({XK_d, true});
        const std::string off = save(demo, false, prefix + "depth-off.png");
        demo.press({XK_Escape});
        demo.process().waitForExit();
        std::cout << on << "\n" << off << "\n";
    } catch (const std::exception& error) {
        std::cerr << argv[0] << ": " << error.what() << "\n";
        return 1;
    }
    return 0;
}
