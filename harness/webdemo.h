// The demo's web build, served from a folder on 127.0.0.1 and open in a
// browser, as a test drives it: the page as its user meets it.
#pragma once

#include "browser.h"
#include "program.h"
#include "statichost.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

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

class WebDemo : public Program {
public:
    // Serves the folder over HTTP on a free port of 127.0.0.1 as a static
    // host does (StaticHost: nginx), starts the browser (with these options)
    // and opens the folder's index.html in it.
    WebDemo(const BrowserEngine& engine, const std::string& folder, const BrowserOptions& options = {});
    ~WebDemo() override;
    WebDemo(const WebDemo&) = delete;
    WebDemo& operator=(const WebDemo&) = delete;

    // Presses the key in the page, as the browser's keyboard does; the keys
    // of keyboard() and Esc, D and F1.
    void press(const Key& key) override;
    // Closes the tab, as a person does: the page ends at once, with no exit
    // status, unless it asks to stay.
    void close() override;
    // Letters, digits, the space bar, the editing, arrow and function keys.
    std::vector<TypedKey> keyboard() override;

    // What the tab shows where the canvas is, or nothing if it cannot be taken.
    std::optional<Image> capture() override;
    // The canvas's box on the page, once the page shows it at the size in
    // pixels that the program gave it.
    std::optional<Geometry> area() override;
    // The canvas has no frame: its outer rectangle is its box.
    std::optional<Placement> placement() override;
    Geometry screen() override;
    // The canvas has the size that the program gives it; nothing outside the
    // page resizes it.
    void resize(int width, int height) override;
    SizeLimits sizeLimits() override { return {}; }

    // Frames that the program has begun (its calls of glClear).
    bool waitForNewFrames(int count) override;
    // The exit status that the page's status line gives, or none once the
    // tab is closed.
    std::optional<Ending> ended() override;
    std::optional<Ending> waitForEnd(Clock::duration timeout = defaultTimeout) override;
    // The page's status line, and whether it asked to stay when closed.
    std::string said() override;

    // Loads the page again, as the browser's reload does.
    void reload() { browser_->reload(); }
    // The server goes away, as a visitor's network does: every request
    // fails from now on.
    void goOffline() { host_->stop(); }
    // Why the browser would not install the page (Browser::installabilityErrors).
    std::optional<std::string> installabilityErrors() { return browser_->installabilityErrors(); }
    // Where the page is served from: http://127.0.0.1:PORT/.
    const std::string& address() const { return host_->address(); }

    // Runs JavaScript in the page and gives its value (that of the promise
    // it makes, if it makes one) as String() writes it.
    std::string evaluate(const std::string& expression) { return browser_->evaluate(expression); }

    // Whether the canvas is in the browser's full screen.
    bool fullScreen();
    // How many frames the program has begun to draw.
    long framesDrawn();
    // Waits until the browser has shown this many frames of the page.
    void waitForAnimationFrames(int count);
    // For each F1 pressed so far, "true" if the browser's own use of the key
    // was prevented and "false" if not, with a space between.
    std::string f1DefaultsPrevented();

    // Presses the key as the browser reports it to the page, also one
    // beyond the keyboard's (Ctrl+D).
    void press(const WebKey& key) { browser_->press(key); }
    // A PNG picture of this box of the page, in CSS pixels.
    std::string screenshot(double x, double y, double width, double height)
    {
        return browser_->screenshot(x, y, width, height);
    }
    // Taps the point of the page, in CSS pixels, as a finger does.
    void tap(double x, double y) { browser_->tap(x, y); }
    // Clicks the point of the page, in CSS pixels, with the mouse.
    void click(double x, double y) { browser_->click(x, y); }
    // The canvas's box on the page, and its drawing buffer's size.
    Box canvasBox();
    std::pair<int, int> canvasSize();

    // The page's line that says how the demo ended, or why it cannot draw;
    // empty while it runs.
    std::string status();

private:
    std::unique_ptr<StaticHost> host_;
    std::unique_ptr<Browser> browser_;
    bool closed_ = false; // the tab, and the browser said it had gone
    bool askedToStay_ = false;
};

} // namespace harness
