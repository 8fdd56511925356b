/*
 * Sets up what a browser needs before it starts, hands the start to the function for its engine's
 * protocol, and holds helpers for speaking to it. BrowserSetup's constructor settles the display,
 * the scale and the home folder, and environment() then turns these into variables, so the two
 * must agree. The other functions keep no state: they find the port a process listens on, decode
 * base64, and build the JSON that WebDriver takes for keys and pointers.
 */
#include "browser-protocols.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ranges>
#include <set>
#include <sstream>
#include <stdexcept>

namespace harness {

std::string WebKey::describe() const
{
    return (control ? "Ctrl+" : "") + std::string(alt ? "Alt+" : "") + std::string(shift ? "Shift+" : "") + key;
}

BrowserSetup::BrowserSetup(const BrowserEngine& engine, const BrowserOptions& options)
    : profile_(std::string("browser-") + engine.name)
{
    ServerOptions screen;
    if (options.device && engine.deviceEmulation == DeviceEmulation::display) {
        const double ratio = options.device->pixelRatio;
        scale_ = static_cast<int>(std::lround(ratio));
        if (scale_ < 1 || scale_ != ratio) {
            throw std::invalid_argument(std::string(engine.name) + " scales its display by whole numbers only, not " +
                                        std::to_string(ratio));
        }
        screen.width = options.device->width * scale_;
        screen.height = options.device->height * scale_;
    }
    if (engine.needsDisplay) {
        display_ = std::make_unique<XServer>(screen);
        // The window manager is a client of the display, so it can only come after it.
        if (*engine.windowManager != '\0') {
            windowManager_ = std::make_unique<WindowManager>(*display_, engine.windowManager);
        }
    }
    std::filesystem::create_directories(profile() / "home");
}

// Home and the XDG folders all lie in the profile, which keeps the browser away from the settings
// and caches of the user who runs the tests.
std::vector<std::string> BrowserSetup::environment() const
{
    const auto home = profile() / "home";
    std::vector<std::string> variables{"HOME=" + home.string(), "XDG_CONFIG_HOME=" + (home / ".config").string(),
                                       "XDG_CACHE_HOME=" + (home / ".cache").string(),
                                       "XDG_DATA_HOME=" + (home / ".local/share").string()};
    if (display_) {
        variables.push_back(display_->displayVariable());
    }
    // Goes with the enlarged screen: at scale 3, 1080 device pixels are again 360 CSS pixels wide.
    if (scale_ != 1) {
        variables.push_back("GDK_SCALE=" + std::to_string(scale_));
    }
    return variables;
}

// Gives nothing while the process listens on no TCP port, so a caller can ask again. Only this
// process's own descriptors count, not its children's, and the IPv4 table is searched before the
// IPv6 one.
std::optional<int> listeningPort(pid_t pid)
{
    // Its sockets are links named socket:[INODE] among its open files; the
    // kernel's table of TCP sockets gives each one's inode, address and state.
    std::set<std::string> inodes;
    std::error_code error;
    for (const auto& file : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        // A descriptor closed since the folder was listed gives an empty target, which fails the
        // test below.
        const std::string target = std::filesystem::read_symlink(file.path(), error).string();
        if (target.starts_with("socket:[")) {
            // "socket:[12345]" has 14 characters: 8 before the number and 1 after it, which leaves
            // 5.
            inodes.insert(target.substr(8, target.size() - 9));
        }
    }
    constexpr const char* listening = "0A";
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream lines(table);
        std::string line;
        std::getline(lines, line); // the heading
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string slot;
            std::string local;
            std::string remote;
            std::string state;
            std::string skipped;
            std::string inode;
            fields >> slot >> local >> remote >> state;
            for (int i = 0; i < 5; ++i) {
                fields >> skipped; // queues, timer, retransmits, uid, timeout
            }
            fields >> inode;
            if (state == listening && inodes.contains(inode)) {
                // The port is in hexadecimal after the colon: "0100007F:1F90" gives 8080. IPv6
                // addresses stand in their table without colons, so the first colon serves for
                // both.
                return std::stoi(local.substr(local.find(':') + 1), nullptr, 16);
            }
        }
    }
    return std::nullopt;
}

// Each character adds six bits, and a byte is taken as soon as eight are there. "TWE=" gives "M"
// after two characters with 4 bits left, then "a" with 2 left, which are dropped. At most 6 bits
// wait between characters, so one byte per step is enough, and older bits shifted out of the top
// no longer matter.
std::string decodeBase64(const std::string& text)
{
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    unsigned int bits = 0;
    int count = 0;
    for (const char character : text) {
        const auto value = alphabet.find(character);
        if (value == std::string::npos) {
            continue; // the padding
        }
        bits = (bits << 6U) | static_cast<unsigned int>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes.push_back(static_cast<char>((bits >> static_cast<unsigned int>(count)) & 0xFFU));
        }
    }
    return bytes;
}

std::string webDriverKey(const std::string& key)
{
    // WebDriver's table of keys that type no character, by their code point.
    static const std::map<std::string, char16_t> special = {
        {"Backspace", u'\uE003'}, {"Tab", u'\uE004'},        {"Enter", u'\uE007'},     {"Shift", u'\uE008'},
        {"Control", u'\uE009'},   {"Alt", u'\uE00A'},        {"Escape", u'\uE00C'},    {"PageUp", u'\uE00E'},
        {"PageDown", u'\uE00F'},  {"End", u'\uE010'},        {"Home", u'\uE011'},      {"ArrowLeft", u'\uE012'},
        {"ArrowUp", u'\uE013'},   {"ArrowRight", u'\uE014'}, {"ArrowDown", u'\uE015'}, {"Insert", u'\uE016'},
        {"Delete", u'\uE017'},    {"F1", u'\uE031'},         {"F2", u'\uE032'},        {"F3", u'\uE033'},
        {"F4", u'\uE034'},        {"F5", u'\uE035'},         {"F6", u'\uE036'},        {"F7", u'\uE037'},
        {"F8", u'\uE038'},        {"F9", u'\uE039'},         {"F10", u'\uE03A'},       {"F11", u'\uE03B'},
        {"F12", u'\uE03C'}};
    const auto found = special.find(key);
    if (found == special.end()) {
        // The size is in bytes, so a character outside ASCII is refused just as an unknown name
        // is.
        if (key.size() != 1) {
            throw std::invalid_argument("no WebDriver key for \"" + key + "\"");
        }
        return key;
    }
    // The code point in UTF-8: three bytes, as every one of them lies in U+E000-U+EFFF.
    const auto point = static_cast<unsigned int>(found->second);
    // Enter, U+E007, becomes EE 80 87.
    return {static_cast<char>(0xE0U | (point >> 12U)), static_cast<char>(0x80U | ((point >> 6U) & 0x3FU)),
            static_cast<char>(0x80U | (point & 0x3FU))};
}

// Modifiers go down first and come up last, in reverse: Ctrl+Shift+F1 is Control, Shift and F1
// down, then F1, Shift and Control up. All steps belong to one input source, which makes them
// happen one after another.
Json webDriverKeyActions(const WebKey& key)
{
    Json actions = Json::array();
    std::vector<std::string> held;
    if (key.control) {
        held.push_back(webDriverKey("Control"));
    }
    if (key.alt) {
        held.push_back(webDriverKey("Alt"));
    }
    if (key.shift) {
        held.push_back(webDriverKey("Shift"));
    }
    auto each = [](const char* type) {
        // The inner function outlives the call that makes it, so it holds type by value.
        return [type](const std::string& modifier) { return Json{{"type", type}, {"value", modifier}}; };
    };
    std::ranges::transform(held, std::back_inserter(actions), each("keyDown"));
    actions.push_back({{"type", "keyDown"}, {"value", webDriverKey(key.key)}});
    actions.push_back({{"type", "keyUp"}, {"value", webDriverKey(key.key)}});
    std::ranges::transform(std::ranges::reverse_view(held), std::back_inserter(actions), each("keyUp"));
    return Json::array({{{"type", "key"}, {"id", "keyboard"}, {"actions", actions}}});
}

// The pointer's type is also its id, which keeps mouse and touch apart as input sources.
// Coordinates are rounded to whole CSS pixels, 10.5 to 11.
Json webDriverPointerActions(double x, double y, const std::string& pointerType)
{
    return Json::array({{{"type", "pointer"},
                         {"id", pointerType},
                         {"parameters", {{"pointerType", pointerType}}},
                         {"actions",
                          {{{"type", "pointerMove"}, {"x", std::lround(x)}, {"y", std::lround(y)}},
                           {{"type", "pointerDown"}, {"button", 0}},
                           {{"type", "pointerUp"}, {"button", 0}}}}}});
}

// The default for engines without touch; one that can tap overrides it.
void Browser::tap(double /*x*/, double /*y*/)
{
    throw std::logic_error("this engine's protocol gives a page no touch");
}

std::unique_ptr<Browser> startBrowser(const BrowserEngine& engine, const BrowserOptions& options)
{
    switch (engine.protocol) {
    case BrowserProtocol::devToolsPipe:
        return startDevToolsBrowser(engine, options);
    case BrowserProtocol::webDriverBiDi:
        return startBiDiBrowser(engine, options);
    case BrowserProtocol::webDriverHttp:
        return startWebDriverBrowser(engine, options);
    }
    // Reached only with a value that is none of the enumerators.
    throw std::logic_error("no such protocol");
}

} // namespace harness
