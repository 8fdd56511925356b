// SPDX-License-Identifier: MIT
// depth-demo-page-screenshots FOLDER DIRECTORY
//
// Opens the web build's page (FOLDER, as script/build web makes it) in
// Chromium and saves, in DIRECTORY, what the screen shows once the demo draws
// and the explanation says the depth test is on: on a 1280x800 screen
// (page-wide.png) and on a phone of 390x844 CSS pixels (page-phone.png),
// both at one device pixel to a CSS pixel. Prints the files' full paths.
#include "webdemo.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>
#include <utility>

// cppcheck-suppress constParameter ; the signature of main
int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::cerr << "usage: " << argv[0] << " FOLDER DIRECTORY\n";
        return 2;
    }
    try {
        char* directory = realpath(argv[2], nullptr);
        if (directory == nullptr) {
            throw std::runtime_error(std::string("no directory ") + argv[2]);
        }
        const std::string prefix = std::string(directory) + "/";
        std::free(directory);

        const std::array<std::pair<std::string, harness::EmulatedDevice>, 2> shots{
            {{"page-wide.png", {1280, 800, 1, false}}, {"page-phone.png", {390, 844, 1, true}}}};
        // Chromium: device emulation is its DevTools protocol's.
        const auto& engines = harness::browserEngines();
        const auto chromium = std::ranges::find_if(
            engines, [](const harness::BrowserEngine& engine) { return std::string(engine.name) == "chromium"; });
        if (chromium == engines.end()) {
            throw std::logic_error("no browser engine named chromium");
        }
        for (const auto& [file, device] : shots) {
            harness::WebDemo page(*chromium, argv[1], {.webGl = true, .device = device});
            const auto check = page.waitForScene(true);
            if (!check.matches) {
                throw std::runtime_error(check.message);
            }
            if (!harness::waitUntil([&] {
                    return page.evaluate("document.getElementById('depth-state').innerText")
                        .starts_with("The depth test is on");
                })) {
                throw std::runtime_error("the explanation does not say that the depth test is on");
            }
            harness::writePng(harness::decodePng(page.screenshot(0, 0, device.width, device.height)), prefix + file);
            std::cout << prefix + file << "\n";
        }
    } catch (const std::exception& error) {
        std::cerr << argv[0] << ": " << error.what() << "\n";
        return 1;
    }
    return 0;
}
