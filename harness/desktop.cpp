#include "desktop.h"

#include <X11/keysym.h>

#include <stdexcept>

namespace harness {

Desktop::Desktop(const DesktopOptions& options)
{
    if (!options.compositor.empty()) {
        compositor_ = std::make_unique<Compositor>(options.compositor, options.applications);
        return;
    }
    server_ = std::make_unique<XServer>(options.server);
    if (!options.windowManager.empty()) {
        windowManager_ = std::make_unique<WindowManager>(*server_, options.windowManager);
    }
}

Desktop::~Desktop()
{
    // The watching connection goes before the server it is connected to.
    watcher_.reset();
}

const std::string& Desktop::display() const
{
    return compositor_ ? compositor_->display() : server_->display();
}

const std::string& Desktop::authority() const
{
    static const std::string none;
    return compositor_ ? compositor_->authority() : none;
}

std::vector<std::string> Desktop::clientEnvironment() const
{
    return compositor_ ? compositor_->clientEnvironment() : std::vector<std::string>{server_->displayVariable()};
}

XServer& Desktop::server()
{
    if (!server_) {
        throw std::runtime_error("the demo runs on " + compositor_->name() +
                                 "'s Xwayland, not on an X server of its own");
    }
    return *server_;
}

bool Desktop::typesKeys() const
{
    return !compositor_ || compositor_->keyboard() != nullptr;
}

std::string Desktop::whyNoKeys() const
{
    return compositor_ ? compositor_->whyNoKeyboard() : std::string();
}

void Desktop::press(XClient& client, Window window, const Key& key)
{
    if (!compositor_) {
        client.focus(window);
        client.tap(key);
        return;
    }
    if (compositor_->keyboard() == nullptr) {
        throw std::runtime_error("cannot type " + key.describe() + ": " + whyNoKeys());
    }
    openKeyboard(window);
    std::vector<KeySym> held;
    if (key.shift) {
        held.push_back(XK_Shift_L);
    }
    typeThroughCompositor(held, key.symbol, true);
}

void Desktop::close(XClient& client, Window window)
{
    if (!compositor_) {
        if (client.supports("_NET_CLOSE_WINDOW")) {
            client.closeThroughWindowManager(window);
        } else {
            client.requestClose(window);
        }
        return;
    }
    switch (compositor_->howToClose()) {
    case Compositor::Close::closeKey:
        // The compositor keeps its own key combination to itself: the window
        // never sees it, and the window's end is what to wait for.
        openKeyboard(window);
        typeThroughCompositor({XK_Alt_L}, XK_F4, false);
        break;
    case Compositor::Close::swaymsg:
        compositor_->killWithSwaymsg(client.title(window));
        break;
    case Compositor::Close::deleteWindow:
        client.requestClose(window);
        break;
    }
}

void Desktop::openKeyboard(Window window)
{
    if (keyboardOpen_) {
        return;
    }
    watcher_ = std::make_unique<XClient>(display(), authority());
    watcher_->watchKeyPresses(window);
    // The first key after a new keyboard appears can be lost on its way (both
    // mutter and sway lose it): a key that the demo does not use goes first,
    // as often as it takes to reach the window.
    const Key harmless{XK_Shift_L};
    keyboardOpen_ = waitUntil([&] {
        const long before = watcher_->keyPressesSeen(harmless);
        typeThroughCompositor({}, harmless.symbol, false);
        return waitUntil([&] { return watcher_->keyPressesSeen(harmless) > before; }, 1s);
    });
    if (!keyboardOpen_) {
        throw std::runtime_error("no key typed through " + compositor_->keyboard()->describe() +
                                 " reaches the window\n" + describe());
    }
}

void Desktop::typeThroughCompositor(const std::vector<KeySym>& held, KeySym symbol, bool waitForIt)
{
    Keyboard& keyboard = *compositor_->keyboard();
    // Xwayland's key codes are those of the Linux input layer plus 8.
    auto code = [&](KeySym wanted) {
        const unsigned found = watcher_->keyCode(wanted);
        if (found < 8) {
            throw std::runtime_error("Xwayland's keyboard has no key for " + Key{wanted}.describe());
        }
        return found - 8;
    };
    const Key key{symbol, !held.empty()};
    const long before = waitForIt ? watcher_->keyPressesSeen(key) : 0;
    try {
        for (const KeySym modifier : held) {
            keyboard.key(code(modifier), true);
        }
        keyboard.key(code(symbol), true);
        keyboard.key(code(symbol), false);
        for (auto modifier = held.rbegin(); modifier != held.rend(); ++modifier) {
            keyboard.key(code(*modifier), false);
        }
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(std::string(error.what()) + "\n" + describe());
    }
    if (waitForIt && !waitUntil([&] { return watcher_->keyPressesSeen(key) > before; })) {
        throw std::runtime_error(key.describe() + ", typed through " + keyboard.describe() +
                                 ", did not reach the window\n" + describe());
    }
}

std::string Desktop::describe() const
{
    if (compositor_) {
        return compositor_->standardError();
    }
    if (windowManager_) {
        return windowManager_->name() + (windowManager_->process().running() ? " runs" : " has ended") +
            "; its standard error:\n" + windowManager_->process().standardError();
    }
    return {};
}

} // namespace harness
