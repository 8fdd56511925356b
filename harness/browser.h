// SPDX-License-Identifier: MIT
// A browser from Debian's packages, driven as a test drives it: each engine
// a row of browserEngines() (harness/engines.cpp), each spoken to over its
// own protocol. docs/web.md says how each is driven.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace harness {

// A key as every engine reports it to a page: the values of the DOM's
// KeyboardEvent. Each protocol makes from them what its engine needs.
struct WebKey {
    std::string key; // KeyboardEvent.key, such as "d", "D", "F1", "Escape"
    std::string code; // KeyboardEvent.code, the key's place, such as "KeyD"
    bool shift = false; // held down around the key
    bool control = false; // Ctrl, held down around the key
    bool alt = false; // Alt, held down around the key
    std::string describe() const;
};

// How the harness speaks to an engine.
enum class BrowserProtocol : std::uint8_t {
    devToolsPipe, // Chromium's DevTools protocol, on a pipe (--remote-debugging-pipe)
    webDriverBiDi, // W3C WebDriver BiDi, on a WebSocket of 127.0.0.1
    webDriverHttp, // W3C WebDriver over HTTP, to the engine's driver on 127.0.0.1
};

// How an engine gives the picture of a box of the page.
enum class BrowserScreenshot : std::uint8_t {
    box, // the protocol takes the box and gives its picture
    viewportCropped, // the picture of the whole viewport, cut to the box here
};

// How an engine is made to stand in for a phone or a screen of another
// pixel ratio (an EmulatedDevice).
enum class DeviceEmulation : std::uint8_t {
    protocol, // its protocol sets the viewport's size and the pixel ratio
    // Its display is the device's screen, in device pixels, which GTK scales
    // by the ratio (GDK_SCALE, whole numbers only), and its window covers it.
    display,
};

// One browser engine: what starts it, how it is driven, and where it differs
// from the others, each with its reason.
struct BrowserEngine {
    const char* name; // for tests' names and messages, such as "chromium"
    const char* package; // the Debian package it comes from
    BrowserProtocol protocol;
    // What is started, with its options beyond those of its protocol and its
    // profile: the browser, or the driver that starts the browser.
    std::vector<std::string> command;
    // The browser that the driver starts (WebDriver over HTTP), with its options.
    std::vector<std::string> browser;
    // The options or preferences that switch WebGL off.
    std::vector<std::string> withoutWebGl;
    // Whether it draws on an X display, which the harness then starts for it
    // alone (Xvfb, whose GL is Mesa's llvmpipe); else it renders by itself.
    bool needsDisplay;
    // The window manager that the harness runs on that display; none if
    // empty.
    const char* windowManager;
    BrowserScreenshot screenshot;
    // Whether the script given to open() runs before the page's own; if
    // not, it runs once the page has loaded.
    bool firstScriptBeforePage;
    // Why a page cannot be seen to take the screen in it; empty where it can.
    const char* noFullScreen;
    // Why closing the tab cannot be seen to end the page in it; empty where
    // it can.
    const char* noTabClose;
    // Whether closing the tab asks the page first, so that a page that asks
    // its visitor to stay would show a dialog.
    bool asksPageOnClose;
    DeviceEmulation deviceEmulation;
    // Why a page on an emulated device cannot be seen to come back from full
    // screen to the box it had; empty where it can.
    const char* noDeviceFullScreen;
    // Why its viewport can be wider than an emulated device's, when it is;
    // empty where it is always the device's width.
    const char* wideViewport;
    // Why a tap on a touch screen cannot be given to a page in it; empty
    // where it can.
    const char* noTouch;
};

// Every engine the web tests run in.
const std::vector<BrowserEngine>& browserEngines();

// A phone or a screen that the browser stands in for, as its row's
// deviceEmulation says.
struct EmulatedDevice {
    int width = 0; // the screen and the viewport, in CSS pixels
    int height = 0;
    double pixelRatio = 1; // devicePixelRatio: device pixels to a CSS pixel
    // A phone: in Chromium's emulation a touch screen, and the viewport the
    // page's meta tag asks for; the others take a tap as it comes and lay the
    // page out at the viewport's width, which the tag asks for too.
    bool touch = false;
};

struct BrowserOptions {
    bool webGl = true; // false: started with the engine's withoutWebGl
    std::optional<EmulatedDevice> device{}; // nothing: the engine's own 1280x1024 screen
};

class Browser {
public:
    Browser() = default;
    virtual ~Browser() = default; // ends the browser and removes its profile
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;

    // Opens the address in the tab the browser started with (the one it
    // shows), with the script run first in every document (see
    // BrowserEngine::firstScriptBeforePage); waits until the page has loaded.
    virtual void open(const std::string& url, const std::string& firstScript) = 0;

    // Runs JavaScript in the page, waits for the promise it makes if it makes
    // one, and gives the value as JavaScript's String() writes it; throws if
    // it throws.
    virtual std::string evaluate(const std::string& expression) = 0;

    // Presses and releases the key, as a person's typing does.
    virtual void press(const WebKey& key) = 0;
    // Loads the page again, as the browser's reload does (the script given
    // to open() run first again); waits until it has loaded.
    virtual void reload() = 0;
    // Touches the page at this point, in CSS pixels, and lifts the finger: a
    // tap, on a touch screen; throws in an engine whose row has noTouch.
    virtual void tap(double x, double y);
    // Clicks the mouse's main button at this point, in CSS pixels.
    virtual void click(double x, double y) = 0;

    // A PNG image of this box of the page, in CSS pixels, from the top left
    // corner of the viewport.
    virtual std::string screenshot(double x, double y, double width, double height) = 0;

    // Closes the tab, as a person does; returns whether the browser says it
    // has gone.
    virtual bool closeTab() = 0;

    // Whether the page has opened a dialog, such as one asking to stay.
    virtual bool dialogOpened() = 0;

    // Why the browser would not install the page as an app (its reasons as
    // JSON, an empty array where it would), or nothing where its protocol
    // does not say.
    virtual std::optional<std::string> installabilityErrors() { return std::nullopt; }
};

// Starts the engine with a new profile that holds nothing of a page (Firefox's
// a copy of one it has started in before, bidi.cpp), a 1280x1024 screen and
// nothing that reaches the network by itself.
std::unique_ptr<Browser> startBrowser(const BrowserEngine& engine, const BrowserOptions& options = {});

} // namespace harness
