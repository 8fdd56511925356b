// The demo's web build, served from a folder on 127.0.0.1 and open in a
// headless Chromium, as a test drives it.
#pragma once

#include "browser.h"
#include "demo.h"

#include <string>

namespace harness {

// A key as the browser reports it to a page.
struct WebKey {
    std::string key; // KeyboardEvent.key, such as "d", "D", "F1", "Escape"
    std::string code; // KeyboardEvent.code, the key's place, such as "KeyD"
    int keyCode = 0; // the legacy code, which Emscripten's GLUT reads
    bool shift = false;
    std::string describe() const;
};

// A box on the page, in CSS pixels.
struct Box {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const Box& other) const = default;
    std::string describe() const;
};

class WebDemo {
public:
    // Serves the folder over HTTP on a free port of 127.0.0.1 (with python3
    // -m http.server, as the README has it), starts the browser and opens
    // the folder's index.html in a new tab.
    WebDemo(const std::string& chromium, const std::string& folder);
    ~WebDemo();
    WebDemo(const WebDemo&) = delete;
    WebDemo& operator=(const WebDemo&) = delete;

    Browser& browser() { return *browser_; }
    const std::string& url() const { return url_; }

    // Runs JavaScript in the page and gives its value (that of the promise it
    // makes, if awaited); throws if it throws.
    nlohmann::json evaluate(const std::string& expression, bool awaitPromise = false);

    // Presses and releases the key, as a person's typing does.
    void press(const WebKey& key);

    // Where the page shows the canvas, its size in pixels (which the program
    // sets), and the screen's size.
    Box canvasBox();
    std::pair<int, int> canvasSize();
    std::pair<int, int> screenSize();
    bool fullScreen();

    // What the tab shows where the canvas is, or nothing if it cannot be taken.
    std::optional<Image> captureCanvas();

    // Waits until the canvas shows the scene with the depth test on or off,
    // at the canvas's current size.
    PictureCheck waitForScene(bool depthTest, Clock::duration timeout = defaultTimeout);

    // How many frames the program has begun to draw (its calls of glClear).
    long framesDrawn();
    // Waits until the program has begun this many more frames.
    bool waitForFrames(long count);
    // Waits until the browser has shown this many frames of the page.
    void waitForAnimationFrames(int count);

    // The keys pressed so far, each as [key, whether the browser's own use
    // of it was prevented].
    nlohmann::json keysPressed();

    // The page's line that says how the demo ended; empty while it runs.
    std::string status();

    // Closes the tab, as a person does; returns whether the browser says it
    // has gone.
    bool closeTab();

private:
    std::unique_ptr<Process> server_;
    std::unique_ptr<Browser> browser_;
    std::string url_;
    std::string target_;
    std::string session_;
};

} // namespace harness
