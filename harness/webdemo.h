// The demo's web build, served from a folder on 127.0.0.1 and open in a
// browser, as a test drives it.
#pragma once

#include "browser.h"
#include "demo.h"

#include <string>
#include <utility>

namespace harness {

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
    // the folder's index.html in it.
    WebDemo(const BrowserEngine& engine, const std::string& folder, const BrowserOptions& options = {});
    ~WebDemo();
    WebDemo(const WebDemo&) = delete;
    WebDemo& operator=(const WebDemo&) = delete;

    Browser& browser() { return *browser_; }
    const std::string& url() const { return url_; }

    // Runs JavaScript in the page and gives its value (that of the promise
    // it makes, if it makes one) as String() writes it.
    std::string evaluate(const std::string& expression) { return browser_->evaluate(expression); }

    void press(const WebKey& key) { browser_->press(key); }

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

    // For each F1 pressed so far, "true" if the browser's own use of the key
    // was prevented and "false" if not, with a space between.
    std::string f1DefaultsPrevented();

    // The page's line that says how the demo ended; empty while it runs.
    std::string status();

private:
    std::unique_ptr<Process> server_;
    std::unique_ptr<Browser> browser_;
    std::string url_;
};

} // namespace harness
