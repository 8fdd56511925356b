#include "webdemo.h"

#include <cmath>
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
  for (const type of [WebGLRenderingContext, WebGL2RenderingContext]) {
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
    for (double value = 0; words >> value;) {
        values.push_back(value);
    }
    return values;
}

} // namespace

std::string Box::describe() const
{
    auto number = [](double value) { return std::to_string(std::lround(value)); };
    return number(width) + "x" + number(height) + " at (" + number(x) + "," + number(y) + ")";
}

WebDemo::WebDemo(const BrowserEngine& engine, const std::string& folder, const BrowserOptions& options)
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

    browser_ = startBrowser(engine, options);
    browser_->open(url_, watcher);
}

WebDemo::~WebDemo()
{
    browser_.reset();
    server_->stop();
}

Box WebDemo::canvasBox()
{
    const auto box = numbers(evaluate("(() => { const r = document.getElementById('canvas').getBoundingClientRect();"
                                      " return [r.x, r.y, r.width, r.height].join(' '); })()"));
    return {box.at(0), box.at(1), box.at(2), box.at(3)};
}

std::pair<int, int> WebDemo::canvasSize()
{
    const auto size = numbers(evaluate("(() => { const canvas = document.getElementById('canvas');"
                                       " return canvas.width + ' ' + canvas.height; })()"));
    return {static_cast<int>(size.at(0)), static_cast<int>(size.at(1))};
}

std::pair<int, int> WebDemo::screenSize()
{
    const auto size = numbers(evaluate("screen.width + ' ' + screen.height"));
    return {static_cast<int>(size.at(0)), static_cast<int>(size.at(1))};
}

bool WebDemo::fullScreen()
{
    // Emscripten puts the canvas in a box of its own and gives that the screen.
    return evaluate("document.fullscreenElement?.contains(document.getElementById('canvas')) === true") == "true";
}

std::optional<Image> WebDemo::captureCanvas()
{
    const Box box = canvasBox();
    if (box.width < 1 || box.height < 1) {
        return std::nullopt;
    }
    return decodePng(browser_->screenshot(box.x, box.y, box.width, box.height));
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
    return std::stol(evaluate("window.depthDemoFrames"));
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
             " requestAnimationFrame(next); })");
}

std::string WebDemo::f1DefaultsPrevented()
{
    return evaluate("window.depthDemoKeys.filter(([key]) => key === 'F1').map(([, prevented]) => prevented).join(' ')");
}

std::string WebDemo::status()
{
    return evaluate("document.getElementById('status').textContent");
}

} // namespace harness
