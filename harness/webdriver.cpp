// WebKitGTK, driven over W3C WebDriver: HTTP (Boost.Beast's) to its
// driver, WebKitWebDriver, on 127.0.0.1, which starts MiniBrowser.
#include "browser-protocols.h"
#include "image.h"

#include <png.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <stdexcept>

namespace harness {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

// A PNG file's bytes of the image.
std::string encodePng(const Image& image)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    if (png_image_write_to_memory(&png, nullptr, &size, 0, image.pixels.data(), 0, nullptr) == 0) {
        throw std::runtime_error(std::string("cannot encode a PNG image: ") + png.message);
    }
    std::string bytes(size, '\0');
    if (png_image_write_to_memory(&png, bytes.data(), &size, 0, image.pixels.data(), 0, nullptr) == 0) {
        throw std::runtime_error(std::string("cannot encode a PNG image: ") + png.message);
    }
    bytes.resize(size);
    return bytes;
}

// The part of the image in this box, cut to the image.
Image crop(const Image& image, int x, int y, int width, int height)
{
    const int left = std::clamp(x, 0, image.width);
    const int top = std::clamp(y, 0, image.height);
    const int right = std::clamp(x + width, left, image.width);
    const int bottom = std::clamp(y + height, top, image.height);
    Image part(right - left, bottom - top);
    for (int row = top; row < bottom; ++row) {
        for (int column = left; column < right; ++column) {
            part.at(column - left, row - top) = image.at(column, row);
        }
    }
    return part;
}

class WebDriverBrowser : public Browser {
public:
    WebDriverBrowser(const BrowserEngine& engine, const BrowserOptions& options);
    ~WebDriverBrowser() override;
    WebDriverBrowser(const WebDriverBrowser&) = delete;
    WebDriverBrowser& operator=(const WebDriverBrowser&) = delete;
    WebDriverBrowser(WebDriverBrowser&&) = delete;
    WebDriverBrowser& operator=(WebDriverBrowser&&) = delete;

    void open(const std::string& url, const std::string& firstScript) override;
    std::string evaluate(const std::string& expression) override;
    void press(const WebKey& key) override;
    void reload() override;
    void click(double x, double y) override;
    std::string screenshot(double x, double y, double width, double height) override;
    bool closeTab() override;
    bool dialogOpened() override;

private:
    // Sends the request to the driver (a path under the session's, unless it
    // starts with a slash) and gives the value it answers; throws with the
    // driver's words if it answers with an error.
    Json request(http::verb method, const std::string& path, const Json& body = Json::object());
    // Its answer, error or not.
    std::pair<http::status, Json> send(http::verb method, const std::string& target, const Json& body);

    BrowserSetup setup_;
    std::optional<EmulatedDevice> device_;
    std::unique_ptr<Process> driver_;
    int port_ = 0;
    std::string session_;
    std::string firstScript_;
};

WebDriverBrowser::WebDriverBrowser(const BrowserEngine& engine, const BrowserOptions& options)
    : setup_(engine, options)
    , device_(options.device)
{
    std::vector<std::string> argv = engine.command;
    argv.emplace_back("--port=0"); // a free port, which it does not say: its socket does
    driver_ = std::make_unique<Process>(argv, setup_.environment());
    std::optional<int> port;
    if (!waitUntil([&] { return (port = listeningPort(driver_->pid())).has_value() || !driver_->running(); },
                   startTimeout) ||
        !port) {
        throw std::runtime_error("WebKitWebDriver did not start; it said:\n" + driver_->standardError());
    }
    port_ = *port;
    std::vector<std::string> browser = engine.browser;
    if (!options.webGl) {
        browser.insert(browser.end(), engine.withoutWebGl.begin(), engine.withoutWebGl.end());
    }
    if (options.device) {
        // Its window is as wide as its toolbar at the least (447 CSS pixels
        // here), wider than a phone; full screen, it has none, and its page
        // the screen's size (DeviceEmulation::display).
        browser.emplace_back("--full-screen");
    }
    const Json arguments(std::vector<std::string>(browser.begin() + 1, browser.end()));
    const Json capabilities{
        {"alwaysMatch", {{"webkitgtk:browserOptions", {{"binary", browser.front()}, {"args", arguments}}}}}};
    session_ = request(http::verb::post, "/session", {{"capabilities", capabilities}})["sessionId"];
}

WebDriverBrowser::~WebDriverBrowser()
{
    // Ending the session ends the browser; stop() ends whatever is left.
    try {
        if (!session_.empty()) {
            send(http::verb::delete_, "/session/" + session_, Json::object());
        }
    } catch (const std::exception&) {
        driver_->signal(SIGTERM); // it does not answer: ended below, with the browser
    }
    driver_->stop();
}

std::pair<http::status, Json> WebDriverBrowser::send(http::verb method, const std::string& target, const Json& body)
{
    asio::io_context io;
    beast::tcp_stream stream(io);
    const auto deadline = Clock::now() + defaultTimeout;
    const std::string what = std::string(http::to_string(method)) + " " + target + " to WebKitWebDriver";
    auto cancel = [&] { stream.cancel(); };
    const asio::ip::tcp::endpoint driver(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port_));
    runUntil(io, deadline, what, [&](auto done) { stream.async_connect(driver, done); }, cancel);
    http::request<http::string_body> message(method, target, 11);
    message.set(http::field::host, "127.0.0.1:" + std::to_string(port_));
    if (method == http::verb::post) {
        message.set(http::field::content_type, "application/json; charset=utf-8");
        message.body() = body.dump();
    }
    message.prepare_payload();
    runUntil(io, deadline, what, [&](auto done) { http::async_write(stream, message, done); }, cancel);
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> answer;
    answer.body_limit(1U << 28U); // a screenshot of the whole screen, in base64
    runUntil(io, deadline, what, [&](auto done) { http::async_read(stream, buffer, answer, done); }, cancel);
    return {answer.get().result(), Json::parse(answer.get().body())["value"]};
}

Json WebDriverBrowser::request(http::verb method, const std::string& path, const Json& body)
{
    const std::string target = path.starts_with('/') ? path : "/session/" + session_ + "/" + path;
    auto [status, value] = send(method, target, body);
    if (status != http::status::ok) {
        throw std::runtime_error(std::string(http::to_string(method)) + " " + target + " failed: " + value.dump() +
                                 "; WebKitWebDriver's standard error:\n" + driver_->standardError());
    }
    return value;
}

void WebDriverBrowser::open(const std::string& url, const std::string& firstScript)
{
    firstScript_ = firstScript;
    request(http::verb::post, "url", {{"url", url}}); // answers once the page has loaded
    // No script can run before the page's own over WebDriver's HTTP: this
    // one runs now (BrowserEngine::firstScriptBeforePage).
    request(http::verb::post, "execute/sync", {{"script", firstScript}, {"args", Json::array()}});
}

void WebDriverBrowser::reload()
{
    request(http::verb::post, "refresh"); // answers once the page has loaded
    request(http::verb::post, "execute/sync", {{"script", firstScript_}, {"args", Json::array()}});
}

std::string WebDriverBrowser::evaluate(const std::string& expression)
{
    // WebDriver waits for the promise that a script returns.
    const auto value =
        request(http::verb::post, "execute/sync",
                {{"script", "return (async () => String(await (" + expression + ")))();"}, {"args", Json::array()}});
    return value.get<std::string>();
}

void WebDriverBrowser::press(const WebKey& key)
{
    request(http::verb::post, "actions", {{"actions", webDriverKeyActions(key)}});
}

void WebDriverBrowser::click(double x, double y)
{
    request(http::verb::post, "actions", {{"actions", webDriverPointerActions(x, y, "mouse")}});
}

std::string WebDriverBrowser::screenshot(double x, double y, double width, double height)
{
    // The viewport's picture (BrowserEngine::screenshot), in the screen's
    // pixels, which are the page's times its pixel ratio.
    const Image viewport = decodePng(decodeBase64(request(http::verb::get, "screenshot")));
    const double ratio = viewport.width / std::stod(evaluate("window.innerWidth"));
    auto pixels = [ratio](double length) { return static_cast<int>(std::lround(length * ratio)); };
    return encodePng(crop(viewport, pixels(x), pixels(y), pixels(width), pixels(height)));
}

bool WebDriverBrowser::closeTab()
{
    // The window's handles that are left; none, and the session has ended.
    const auto left = request(http::verb::delete_, "window");
    if (left.empty()) {
        session_.clear();
        return true;
    }
    return false;
}

bool WebDriverBrowser::dialogOpened()
{
    if (session_.empty()) {
        return false; // closed, which does not ask the page (BrowserEngine::asksPageOnClose)
    }
    return send(http::verb::get, "/session/" + session_ + "/alert/text", Json::object()).first == http::status::ok;
}

} // namespace

std::unique_ptr<Browser> startWebDriverBrowser(const BrowserEngine& engine, const BrowserOptions& options)
{
    return std::make_unique<WebDriverBrowser>(engine, options);
}

} // namespace harness
