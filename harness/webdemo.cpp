/*
 * Drives a web page through a browser and presents it as a program that can be typed to, looked at
 * and waited for. Questions about the page's state go to it as JavaScript through evaluate() and
 * come back as text, which is parsed here. A script installed ahead of the page's own counts
 * frames and records keys in window variables, which framesDrawn() and f1DefaultsPrevented() read
 * later. Keys arrive as X keysyms and are translated to the browser's names, from the same table
 * that keyboard() lists. Once close() has set its two flags, ended() and said() answer from those
 * instead of asking the page.
 */
#include "webdemo.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace harness {

namespace {

// Before the page's own scripts: counts the frames the program begins (each
// display clears the canvas once), and keeps each key pressed with whether
// its default action was prevented, once every listener has had it.
constexpr const char* watcher = R"(
  window.depthDemoKeys = [];
  window.addEventListener('keydown', (event) => {
    setTimeout(() => window.depthDemoKeys.push([event.key, event.defaultPrevented]));
  }, true);
  window.depthDemoFrames = 0;
  // (A browser with WebGL switched off may have neither.)
  for (const type of [self.WebGLRenderingContext, self.WebGL2RenderingContext].filter(Boolean)) {
    const clear = type.prototype.clear;
    type.prototype.clear = function (mask) {
      ++window.depthDemoFrames;
      return clear.call(this, mask);
    };
  }
)";

// The numbers in a text, such as "16 16 500 500".
std::vector<double> numbers(const std::string& text)
{
    std::istringstream words(text);
    std::vector<double> values;
    // Stops at the first word that is no number. An empty text gives an empty list, on which the
    // callers' at() throws.
    for (double value = 0; words >> value;) {
        values.push_back(value);
    }
    return values;
}

// The keys that the page is typed with, by the X keysym that names each: what
// the browser reports to the page for it (KeyboardEvent.key and .code).
// (cppcheck does not follow the members' use through find_if's iterator.)
struct NamedKey {
    KeySym symbol;
    const char* key; // cppcheck-suppress unusedStructMember
    const char* code; // cppcheck-suppress unusedStructMember
};

const std::vector<NamedKey>& otherKeys()
{
    // Built once and kept for good, so the reference, and the iterators that webKey() takes from
    // it, stay valid.
    static const std::vector<NamedKey> keys{
        {XK_space, " ", "Space"},        {XK_Return, "Enter", "Enter"},       {XK_Tab, "Tab", "Tab"},
        {XK_minus, "-", "Minus"},        {XK_Delete, "Delete", "Delete"},     {XK_BackSpace, "Backspace", "Backspace"},
        {XK_Escape, "Escape", "Escape"}, {XK_Left, "ArrowLeft", "ArrowLeft"}, {XK_Right, "ArrowRight", "ArrowRight"},
        {XK_Up, "ArrowUp", "ArrowUp"},   {XK_Down, "ArrowDown", "ArrowDown"}, {XK_Home, "Home", "Home"},
        {XK_End, "End", "End"},          {XK_Prior, "PageUp", "PageUp"},      {XK_Insert, "Insert", "Insert"},
    };
    return keys;
}

// The key as the browser reports it; throws for one the page is not typed with.
WebKey webKey(const Key& key)
{
    const KeySym symbol = key.symbol;
    if (symbol >= XK_a && symbol <= XK_z) {
        // The keysyms of a to z are consecutive, so the distance from XK_a gives the letter: XK_c
        // with Shift becomes key "C", code "KeyC". The code names the place on the keyboard and is
        // the same without Shift.
        const char lower = static_cast<char>('a' + (symbol - XK_a));
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(lower)));
        std::string code = "Key";
        code.push_back(upper);
        return {std::string(1, key.shift ? upper : lower), code, key.shift};
    }
    // What Shift makes of a digit depends on the layout, so shifted digits are left out; they are
    // not in the table either and end at the throw below.
    if (symbol >= XK_0 && symbol <= XK_9 && !key.shift) {
        const char digit = static_cast<char>('0' + (symbol - XK_0));
        std::string code = "Digit";
        code.push_back(digit);
        return {std::string(1, digit), code};
    }
    if (symbol >= XK_F1 && symbol <= XK_F12) {
        // XK_F5 is 4 past XK_F1, which gives "5" and then "F5", both key and code.
        std::string name = std::to_string(symbol - XK_F1 + 1);
        name.insert(name.begin(), 'F');
        return {name, name, key.shift};
    }
    const auto& others = otherKeys();
    if (const auto named = std::ranges::find_if(others, [&](const NamedKey& other) { return other.symbol == symbol; });
        named != others.end()) {
        return {named->key, named->code, key.shift};
    }
    throw std::invalid_argument("the page is not typed with " + key.describe());
}

} // namespace

std::string Box::describe() const
{
    // Rounded for reading only: 499.6 is written as 500, so two boxes that differ can read the
    // same.
    auto number = [](double value) { return std::to_string(std::lround(value)); };
    return number(width) + "x" + number(height) + " at (" + number(x) + "," + number(y) + ")";
}

WebDemo::WebDemo(const BrowserEngine& engine, const std::string& folder, const BrowserOptions& options)
    : host_(std::make_unique<StaticHost>(folder))
    , browser_(startBrowser(engine, options))
{
    browser_->open(host_->address() + "index.html", watcher);
}

WebDemo::~WebDemo()
{
    // The browser goes first, so that the page is not left open without its server.
    browser_.reset();
    host_.reset();
}

Box WebDemo::canvasBox()
{
    // All four numbers come from one evaluation, so they belong to the same moment even while the
    // layout changes.
    const auto box = numbers(evaluate("(() => { const r = document.getElementById('canvas').getBoundingClientRect();"
                                      " return [r.x, r.y, r.width, r.height].join(' '); })()"));
    return {box.at(0), box.at(1), box.at(2), box.at(3)};
}

std::pair<int, int> WebDemo::canvasSize()
{
    // These are the drawing buffer's pixels, not the box that the page's style gives the canvas;
    // area() compares the two.
    const auto size = numbers(evaluate("(() => { const canvas = document.getElementById('canvas');"
                                       " return canvas.width + ' ' + canvas.height; })()"));
    return {static_cast<int>(size.at(0)), static_cast<int>(size.at(1))};
}

// With nothing in full screen, "?." gives undefined, which the comparison with true turns into a
// plain false.
bool WebDemo::fullScreen()
{
    // Emscripten puts the canvas in a box of its own and gives that the screen.
    return evaluate("document.fullscreenElement?.contains(document.getElementById('canvas')) === true") == "true";
}

std::optional<Image> WebDemo::capture()
{
    // Where the page has been scrolled (by keys that the demo does not
    // use), back to its top first, where the canvas is, as one looks at it.
    evaluate("scrollTo(0, 0)");
    // Read only after the scroll, since getBoundingClientRect counts from the visible part of the
    // page and would otherwise give the old position.
    const Box box = canvasBox();
    if (box.width < 1 || box.height < 1) {
        return std::nullopt;
    }
    return decodePng(browser_->screenshot(box.x, box.y, box.width, box.height));
}

std::optional<Geometry> WebDemo::area()
{
    const Box box = canvasBox();
    const auto [width, height] = canvasSize();
    // The comparison is exact: a canvas of 500 pixels shown 499.5 wide gives nothing. Only the
    // position is rounded, so a box at 16.4 is reported at 16.
    if (box.width != width || box.height != height) {
        return std::nullopt;
    }
    return Geometry{static_cast<int>(std::lround(box.x)), static_cast<int>(std::lround(box.y)), width, height};
}

std::optional<Placement> WebDemo::placement()
{
    const auto box = area();
    if (!box) {
        return std::nullopt;
    }
    return Placement{*box, *box};
}

Geometry WebDemo::screen()
{
    const auto size = numbers(evaluate("screen.width + ' ' + screen.height"));
    return {0, 0, static_cast<int>(size.at(0)), static_cast<int>(size.at(1))};
}

void WebDemo::resize(int /*width*/, int /*height*/)
{
    throw std::logic_error("nothing outside the page resizes its canvas");
}

void WebDemo::press(const Key& key)
{
    browser_->press(webKey(key));
}

void WebDemo::close()
{
    closed_ = browser_->closeTab();
    // Asked after the tab was told to close, since it is the closing that can bring up the page's
    // question.
    askedToStay_ = browser_->dialogOpened();
}

std::vector<TypedKey> WebDemo::keyboard()
{
    std::vector<TypedKey> keys;
    for (KeySym letter = XK_a; letter <= XK_z; ++letter) {
        keys.push_back({{letter}, letter});
        // With Shift a letter is expected to arrive as its capital: XK_c is 2 past XK_a, so it
        // becomes XK_C.
        keys.push_back({{letter, true}, letter - XK_a + XK_A});
    }
    for (KeySym digit = XK_0; digit <= XK_9; ++digit) {
        keys.push_back({{digit}, digit});
    }
    for (KeySym function = XK_F1; function <= XK_F12; ++function) {
        keys.push_back({{function}, function});
    }
    std::ranges::transform(otherKeys(), std::back_inserter(keys),
                           [](const NamedKey& named) { return TypedKey{{named.symbol}, named.symbol}; });
    return keys;
}

bool WebDemo::waitForNewFrames(int count)
{
    // The count is taken from the frames already begun: at 40, a wait for 2 ends at 42. It is
    // false if the time runs out first.
    const long start = framesDrawn();
    return waitUntil([&] { return framesDrawn() >= start + count; });
}

std::optional<Ending> WebDemo::ended()
{
    // The flags come before any look at the page, which may be gone. A tab that closed without a
    // question is an ending with no exit status; one whose page asked to stay has not ended.
    if (closed_ && !askedToStay_) {
        return Ending{};
    }
    if (closed_) {
        return std::nullopt;
    }
    // The sign is part of the match, so "exit status -1" gives -1. A status line without these
    // words means that the program has not ended.
    const std::regex exited(R"(exit status (-?[0-9]+))");
    std::smatch found;
    const std::string line = status();
    if (!std::regex_search(line, found, exited)) {
        return std::nullopt;
    }
    return Ending{ExitStatus{true, std::stoi(found[1].str())}};
}

std::optional<Ending> WebDemo::waitForEnd(Clock::duration timeout)
{
    // Kept outside the lambda so that the value from the last poll survives it; it is still empty
    // after a timeout.
    std::optional<Ending> ending;
    waitUntil(
        [&] {
            ending = ended();
            return ending.has_value();
        },
        timeout);
    return ending;
}

std::string WebDemo::said()
{
    if (closed_) {
        return askedToStay_ ? "the tab was closed, and the page asked to stay" : "the tab was closed";
    }
    return "the page's status line: \"" + status() + "\"";
}

long WebDemo::framesDrawn()
{
    return std::stol(evaluate("window.depthDemoFrames"));
}

void WebDemo::waitForAnimationFrames(int count)
{
    // The promise is fulfilled in the last callback: for 2, the first leaves 1 and asks for
    // another, the second leaves 0 and is done. A count of 0 still waits for one frame.
    evaluate("new Promise((done) => { let left = " + std::to_string(count) +
             "; const next = () => (--left > 0 ? requestAnimationFrame(next) : done(true));"
             " requestAnimationFrame(next); })");
}

std::string WebDemo::f1DefaultsPrevented()
{
    // Gives "true false" for two presses of which only the first was prevented, and an empty text
    // if F1 was not pressed. A press is recorded from a timer, so it can show up here slightly
    // later.
    return evaluate("window.depthDemoKeys.filter(([key]) => key === 'F1').map(([, prevented]) => prevented).join(' ')");
}

std::string WebDemo::status()
{
    return evaluate("document.getElementById('status').textContent");
}

} // namespace harness
