#include "webdemo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <regex>
#include <stdexcept>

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
  for (const type of [WebGLRenderingContext, WebGL2RenderingContext]) {
    const clear = type.prototype.clear;
    type.prototype.clear = function (mask) {
      ++window.depthDemoFrames;
      return clear.call(this, mask);
    };
  }
)";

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

} // namespace

std::string WebKey::describe() const
{
    return (shift ? "Shift+" : "") + key;
}

std::string Box::describe() const
{
    auto number = [](double value) { return std::to_string(std::lround(value)); };
    return number(width) + "x" + number(height) + " at (" + number(x) + "," + number(y) + ")";
}

WebDemo::WebDemo(const std::string& chromium, const std::string& folder)
    // Port 0: the server takes a free one and says which.
    : server_(std::make_unique<Process>(std::vector<std::string>{
          "/bin/sh", "-c", R"(exec python3 -u -m http.server --bind 127.0.0.1 --directory "$1" 0 >&2)", "sh", folder}))
{
    const std::regex serving(R"(Serving HTTP on 127\.0\.0\.1 port ([0-9]+))");
    std::smatch found;
    std::string said;
    if (!waitUntil([&] {
            said = server_->standardError();
            return std::regex_search(said, found, serving) || !server_->running();
        }) ||
        found.empty()) {
        throw std::runtime_error("python3 -m http.server did not start; it said:\n" + said);
    }
    url_ = "http://127.0.0.1:" + found[1].str() + "/index.html";

    browser_ = std::make_unique<Browser>(chromium);
    // The tab it opened with: a tab made later is not the one shown, and
    // a page that is not shown cannot take the screen.
    const bool opened = waitUntil([&] {
        const auto targets = browser_->call("Target.getTargets")["targetInfos"];
        const auto page =
            std::ranges::find_if(targets, [](const nlohmann::json& target) { return target["type"] == "page"; });
        if (page != targets.end()) {
            target_ = (*page)["targetId"];
        }
        return page != targets.end();
    });
    if (!opened) {
        throw std::runtime_error("the browser opened no tab");
    }
    session_ = browser_->call("Target.attachToTarget", {{"targetId", target_}, {"flatten", true}})["sessionId"];
    browser_->call("Page.enable", nlohmann::json::object(), session_);
    browser_->call("Page.addScriptToEvaluateOnNewDocument", {{"source", watcher}}, session_);
    browser_->call("Page.navigate", {{"url", url_}}, session_);
    if (!browser_->waitForEvent("Page.loadEventFired")) {
        throw std::runtime_error("the page " + url_ + " did not load");
    }
}

WebDemo::~WebDemo()
{
    browser_.reset();
    server_->stop();
}

nlohmann::json WebDemo::evaluate(const std::string& expression, bool awaitPromise)
{
    const auto result =
        browser_->call("Runtime.evaluate",
                       {{"expression", expression}, {"awaitPromise", awaitPromise}, {"returnByValue", true}}, session_);
    if (result.contains("exceptionDetails")) {
        throw std::runtime_error("the page threw: " + result["exceptionDetails"].dump());
    }
    return result["result"].value("value", nlohmann::json());
}

void WebDemo::press(const WebKey& key)
{
    nlohmann::json event{{"key", key.key},
                         {"code", key.code},
                         {"windowsVirtualKeyCode", key.keyCode},
                         {"nativeVirtualKeyCode", key.keyCode},
                         {"modifiers", key.shift ? 8 : 0}};
    event["type"] = "keyDown";
    if (key.key.size() == 1) {
        event["text"] = key.key; // it types a character
    }
    browser_->call("Input.dispatchKeyEvent", event, session_);
    event.erase("text");
    event["type"] = "keyUp";
    browser_->call("Input.dispatchKeyEvent", event, session_);
}

Box WebDemo::canvasBox()
{
    const auto box = evaluate("(() => { const r = document.getElementById('canvas').getBoundingClientRect();"
                              " return [r.x, r.y, r.width, r.height]; })()");
    return {box[0], box[1], box[2], box[3]};
}

std::pair<int, int> WebDemo::canvasSize()
{
    const auto size = evaluate("[document.getElementById('canvas').width, document.getElementById('canvas').height]");
    return {size[0], size[1]};
}

std::pair<int, int> WebDemo::screenSize()
{
    const auto size = evaluate("[screen.width, screen.height]");
    return {size[0], size[1]};
}

bool WebDemo::fullScreen()
{
    // Emscripten puts the canvas in a box of its own and gives that the screen.
    return evaluate("document.fullscreenElement?.contains(document.getElementById('canvas')) === true");
}

std::optional<Image> WebDemo::captureCanvas()
{
    const Box box = canvasBox();
    if (box.width < 1 || box.height < 1) {
        return std::nullopt;
    }
    // Beyond the viewport too: the headless window keeps a strip of it for
    // the browser's own bar even in full screen.
    const auto shot = browser_->call(
        "Page.captureScreenshot",
        {{"format", "png"},
         {"clip", {{"x", box.x}, {"y", box.y}, {"width", box.width}, {"height", box.height}, {"scale", 1}}},
         {"captureBeyondViewport", true}},
        session_);
    return decodePng(decodeBase64(shot["data"]));
}

PictureCheck WebDemo::waitForScene(bool depthTest, Clock::duration timeout)
{
    PictureCheck check =
        waitForMatch([this] { return captureCanvas(); },
                     [depthTest](int width, int height) { return expectedScene(width, height, depthTest); },
                     [this] { return !status().empty(); }, timeout);
    const std::string ended = status();
    if (!ended.empty()) {
        check.matches = false;
        check.message = "the page says \"" + ended + "\"; " + check.message;
    }
    check.message = std::string("the canvas does not show the scene with the depth test ") +
        (depthTest ? "on" : "off") + ": " + check.message;
    return check;
}

long WebDemo::framesDrawn()
{
    return evaluate("window.depthDemoFrames");
}

bool WebDemo::waitForFrames(long count)
{
    const long start = framesDrawn();
    return waitUntil([&] { return framesDrawn() >= start + count; });
}

void WebDemo::waitForAnimationFrames(int count)
{
    evaluate("new Promise((done) => { let left = " + std::to_string(count) +
                 "; const next = () => (--left > 0 ? requestAnimationFrame(next) : done(true));"
                 " requestAnimationFrame(next); })",
             true);
}

nlohmann::json WebDemo::keysPressed()
{
    return evaluate("window.depthDemoKeys");
}

std::string WebDemo::status()
{
    return evaluate("document.getElementById('status').textContent");
}

bool WebDemo::closeTab()
{
    browser_->call("Target.closeTarget", {{"targetId", target_}});
    return waitUntil([&] {
        const auto targets = browser_->call("Target.getTargets")["targetInfos"];
        return std::ranges::none_of(targets,
                                    [&](const nlohmann::json& target) { return target["targetId"] == target_; });
    });
}

} // namespace harness
