// SPDX-License-Identifier: MIT
#include "xclient.h"

#include <X11/XKBlib.h>
#include <X11/Xauth.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace harness {

namespace {

// Windows come and go under a test (the demo exits, the window manager
// reparents); a failed request is reported by its result, not by Xlib
// ending the test process.
int ignoreError(Display* /*display*/, XErrorEvent* /*error*/)
{
    // Xlib ignores the value returned here. The request that failed gives its caller zero or null,
    // which the methods below test for.
    return 0;
}

// A lost connection (the server died under the test, or closed this
// client's connection) does not end the test process, as Xlib's own handler
// would: the connection is marked lost, and the next call through it says so.
int quietIOError(Display* /*display*/)
{
    // Returning is not enough to keep the process alive: Xlib then calls the connection's exit
    // handler, which by default exits. The constructor puts markLost in its place.
    return 0;
}

// Xlib passes back the pointer given with the handler, here to the client's lost_, so the XClient
// has to stay at its address while its connection is open.
void markLost(Display* /*display*/, void* lost)
{
    *static_cast<bool*>(lost) = true;
}

// Lets a unique_ptr own what Xlib allocates. A null pointer, as XQueryTree gives for a window
// without children, never reaches the deleter.
struct XFreeDeleter {
    void operator()(void* data) const { XFree(data); }
};

} // namespace

std::string Geometry::describe() const
{
    return std::to_string(width) + "x" + std::to_string(height) + " at (" + std::to_string(x) + "," +
        std::to_string(y) + ")";
}

std::string ScreenWindow::describe() const
{
    // The "it" of the text is the window that windowsOverlapping was asked about, for example:
    // 0x1400003 class "Panel", 800x30 at (0,0), above it.
    std::ostringstream hex;
    hex << "0x" << std::hex << id;
    return hex.str() + " " + (name.empty() ? "(no class or title)" : name) + ", " + geometry.describe() +
        (overrideRedirect ? ", override-redirect" : "") + (above ? ", above it" : ", below it");
}

std::string Key::describe() const
{
    // The symbol is the one the key has without modifiers, so a capital A reads "Shift+a". The
    // name belongs to Xlib and must not be freed.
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
    // Without a file, Xlib finds the cookie by its own rules, from XAUTHORITY or the home
    // directory.
    if (authority.empty()) {
        return XOpenDisplay(display.c_str());
    }
    FILE* file = fopen(authority.c_str(), "rb");
    if (file == nullptr) {
        throw std::runtime_error("cannot read the X authority file " + authority);
    }
    // Reads one entry into memory of its own, so the file can be closed before the entry is used.
    Xauth* entry = XauReadAuth(file);
    fclose(file);
    if (entry == nullptr) {
        throw std::runtime_error("no cookie in the X authority file " + authority);
    }
    // The cookie is a setting of the whole process, not of one connection. It is set just before
    // the connection is opened and cleared right after, so that later connections do not send it
    // to another server.
    XSetAuthorization(entry->name, entry->name_length, entry->data, entry->data_length);
    Display* connection = XOpenDisplay(display.c_str());
    XSetAuthorization(nullptr, 0, nullptr, 0);
    XauDisposeAuth(entry);
    return connection;
}

} // namespace

// A failed connection throws before the handlers are set. The destructor does not run then, and
// there is no connection to close.
XClient::XClient(const std::string& display, const std::string& authority)
    : display_(connect(display, authority))
    , name_(display)
{
    if (display_ == nullptr) {
        throw std::runtime_error("cannot connect to X display " + display);
    }
    // These two handlers hold for the whole process, so they also cover connections opened
    // elsewhere in it. The exit handler after them belongs to this connection alone, which is how
    // a loss is marked on the right client.
    XSetErrorHandler(ignoreError);
    XSetIOErrorHandler(quietIOError);
    XSetIOErrorExitHandler(display_, markLost, &lost_);
    root_ = DefaultRootWindow(display_);
}

XClient::~XClient()
{
    // Uses display_ directly, since connection() throws once the connection is lost and a
    // destructor must not.
    XCloseDisplay(display_);
}

Display* XClient::connection()
{
    // The flag is set while some earlier request fails, so that request returns its own failure
    // and the exception comes with the next use of connection(). The optional explanation goes on
    // a line of its own.
    if (lost_) {
        throw std::runtime_error("lost the X connection to " + name_ + ": the server ended or closed it" +
                                 (explainLoss_ ? "\n" + explainLoss_() : std::string()));
    }
    return display_;
}

// Reads WM_NAME. A window that is gone, one without a name and one with an empty name all give an
// empty string, which callers take as no title.
std::string XClient::title(Window window)
{
    char* name = nullptr;
    if (XFetchName(connection(), window, &name) == 0 || name == nullptr) {
        return {};
    }
    std::string result = name;
    XFree(name);
    return result;
}

namespace {

// Goes depth first, each window before its children and siblings from the bottom of the stack up.
// The same visit object is passed down the recursion, so what it gathers carries over from branch
// to branch.
template <typename Visit> void forEachWindow(Display* display, Window window, Visit&& visit)
{
    visit(window);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // A window can be destroyed between being listed by its parent and being asked here. That ends
    // its own branch, and the walk goes on with its siblings.
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) {
        return;
    }
    // Frees the list even when visit throws, as it does when the connection is lost during the
    // walk.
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
    forEachWindow(connection(), root_, [&](Window window) {
        // If a frame and the client window in it are both titled "demo", the frame is found first
        // and the client then replaces it. Of two such windows where neither is inside the other,
        // the first visited stays.
        if (title(window) == wanted && (!found || isInside(window, *found))) {
            found = window;
        }
    });
    return found;
}

bool XClient::isInside(Window window, Window outer)
{
    // Starts from the parent, so a window is not inside itself. A parent of 0 means the root was
    // passed, and no parent means that the window is gone.
    for (auto parent = parentOf(window); parent && *parent != 0; parent = parentOf(*parent)) {
        // Compared before the test for the root, so that a window counts as inside the root too.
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
    forEachWindow(connection(), root_, [&](Window window) {
        std::string name = title(window);
        if (!name.empty()) {
            result.push_back(std::move(name));
        }
    });
    return result;
}

// Viewable means mapped with all its ancestors mapped. A window wholly covered by others still
// counts, and one that is gone does not.
bool XClient::viewable(Window window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(connection(), window, &attributes) != 0 && attributes.map_state == IsViewable;
}

Geometry XClient::screen()
{
    XWindowAttributes attributes;
    if (XGetWindowAttributes(connection(), root_, &attributes) == 0) {
        return {};
    }
    return {0, 0, attributes.width, attributes.height};
}

// The attributes give a position relative to the parent, which may be a frame, so the window's own
// corner is translated to the root instead. A client at (4,24) in a borderless frame at (100,50)
// gives (104,74). The size leaves out the window's border.
std::optional<Geometry> XClient::clientGeometry(Window window)
{
    XWindowAttributes attributes;
    if (XGetWindowAttributes(connection(), window, &attributes) == 0) {
        return std::nullopt;
    }
    Geometry geometry{0, 0, attributes.width, attributes.height};
    Window child = 0;
    if (XTranslateCoordinates(connection(), window, root_, 0, 0, &geometry.x, &geometry.y, &child) == 0) {
        return std::nullopt;
    }
    return geometry;
}

// Nothing if the window is gone, but 0 for the root, which has no parent. Loops that climb the
// tree have to allow for both.
std::optional<Window> XClient::parentOf(Window window)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(connection(), window, &root, &parent, &children, &count) == 0) {
        return std::nullopt;
    }
    XFree(children);
    return parent;
}

// Climbs until the parent is the root and measures the window reached there, without its border. A
// window that no window manager has reparented is its own frame.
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

// Waits for a window manager that puts new windows in frames, seen by the probe's parent no longer
// being the root.
bool XClient::managesNewWindows(Clock::duration timeout)
{
    return takesProbe(timeout, true);
}

// Also satisfied by a window manager that draws no frames: it is enough that WM_STATE, which
// window managers set on the windows they manage, appears on the probe.
bool XClient::takesNewWindows(Clock::duration timeout)
{
    return takesProbe(timeout, false);
}

bool XClient::takesProbe(Clock::duration timeout, bool framed)
{
    auto taken = [&](Window probe) {
        return framed ? parentOf(probe) != root_ : property(probe, "WM_STATE", "WM_STATE", 2).has_value();
    };
    // A window mapped while the window manager is still starting can be lost
    // for good (openbox drops it), so each probe gets a while, then a new one.
    return waitUntil(
        [&] {
            const Window probe = XCreateSimpleWindow(connection(), root_, 0, 0, 1, 1, 0, 0, 0);
            // Placed where it is: a window without a position of its own
            // has twm ask the user to place it, with the server grabbed
            // until a click that never comes, and every other client stuck.
            XSizeHints hints{};
            hints.flags = USPosition | USSize;
            XSetWMNormalHints(connection(), probe, &hints);
            XMapWindow(connection(), probe);
            XSync(connection(), False);
            // The answer is taken before the probe is destroyed, as neither its parent nor its
            // property can be read afterwards. The probe goes whatever the answer, so that none
            // piles up on the screen.
            const bool managed = waitUntil([&] { return taken(probe); }, 500ms);
            XDestroyWindow(connection(), probe);
            XSync(connection(), False);
            return managed;
        },
        timeout);
}

// Reads a list of 32-bit items, at most as many as asked for; a longer one is cut there without
// notice. A missing property, another type or another item size gives nothing, while a property
// that is there but empty gives an empty list.
std::optional<std::vector<unsigned long>> XClient::property(Window window, const char* name, const char* type,
                                                            long most)
{
    const Atom wanted = XInternAtom(connection(), type, False);
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // Unlike most Xlib calls used here, this one returns 0 (Success) when it works.
    if (XGetWindowProperty(connection(), window, XInternAtom(connection(), name, False), 0, most, False, wanted,
                           &actual, &format, &count, &remaining, &data) != Success) {
        return std::nullopt;
    }
    // Owned before the checks, because Xlib can hand over data that they then reject.
    const std::unique_ptr<unsigned char, XFreeDeleter> owned(data);
    if (actual != wanted || format != 32) {
        return std::nullopt;
    }
    // Xlib hands 32-bit items over as longs, whatever their size in the protocol.
    const auto* items = reinterpret_cast<const unsigned long*>(data);
    return std::vector<unsigned long>(items, items + count);
}

// Asks for one item, so a property that lists several windows gives the first, and an empty one
// gives nothing.
std::optional<Window> XClient::windowProperty(Window window, const char* name)
{
    const auto windows = property(window, name, "WINDOW", 1);
    if (!windows || windows->size() != 1) {
        return std::nullopt;
    }
    return windows->front();
}

// Xlib allocates the two strings separately, so each has its own owner. A null one becomes an
// empty string.
std::optional<WindowClass> XClient::windowClass(Window window)
{
    XClassHint hint{};
    if (XGetClassHint(connection(), window, &hint) == 0) {
        return std::nullopt;
    }
    const std::unique_ptr<char, XFreeDeleter> instance(hint.res_name);
    const std::unique_ptr<char, XFreeDeleter> className(hint.res_class);
    return WindowClass{instance ? instance.get() : "", className ? className.get() : ""};
}

std::optional<WindowIcon> XClient::icon(Window window)
{
    // Up to 1 MiB of 32-bit values: enough for a 512x512 picture. The
    // width, the height, then 0xAARRGGBB a pixel.
    const auto values = property(window, "_NET_WM_ICON", "CARDINAL", 1L << 18);
    // The size test comes first, as the others read two values and subtract 2 from an unsigned
    // count. A picture cut short is refused: 16x16 needs 2 + 256 = 258 values. Further pictures
    // after the first are not looked at.
    if (!values || values->size() < 2 || (*values)[0] == 0 || (*values)[1] == 0 ||
        (*values)[0] * (*values)[1] > values->size() - 2) {
        return std::nullopt;
    }
    WindowIcon icon{Image(static_cast<int>((*values)[0]), static_cast<int>((*values)[1])), true};
    for (std::size_t i = 0; i < icon.picture.pixels.size(); ++i) {
        // For 0xFF336699 the shifts and the narrowing casts give red 0x33, green 0x66 and blue
        // 0x99. One pixel with an alpha below 0xff makes the whole icon not opaque.
        const unsigned long pixel = (*values)[i + 2];
        icon.picture.pixels[i] = {static_cast<std::uint8_t>(pixel >> 16U), static_cast<std::uint8_t>(pixel >> 8U),
                                  static_cast<std::uint8_t>(pixel)};
        icon.opaque = icon.opaque && ((pixel >> 24U) & 0xffU) == 0xffU;
    }
    return icon;
}

bool XClient::supports(const char* hint)
{
    const auto check = windowProperty(root_, "_NET_SUPPORTING_WM_CHECK");
    // The root names a window that must name itself in the same property. What a window manager
    // that has ended left on the root fails here, since its window is gone with it.
    if (!check || windowProperty(*check, "_NET_SUPPORTING_WM_CHECK") != check) {
        return false;
    }
    const auto atoms = property(root_, "_NET_SUPPORTED", "ATOM", 4096);
    return atoms && std::find(atoms->begin(), atoms->end(), XInternAtom(connection(), hint, False)) != atoms->end();
}

bool XClient::fullScreenSupported()
{
    return supports("_NET_WM_STATE_FULLSCREEN");
}

std::optional<Geometry> XClient::outerFrameGeometry(Window window)
{
    auto frame = frameGeometry(window);
    Window outermost = window;
    // frameGeometry gives no window, so the climb is made again to find the one whose border is
    // wanted.
    for (auto parent = parentOf(outermost); parent && *parent != root_; parent = parentOf(outermost)) {
        outermost = *parent;
    }
    XWindowAttributes attributes;
    if (!frame || XGetWindowAttributes(connection(), outermost, &attributes) == 0) {
        return frame;
    }
    // With its border, which twm draws around its frames.
    const int border = attributes.border_width;
    // The frame's position is that of its inside, so the border goes on each side: with a border
    // of 2, 200x100 at (10,10) becomes 204x104 at (8,8).
    return Geometry{frame->x - border, frame->y - border, frame->width + (2 * border), frame->height + (2 * border)};
}

// Measures outwards from the client area by the widths that the window manager announces, so that
// anything its frame window has beyond them is left out. Without four usable values it falls back
// on the frame window itself.
std::optional<Geometry> XClient::visibleFrameGeometry(Window window)
{
    const auto client = clientGeometry(window);
    // Left, right, top and bottom.
    const auto extents = property(window, "_NET_FRAME_EXTENTS", "CARDINAL", 4);
    if (!client || !extents || extents->size() != 4) {
        return outerFrameGeometry(window);
    }
    const auto left = static_cast<int>((*extents)[0]);
    const auto right = static_cast<int>((*extents)[1]);
    const auto top = static_cast<int>((*extents)[2]);
    const auto bottom = static_cast<int>((*extents)[3]);
    // A client of 640x480 at (100,124) with extents 1, 1, 24 and 1 gives 642x505 at (99,100).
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

// Gives up to three entries a key: alone, with Shift and with Num Lock. Each carries its keycode,
// because one symbol can be on several keys and hold must press this very one.
std::vector<TypedKey> XClient::keyboardMap()
{
    int first = 0;
    int last = 0;
    XDisplayKeycodes(connection(), &first, &last);
    int perCode = 0;
    const std::unique_ptr<KeySym, XFreeDeleter> map(
        XGetKeyboardMapping(connection(), static_cast<KeyCode>(first), last - first + 1, &perCode));
    const std::unique_ptr<XModifierKeymap, decltype(&XFreeModifiermap)> modifiers(XGetModifierMapping(connection()),
                                                                                  XFreeModifiermap);
    // The map has a row for each of the eight modifiers, padded with zeros to the same length.
    const int count = 8 * modifiers->max_keypermod;
    auto isModifier = [&](int code) {
        return std::find(modifiers->modifiermap, modifiers->modifiermap + count, code) !=
            modifiers->modifiermap + count;
    };
    // The modifier that Num Lock sets, which the keypad's digits need.
    unsigned numLockMask = 0;
    for (int i = 0; i < count; ++i) {
        const KeyCode code = modifiers->modifiermap[i];
        if (code != 0 && XkbKeycodeToKeysym(connection(), code, 0, 0) == XK_Num_Lock) {
            // The row number is the modifier's bit: with 4 codes a row, Num Lock at index 17 is in
            // row 4, which gives 1 << 4, or Mod2Mask.
            numLockMask = 1U << static_cast<unsigned>(i / modifiers->max_keypermod);
        }
    }
    auto lookUp = [&](int code, unsigned state) {
        KeySym typed = NoSymbol;
        unsigned consumed = 0;
        XkbLookupKeySym(connection(), static_cast<KeyCode>(code), state, &consumed, &typed);
        // A key that acts on the keyboard is treated as typing nothing, so it gets no entry and is
        // not pressed by a test that goes through the map.
        return changesKeyboardState(typed) ? NoSymbol : typed;
    };
    std::vector<TypedKey> keys;
    for (int code = first; map && code <= last; ++code) {
        // Each keycode has perCode symbols in a row, the first being the one without modifiers.
        // With first 8 and perCode 7, code 38 starts at (38 - 8) * 7 = 210.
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
        // Num Lock gets an entry just where it types something that the other two do not. A letter
        // types the same with it, and a keypad digit that Shift also gives is already there.
        if (locked != NoSymbol && locked != unshifted && locked != shifted) {
            keys.push_back({{plain, false, key, true}, locked});
        }
    }
    return keys;
}

// Asks the server directly, not the window manager. The window has to be viewable: otherwise the
// server answers with an error, which is ignored, and the focus stays where it was.
void XClient::focus(Window window)
{
    XSetInputFocus(connection(), window, RevertToParent, CurrentTime);
    XSync(connection(), False);
}

std::string XClient::describeFocus()
{
    Window focused = None;
    int revert = 0;
    XGetInputFocus(connection(), &focused, &revert);
    // None and PointerRoot are special values, not windows, so they are dealt with before a title
    // is asked for.
    if (focused == None) {
        return "None";
    }
    if (focused == PointerRoot) {
        return "PointerRoot";
    }
    std::ostringstream text;
    text << "0x" << std::hex << focused;
    if (const auto name = title(focused); !name.empty()) {
        text << " \"" << name << "\"";
    }
    return text.str();
}

// The key's own code wins over a search by symbol, which can find another key with the same
// symbol. 0 means that the keyboard has no such key.
unsigned XClient::codeOf(const Key& key)
{
    return key.code != 0 ? key.code : XKeysymToKeycode(connection(), key.symbol);
}

void XClient::tap(const Key& key)
{
    hold(key);
    release(key);
}

// Presses and leaves down; release with the same Key has to follow, or Shift and Num Lock stay as
// set here. An unknown key throws before anything is pressed.
void XClient::hold(const Key& key)
{
    const unsigned code = codeOf(key);
    if (code == 0) {
        throw std::runtime_error("the X server's keyboard has no key for " + key.describe());
    }
    if (key.numLock) {
        // A tap toggles Num Lock, so it has to be off beforehand. The Key made here has no numLock
        // of its own, which ends the recursion.
        tap({XK_Num_Lock});
    }
    if (key.shift) {
        XTestFakeKeyEvent(connection(), XKeysymToKeycode(connection(), XK_Shift_L), True, CurrentTime);
    }
    XTestFakeKeyEvent(connection(), code, True, CurrentTime);
    XSync(connection(), False);
}

// Undoes hold in reverse: the key goes up while its modifiers still apply, then Shift, and last a
// second tap turns Num Lock off again.
void XClient::release(const Key& key)
{
    XTestFakeKeyEvent(connection(), codeOf(key), False, CurrentTime);
    if (key.shift) {
        XTestFakeKeyEvent(connection(), XKeysymToKeycode(connection(), XK_Shift_L), False, CurrentTime);
    }
    XSync(connection(), False);
    if (key.numLock) {
        tap({XK_Num_Lock});
    }
}

void XClient::setKeyRepeat(int delayMilliseconds, int intervalMilliseconds)
{
    // Turned on first, as a rate alone would have no effect after stopKeyRepeat.
    XAutoRepeatOn(connection());
    XkbSetAutoRepeatRate(connection(), XkbUseCoreKbd, static_cast<unsigned>(delayMilliseconds),
                         static_cast<unsigned>(intervalMilliseconds));
    XSync(connection(), False);
}

void XClient::stopKeyRepeat()
{
    // This is a setting of the server's keyboard, so it holds for all its clients until repeat is
    // turned on again.
    XAutoRepeatOff(connection());
    XSync(connection(), False);
}

void XClient::watchKeyPresses(Window window)
{
    // Replaces what this client had selected on the window before, and leaves other clients'
    // selections alone. Presses from before this call are not counted.
    XSelectInput(connection(), window, KeyPressMask);
    XSync(connection(), False);
}

void XClient::countEvents()
{
    // XNextEvent would block on an empty queue, so XPending is asked before each one. Events of
    // other types are taken off the queue and dropped.
    while (XPending(connection()) > 0) {
        XEvent event;
        XNextEvent(connection(), &event);
        if (event.type != KeyPress) {
            continue;
        }
        if (keyPresses_.size() <= event.xkey.keycode) {
            // Grown to reach the highest keycode seen, with zeros in between: code 38 needs 39
            // entries.
            keyPresses_.resize(event.xkey.keycode + 1);
        }
        ++keyPresses_[event.xkey.keycode];
    }
}

long XClient::keyPressesSeen(const Key& key)
{
    // The round trip brings in the events that the server sent before its reply, so presses it has
    // already delivered are counted too.
    XSync(connection(), False);
    countEvents();
    const unsigned code = codeOf(key);
    // Counts go by keycode, so a key with and without Shift shares one total, which also includes
    // presses made by key repeat.
    return code < keyPresses_.size() ? keyPresses_[code] : 0;
}

std::string XClient::keyPressesDescribed()
{
    XSync(connection(), False);
    countEvents();
    std::string described;
    for (unsigned code = 0; code < keyPresses_.size(); ++code) {
        if (keyPresses_[code] == 0) {
            continue;
        }
        const char* name = XKeysymToString(XkbKeycodeToKeysym(connection(), static_cast<KeyCode>(code), 0, 0));
        described += (described.empty() ? "" : ", ") + std::string(name != nullptr ? name : "a key of no name") + " " +
            std::to_string(keyPresses_[code]);
    }
    return described.empty() ? "none" : described;
}

unsigned XClient::keyCode(KeySym symbol)
{
    return XKeysymToKeycode(connection(), symbol);
}

void XClient::killClient(Window window)
{
    // Ends the whole connection of the client that made the window, so its other windows go too.
    XKillClient(connection(), window);
    XSync(connection(), False);
}

// Sends the message that a window manager sends when its close button is used, but straight to the
// window. The program decides what to do, so the window may still be there on return.
void XClient::requestClose(Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(connection(), "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(connection(), "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(connection(), window, False, NoEventMask, &event);
    XSync(connection(), False);
}

void XClient::sendToWindowManager(Window window, const char* type, const std::array<long, 3>& data)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(connection(), type, False);
    event.xclient.format = 32;
    for (std::size_t i = 0; i < data.size(); ++i) {
        event.xclient.data.l[i] = data.at(i);
    }
    // Window managers select these masks on the root, so the message reaches them there. The
    // window it concerns is named inside the event, and data items not given stay zero.
    XSendEvent(connection(), root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(connection(), False);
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
                        {0, static_cast<long>(XInternAtom(connection(), "_NET_WM_STATE_FULLSCREEN", False)), 0});
}

// A window manager can intercept the request and change or delay it. On return the server has
// handled the request, but the window need not have the new size yet, so callers have to check.
// Width and height must be above zero.
void XClient::moveResize(Window window, int x, int y, int width, int height)
{
    XMoveResizeWindow(connection(), window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(connection(), False);
}

void XClient::resize(Window window, int width, int height)
{
    XResizeWindow(connection(), window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(connection(), False);
}

// The window itself if it is directly under the root, or if it can no longer be asked about.
Window XClient::topLevelOf(Window window)
{
    for (auto parent = parentOf(window); parent && *parent != 0 && *parent != root_; parent = parentOf(window)) {
        window = *parent;
    }
    return window;
}

// Describes the first window, from this one inwards, that has a class or title, since a frame may
// have neither while the client inside it does. With both, it reads: class "XTerm" title "shell".
std::string XClient::clientName(Window window)
{
    std::string found;
    forEachWindow(connection(), window, [&](Window inner) {
        if (!found.empty()) {
            return;
        }
        XClassHint hint{};
        if (XGetClassHint(connection(), inner, &hint) != 0) {
            found = std::string("class \"") + (hint.res_class != nullptr ? hint.res_class : "") + "\"";
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        if (const std::string name = title(inner); !name.empty()) {
            found += (found.empty() ? "" : " ") + std::string("title \"") + name + "\"";
        }
    });
    return found;
}

std::vector<ScreenWindow> XClient::windowsOverlapping(Window window)
{
    const auto area = clientGeometry(window);
    const Window own = topLevelOf(window);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!area || XQueryTree(connection(), root_, &root, &parent, &children, &count) == 0) {
        return {};
    }
    const std::unique_ptr<Window, XFreeDeleter> owned(children);
    std::vector<ScreenWindow> found;
    bool above = false; // the root's children come bottom of the stack first
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        // The window's own top-level is left out, and what comes after it in the list is stacked
        // above it.
        if (children[i] == own) {
            above = true;
            continue;
        }
        if (XGetWindowAttributes(connection(), children[i], &attributes) == 0 || attributes.map_state != IsViewable) {
            continue;
        }
        const int border = attributes.border_width;
        // For a child of the root, x and y are already the outer corner of its border, so the
        // border is added to the size alone.
        const Geometry geometry{attributes.x, attributes.y, attributes.width + (2 * border),
                                attributes.height + (2 * border)};
        // Windows that merely touch do not overlap: with an area from x 100 to 300, one that
        // starts at 300 fails the test 300 < 300.
        if (geometry.x < area->x + area->width && area->x < geometry.x + geometry.width &&
            geometry.y < area->y + area->height && area->y < geometry.y + geometry.height) {
            found.push_back({children[i], clientName(children[i]), geometry, attributes.override_redirect != 0, above});
        }
    }
    return found;
}

std::optional<Image> XClient::capture(Window window)
{
    const auto geometry = clientGeometry(window);
    if (!geometry) {
        return std::nullopt;
    }
    // The window has to be viewable and wholly on the screen, or the server refuses and the result
    // is nothing. X does not define what is read where other windows cover it.
    XImage* ximage = XGetImage(connection(), window, 0, 0, static_cast<unsigned>(geometry->width),
                               static_cast<unsigned>(geometry->height), AllPlanes, ZPixmap);
    if (ximage == nullptr) {
        return std::nullopt;
    }
    // The bits of each channel, found from the visual's masks, and scaled
    // to 0-255 where the screen has fewer (5 and 6 on a 16-bit screen).
    auto channel = [](unsigned long pixel, unsigned long mask) {
        int shift = 0;
        // A mask of 0 would never get a low bit, so it is kept out of this loop and out of the
        // division below.
        while (mask != 0 && (mask & 1U) == 0) {
            mask >>= 1U;
            ++shift;
        }
        const unsigned long value = (pixel >> static_cast<unsigned>(shift)) & mask;
        // Adding half the mask rounds to the nearest. For mask 0xF800 the shift is 11 and the mask
        // becomes 31, so a value of 16 gives (4080 + 15) / 31 = 132, and 31 gives 255. An 8-bit
        // channel comes out unchanged.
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
    // Frees the pixel data along with the structure.
    XDestroyImage(ximage);
    return image;
}

} // namespace harness
