#include "xclient.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xauth.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace harness {

namespace {

// Windows come and go under a test (the demo exits, the window manager
// reparents); a failed request is reported by its result, not by Xlib
// ending the test process.
int ignoreError(Display* /*display*/, XErrorEvent* /*error*/)
{
    return 0;
}

// A lost connection (the server died under the test) leaves this client's
// calls failing, instead of Xlib ending the test process.
int quietIOError(Display* /*display*/)
{
    return 0;
}

void keepGoing(Display* /*display*/, void* /*data*/)
{
}

struct XFreeDeleter {
    void operator()(void* data) const { XFree(data); }
};

} // namespace

std::string Geometry::describe() const
{
    return std::to_string(width) + "x" + std::to_string(height) + " at (" + std::to_string(x) + "," +
        std::to_string(y) + ")";
}

std::string Key::describe() const
{
    const char* name = XKeysymToString(symbol);
    return std::string(numLock ? "NumLock+" : "") + (shift ? "Shift+" : "") + (name != nullptr ? name : "?");
}

std::string TypedKey::describe() const
{
    const char* name = XKeysymToString(typed);
    return key.describe() + " (" + (name != nullptr ? name : "?") + ")";
}

namespace {

// Connects with the first cookie of the authority file, if one is given.
Display* connect(const std::string& display, const std::string& authority)
{
    if (authority.empty()) {
        return XOpenDisplay(display.c_str());
    }
    FILE* file = fopen(authority.c_str(), "rb");
    if (file == nullptr) {
        throw std::runtime_error("cannot read the X authority file " + authority);
    }
    Xauth* entry = XauReadAuth(file);
    fclose(file);
    if (entry == nullptr) {
        throw std::runtime_error("no cookie in the X authority file " + authority);
    }
    XSetAuthorization(entry->name, entry->name_length, entry->data, entry->data_length);
    Display* connection = XOpenDisplay(display.c_str());
    XSetAuthorization(nullptr, 0, nullptr, 0);
    XauDisposeAuth(entry);
    return connection;
}

} // namespace

XClient::XClient(const std::string& display, const std::string& authority)
    : display_(connect(display, authority))
{
    if (display_ == nullptr) {
        throw std::runtime_error("cannot connect to X display " + display);
    }
    XSetErrorHandler(ignoreError);
    XSetIOErrorHandler(quietIOError);
    XSetIOErrorExitHandler(display_, keepGoing, nullptr);
    root_ = DefaultRootWindow(display_);
}

XClient::~XClient()
{
    XCloseDisplay(display_);
}

std::string XClient::title(Window window)
{
    char* name = nullptr;
    if (XFetchName(display_, window, &name) == 0 || name == nullptr) {
        return {};
    }
    std::string result = name;
    XFree(name);
    return result;
}

namespace {

template <typename Visit> void forEachWindow(Display* display, Window window, Visit&& visit)
{
    visit(window);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) {
        return;
    }
    const std::unique_ptr<Window, XFreeDeleter> owned(children);
    for (unsigned i = 0; i < count; ++i) {
        forEachWindow(display, children[i], visit);
    }
}

} // namespace

std::optional<Window> XClient::findWindow(const std::string& wanted)
{
    // The innermost of those that have it: a window manager's frame can carry
    // the title too (mutter 48 draws its frames in windows of a client of its
    // own). A window's children are visited after it.
    std::optional<Window> found;
    forEachWindow(display_, root_, [&](Window window) {
        if (title(window) == wanted && (!found || isInside(window, *found))) {
            found = window;
        }
    });
    return found;
}

bool XClient::isInside(Window window, Window outer)
{
    for (auto parent = parentOf(window); parent && *parent != 0; parent = parentOf(*parent)) {
        if (*parent == outer) {
            return true;
        }
        if (*parent == root_) {
            break;
        }
    }
    return false;
}

std::vector<std::string> XClient::titles()
{
    std::vector<std::string> result;
    forEachWindow(display_, root_, [&](Window window) {
        std::string name = title(window);
        if (!name.empty()) {
            result.push_back(std::move(name));
        }
    });
    return result;
}

bool XClient::viewable(Window window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(display_, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

std::optional<Geometry> XClient::clientGeometry(Window window)
{
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display_, window, &attributes) == 0) {
        return std::nullopt;
    }
    Geometry geometry{0, 0, attributes.width, attributes.height};
    Window child = 0;
    if (XTranslateCoordinates(display_, window, root_, 0, 0, &geometry.x, &geometry.y, &child) == 0) {
        return std::nullopt;
    }
    return geometry;
}

std::optional<Window> XClient::parentOf(Window window)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display_, window, &root, &parent, &children, &count) == 0) {
        return std::nullopt;
    }
    XFree(children);
    return parent;
}

std::optional<Geometry> XClient::frameGeometry(Window window)
{
    for (auto parent = parentOf(window); parent; parent = parentOf(window)) {
        if (*parent == root_) {
            return clientGeometry(window);
        }
        window = *parent;
    }
    return std::nullopt;
}

bool XClient::managesNewWindows(Clock::duration timeout)
{
    return takesProbe(timeout, true);
}

bool XClient::takesNewWindows(Clock::duration timeout)
{
    return takesProbe(timeout, false);
}

bool XClient::takesProbe(Clock::duration timeout, bool framed)
{
    const Atom wmState = XInternAtom(display_, "WM_STATE", False);
    auto taken = [&](Window probe) {
        if (framed) {
            return parentOf(probe) != root_;
        }
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long remaining = 0;
        unsigned char* data = nullptr;
        const bool read = XGetWindowProperty(display_, probe, wmState, 0, 2, False, wmState, &type, &format, &count,
                                             &remaining, &data) == Success;
        XFree(data);
        return read && type == wmState;
    };
    // A window mapped while the window manager is still starting can be lost
    // for good (openbox drops it), so each probe gets a while, then a new one.
    return waitUntil(
        [&] {
            const Window probe = XCreateSimpleWindow(display_, root_, 0, 0, 1, 1, 0, 0, 0);
            // Placed where it is: a window without a position of its own
            // has twm ask the user to place it, with the server grabbed
            // until a click that never comes, and every other client stuck.
            XSizeHints hints{};
            hints.flags = USPosition | USSize;
            XSetWMNormalHints(display_, probe, &hints);
            XMapWindow(display_, probe);
            XSync(display_, False);
            const bool managed = waitUntil([&] { return taken(probe); }, 500ms);
            XDestroyWindow(display_, probe);
            XSync(display_, False);
            return managed;
        },
        timeout);
}

std::optional<Window> XClient::windowProperty(Window window, const char* name)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, window, XInternAtom(display_, name, False), 0, 1, False, XA_WINDOW, &type, &format,
                           &count, &remaining, &data) != Success) {
        return std::nullopt;
    }
    const std::unique_ptr<unsigned char, XFreeDeleter> owned(data);
    if (type != XA_WINDOW || count != 1) {
        return std::nullopt;
    }
    return *reinterpret_cast<Window*>(data);
}

std::optional<WindowClass> XClient::windowClass(Window window)
{
    XClassHint hint{};
    if (XGetClassHint(display_, window, &hint) == 0) {
        return std::nullopt;
    }
    const std::unique_ptr<char, XFreeDeleter> instance(hint.res_name);
    const std::unique_ptr<char, XFreeDeleter> className(hint.res_class);
    return WindowClass{instance ? instance.get() : "", className ? className.get() : ""};
}

std::optional<WindowIcon> XClient::icon(Window window)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // Up to 1 MiB of 32-bit values: enough for a 512x512 picture.
    if (XGetWindowProperty(display_, window, XInternAtom(display_, "_NET_WM_ICON", False), 0, 1L << 18, False,
                           XA_CARDINAL, &type, &format, &count, &remaining, &data) != Success) {
        return std::nullopt;
    }
    const std::unique_ptr<unsigned char, XFreeDeleter> owned(data);
    // Format 32 comes as longs: the width, the height, then 0xAARRGGBB a pixel.
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    if (type != XA_CARDINAL || format != 32 || count < 2 || values[0] == 0 || values[1] == 0 ||
        values[0] * values[1] > count - 2) {
        return std::nullopt;
    }
    WindowIcon icon{Image(static_cast<int>(values[0]), static_cast<int>(values[1])), true};
    for (std::size_t i = 0; i < icon.picture.pixels.size(); ++i) {
        const unsigned long pixel = values[i + 2];
        icon.picture.pixels[i] = {static_cast<std::uint8_t>(pixel >> 16U), static_cast<std::uint8_t>(pixel >> 8U),
                                  static_cast<std::uint8_t>(pixel)};
        icon.opaque = icon.opaque && ((pixel >> 24U) & 0xffU) == 0xffU;
    }
    return icon;
}

bool XClient::supports(const char* hint)
{
    const auto check = windowProperty(root_, "_NET_SUPPORTING_WM_CHECK");
    if (!check || windowProperty(*check, "_NET_SUPPORTING_WM_CHECK") != check) {
        return false;
    }

    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, root_, XInternAtom(display_, "_NET_SUPPORTED", False), 0, 4096, False, XA_ATOM,
                           &type, &format, &count, &remaining, &data) != Success) {
        return false;
    }
    const std::unique_ptr<unsigned char, XFreeDeleter> owned(data);
    const Atom wanted = XInternAtom(display_, hint, False);
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; type == XA_ATOM && i < count; ++i) {
        if (atoms[i] == wanted) {
            return true;
        }
    }
    return false;
}

bool XClient::fullScreenSupported()
{
    return supports("_NET_WM_STATE_FULLSCREEN");
}

std::optional<Geometry> XClient::outerFrameGeometry(Window window)
{
    auto frame = frameGeometry(window);
    Window outermost = window;
    for (auto parent = parentOf(outermost); parent && *parent != root_; parent = parentOf(outermost)) {
        outermost = *parent;
    }
    XWindowAttributes attributes;
    if (!frame || XGetWindowAttributes(display_, outermost, &attributes) == 0) {
        return frame;
    }
    // With its border, which twm draws around its frames.
    const int border = attributes.border_width;
    return Geometry{frame->x - border, frame->y - border, frame->width + (2 * border), frame->height + (2 * border)};
}

std::optional<Geometry> XClient::visibleFrameGeometry(Window window)
{
    const auto client = clientGeometry(window);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    if (!client ||
        XGetWindowProperty(display_, window, XInternAtom(display_, "_NET_FRAME_EXTENTS", False), 0, 4, False,
                           XA_CARDINAL, &type, &format, &count, &remaining, &data) != Success) {
        return outerFrameGeometry(window);
    }
    const std::unique_ptr<unsigned char, XFreeDeleter> owned(data);
    if (type != XA_CARDINAL || count != 4) {
        return outerFrameGeometry(window);
    }
    // Left, right, top and bottom, as longs whatever the format says.
    const auto* extents = reinterpret_cast<const long*>(data);
    const auto left = static_cast<int>(extents[0]);
    const auto right = static_cast<int>(extents[1]);
    const auto top = static_cast<int>(extents[2]);
    const auto bottom = static_cast<int>(extents[3]);
    return Geometry{client->x - left, client->y - top, client->width + left + right, client->height + top + bottom};
}

namespace {

// Keysyms that act on the keyboard rather than type: ISO groups and latches,
// mouse keys, AccessX and the server's own actions, and XFree86's actions
// such as switching the virtual terminal.
bool changesKeyboardState(KeySym symbol)
{
    return IsModifierKey(symbol) || (symbol >= 0xfe00 && symbol <= 0xfeff) ||
        (symbol >= 0x1008fe00 && symbol <= 0x1008feff);
}

} // namespace

std::vector<TypedKey> XClient::keyboardMap()
{
    int first = 0;
    int last = 0;
    XDisplayKeycodes(display_, &first, &last);
    int perCode = 0;
    const std::unique_ptr<KeySym, XFreeDeleter> map(
        XGetKeyboardMapping(display_, static_cast<KeyCode>(first), last - first + 1, &perCode));
    const std::unique_ptr<XModifierKeymap, decltype(&XFreeModifiermap)> modifiers(XGetModifierMapping(display_),
                                                                                  XFreeModifiermap);
    const int count = 8 * modifiers->max_keypermod;
    auto isModifier = [&](int code) {
        return std::find(modifiers->modifiermap, modifiers->modifiermap + count, code) !=
            modifiers->modifiermap + count;
    };
    // The modifier that Num Lock sets, which the keypad's digits need.
    unsigned numLockMask = 0;
    for (int i = 0; i < count; ++i) {
        const KeyCode code = modifiers->modifiermap[i];
        if (code != 0 && XkbKeycodeToKeysym(display_, code, 0, 0) == XK_Num_Lock) {
            numLockMask = 1U << static_cast<unsigned>(i / modifiers->max_keypermod);
        }
    }
    auto lookUp = [&](int code, unsigned state) {
        KeySym typed = NoSymbol;
        unsigned consumed = 0;
        XkbLookupKeySym(display_, static_cast<KeyCode>(code), state, &consumed, &typed);
        return changesKeyboardState(typed) ? NoSymbol : typed;
    };
    std::vector<TypedKey> keys;
    for (int code = first; map && code <= last; ++code) {
        const KeySym plain = map.get()[static_cast<std::ptrdiff_t>(code - first) * perCode];
        if (plain == NoSymbol || isModifier(code)) {
            continue;
        }
        const auto key = static_cast<unsigned>(code);
        const KeySym unshifted = lookUp(code, 0);
        const KeySym shifted = lookUp(code, ShiftMask);
        const KeySym locked = numLockMask != 0 ? lookUp(code, numLockMask) : NoSymbol;
        if (unshifted != NoSymbol) {
            keys.push_back({{plain, false, key}, unshifted});
        }
        if (shifted != NoSymbol) {
            keys.push_back({{plain, true, key}, shifted});
        }
        if (locked != NoSymbol && locked != unshifted && locked != shifted) {
            keys.push_back({{plain, false, key, true}, locked});
        }
    }
    return keys;
}

void XClient::focus(Window window)
{
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    XSync(display_, False);
}

unsigned XClient::codeOf(const Key& key)
{
    return key.code != 0 ? key.code : XKeysymToKeycode(display_, key.symbol);
}

void XClient::tap(const Key& key)
{
    hold(key);
    release(key);
}

void XClient::hold(const Key& key)
{
    const unsigned code = codeOf(key);
    if (code == 0) {
        throw std::runtime_error("the X server's keyboard has no key for " + key.describe());
    }
    if (key.numLock) {
        tap({XK_Num_Lock});
    }
    if (key.shift) {
        XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, XK_Shift_L), True, CurrentTime);
    }
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XSync(display_, False);
}

void XClient::release(const Key& key)
{
    XTestFakeKeyEvent(display_, codeOf(key), False, CurrentTime);
    if (key.shift) {
        XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, XK_Shift_L), False, CurrentTime);
    }
    XSync(display_, False);
    if (key.numLock) {
        tap({XK_Num_Lock});
    }
}

void XClient::setKeyRepeat(int delayMilliseconds, int intervalMilliseconds)
{
    XAutoRepeatOn(display_);
    XkbSetAutoRepeatRate(display_, XkbUseCoreKbd, static_cast<unsigned>(delayMilliseconds),
                         static_cast<unsigned>(intervalMilliseconds));
    XSync(display_, False);
}

void XClient::watchKeyPresses(Window window)
{
    XSelectInput(display_, window, KeyPressMask);
    XSync(display_, False);
}

void XClient::countEvents()
{
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type != KeyPress) {
            continue;
        }
        if (keyPresses_.size() <= event.xkey.keycode) {
            keyPresses_.resize(event.xkey.keycode + 1);
        }
        ++keyPresses_[event.xkey.keycode];
    }
}

long XClient::keyPressesSeen(const Key& key)
{
    XSync(display_, False);
    countEvents();
    const unsigned code = codeOf(key);
    return code < keyPresses_.size() ? keyPresses_[code] : 0;
}

unsigned XClient::keyCode(KeySym symbol)
{
    return XKeysymToKeycode(display_, symbol);
}

void XClient::killClient(Window window)
{
    XKillClient(display_, window);
    XSync(display_, False);
}

void XClient::requestClose(Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &event);
    XSync(display_, False);
}

void XClient::sendToWindowManager(Window window, const char* type, const std::array<long, 3>& data)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, type, False);
    event.xclient.format = 32;
    for (std::size_t i = 0; i < data.size(); ++i) {
        event.xclient.data.l[i] = data.at(i);
    }
    XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(display_, False);
}

void XClient::closeThroughWindowManager(Window window)
{
    // The time, then 2: the request comes from a pager or taskbar.
    sendToWindowManager(window, "_NET_CLOSE_WINDOW", {CurrentTime, 2, 0});
}

void XClient::leaveFullScreenState(Window window)
{
    // 0: remove the state.
    sendToWindowManager(window, "_NET_WM_STATE",
                        {0, static_cast<long>(XInternAtom(display_, "_NET_WM_STATE_FULLSCREEN", False)), 0});
}

void XClient::moveResize(Window window, int x, int y, int width, int height)
{
    XMoveResizeWindow(display_, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(display_, False);
}

void XClient::resize(Window window, int width, int height)
{
    XResizeWindow(display_, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(display_, False);
}

std::optional<Image> XClient::capture(Window window)
{
    const auto geometry = clientGeometry(window);
    if (!geometry) {
        return std::nullopt;
    }
    XImage* ximage = XGetImage(display_, window, 0, 0, static_cast<unsigned>(geometry->width),
                               static_cast<unsigned>(geometry->height), AllPlanes, ZPixmap);
    if (ximage == nullptr) {
        return std::nullopt;
    }
    // The bits of each channel, found from the visual's masks, and scaled
    // to 0-255 where the screen has fewer (5 and 6 on a 16-bit screen).
    auto channel = [](unsigned long pixel, unsigned long mask) {
        int shift = 0;
        while (mask != 0 && (mask & 1U) == 0) {
            mask >>= 1U;
            ++shift;
        }
        const unsigned long value = (pixel >> static_cast<unsigned>(shift)) & mask;
        return static_cast<std::uint8_t>(mask == 0 ? 0 : ((value * 255) + (mask / 2)) / mask);
    };
    Image image(geometry->width, geometry->height);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const unsigned long pixel = XGetPixel(ximage, x, y);
            image.at(x, y) = {channel(pixel, ximage->red_mask), channel(pixel, ximage->green_mask),
                              channel(pixel, ximage->blue_mask)};
        }
    }
    XDestroyImage(ximage);
    return image;
}

} // namespace harness
