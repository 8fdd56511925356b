// Debian's Chromium, headless, driven over its DevTools protocol on a pipe.
#pragma once

#include "process.h"

#include <memory>
#include <optional>
#include <string>

namespace harness {

// A key as the browser reports it to a page.
struct WebKey {
    std::string key; // KeyboardEvent.key, such as "d", "D", "F1", "Escape"
    std::string code; // KeyboardEvent.code, the key's place, such as "KeyD"
    int keyCode = 0; // the legacy code, which Emscripten's GLUT reads
    bool shift = false;
    bool control = false;
    std::string describe() const;
};

// A phone or a screen that the browser stands in for (Chromium's device
// emulation).
struct EmulatedDevice {
    int width = 0; // the screen and the viewport, in CSS pixels
    int height = 0;
    double pixelRatio = 1; // devicePixelRatio: device pixels to a CSS pixel
    bool touch = false; // a phone: a touch screen, and the viewport the page's meta tag asks for
};

struct BrowserOptions {
    bool webgl = true; // false: WebGL switched off, as a browser's settings can
    std::optional<EmulatedDevice> device; // nothing: the browser's own 1280x1024 screen
};

class Browser {
public:
    // Starts the browser at this path with a new, empty profile, software GL
    // (SwiftShader), a 1280x1024 screen and nothing that reaches the network
    // by itself; standing in for the device, if the options name one.
    explicit Browser(const std::string& chromium, const BrowserOptions& options = {});
    ~Browser(); // ends the browser and removes its profile
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;

    // Opens the address in the tab the browser started with (the one it
    // shows), with the script run first in every document; waits until the
    // page has loaded.
    void open(const std::string& url, const std::string& firstScript);

    // Runs JavaScript in the page, waits for the promise it makes if it makes
    // one, and gives the value as JavaScript's String() writes it; throws if
    // it throws.
    std::string evaluate(const std::string& expression);

    // Presses and releases the key, as a person's typing does.
    void press(const WebKey& key);

    // Touches the page at this point, in CSS pixels, and lifts the finger:
    // a tap, on the emulated device's touch screen.
    void tap(double x, double y);

    // A PNG image of this box of the page, in CSS pixels, also where the box
    // lies beyond the window.
    std::string screenshot(double x, double y, double width, double height);

    // Closes the tab, as a person does; returns whether the browser says it
    // has gone.
    bool closeTab();

    // Whether the page has opened a dialog, such as one asking to stay.
    bool dialogOpened();

    Process& process() { return *process_; }

private:
    struct Channel; // the DevTools pipe, and what came over it
    BrowserOptions options_;
    std::string profile_;
    std::unique_ptr<Process> process_;
    std::unique_ptr<Channel> channel_;
    std::string target_;
    std::string session_;
};

} // namespace harness
