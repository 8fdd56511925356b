#include "demo.h"

#include <cstdio>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace harness {

Demo::Demo(const std::string& program, const DemoOptions& options)
    : desktop_(std::make_unique<Desktop>(
          DesktopOptions{options.server, options.windowManager, options.compositor, options.applications}))
{
    std::vector<std::string> argv = options.launcher;
    argv.push_back(program);
    argv.insert(argv.end(), options.arguments.begin(), options.arguments.end());
    std::vector<std::string> env = desktop_->clientEnvironment();
    env.insert(env.end(), options.environment.begin(), options.environment.end());
    startedAt_ = Clock::now();
    process_ = std::make_unique<Process>(argv, env);
    client_ = std::make_unique<XClient>(desktop_->display(), desktop_->authority());

    const bool shown = waitUntil(
        [&] {
            const auto found = client_->findWindow(demoTitle);
            window_ = found.value_or(0);
            return (found && client_->viewable(*found)) || !process_->running();
        },
        options.timeout);
    if (!shown || window_ == 0 || !process_->running()) {
        std::string seen;
        for (const auto& title : client_->titles()) {
            seen += " \"" + title + "\"";
        }
        const auto status = process_->waitForExit(0s);
        std::string message = std::string("no window titled \"") + demoTitle + "\" came up on the screen (" +
            (status ? "the program ended with " + status->describe() : "the program runs") +
            (window_ != 0 ? "; its window exists but is not viewable" : "") +
            "); windows seen:" + (seen.empty() ? " none" : seen) + "\nits standard error:\n" +
            process_->standardError();
        if (const auto state = desktop_->describe(); !state.empty()) {
            message += "\n" + state;
        }
        throw std::runtime_error(message);
    }
}

void Demo::press(const Key& key)
{
    desktop_->press(*client_, window_, key);
}

void Demo::close()
{
    desktop_->close(*client_, window_);
}

bool Demo::waitForGeometry(const Geometry& wanted)
{
    return waitUntil([&] { return clientGeometry() == wanted; });
}

bool Demo::waitForSize(int width, int height)
{
    return waitUntil([&] {
        const auto geometry = clientGeometry();
        return geometry && geometry->width == width && geometry->height == height;
    });
}

PictureCheck Demo::waitForScene(bool depthTest, Clock::duration timeout)
{
    // Worked out once for each size: it takes longer than a frame.
    return waitForPicture(
        std::string("the scene with the depth test ") + (depthTest ? "on" : "off"),
        [this, depthTest](int width, int height) {
            auto known = scenes_.find({width, height, depthTest});
            if (known == scenes_.end()) {
                known =
                    scenes_.emplace(std::make_tuple(width, height, depthTest), expectedScene(width, height, depthTest))
                        .first;
            }
            return known->second;
        },
        timeout);
}

PictureCheck waitForMatch(const std::function<std::optional<Image>()>& capture,
                          const std::function<Expected(int, int)>& expectedFor, const std::function<bool()>& ended,
                          Clock::duration timeout)
{
    std::map<std::pair<int, int>, Expected> expectedBySize;
    const Expected* expected = nullptr;
    PictureCheck check;
    waitUntil(
        [&] {
            auto image = capture();
            if (!image) {
                check.message = "the picture could not be read back";
                return ended();
            }
            const auto size = std::make_pair(image->width, image->height);
            auto known = expectedBySize.find(size);
            if (known == expectedBySize.end()) {
                known = expectedBySize.emplace(size, expectedFor(size.first, size.second)).first;
            }
            expected = &known->second;
            const Comparison comparison = compare(*image, *expected);
            check.matches = comparison.matches();
            check.message = comparison.describe(*image, *expected);
            check.actual = std::move(*image);
            return check.matches || ended();
        },
        timeout);
    if (expected != nullptr) {
        check.expected = *expected;
    }
    return check;
}

PictureCheck Demo::waitForPicture(const std::string& what, const std::function<Expected(int, int)>& expectedFor,
                                  Clock::duration timeout)
{
    PictureCheck check = waitForMatch([this] { return client_->capture(window_); }, expectedFor,
                                      [this] { return !process_->running(); }, timeout);
    if (const auto status = process_->waitForExit(0s)) {
        check.matches = false;
        check.message = "the program ended with " + status->describe() + "; " + check.message;
    }
    check.message = "the window does not show " + what + ": " + check.message;
    return check;
}

long Demo::frameReports() const
{
    const std::string text = process_->standardError();
    const std::string report = "frames in";
    long count = 0;
    for (auto at = text.find(report); at != std::string::npos; at = text.find(report, at + report.size())) {
        ++count;
    }
    return count;
}

bool Demo::waitForFrameReports(int count) const
{
    const long start = frameReports();
    return waitUntil([&] { return frameReports() >= start + count; });
}

namespace {

// The frames that a line of the toolkit's frame counter counts
// ("freeglut: N frames in S seconds = F FPS"), or nothing for another line.
std::optional<long> framesCounted(const std::string& line)
{
    long frames = 0;
    if (std::sscanf(line.c_str(), "freeglut: %ld frames in", &frames) != 1) {
        return std::nullopt;
    }
    return frames;
}

} // namespace

long Demo::framesReported() const
{
    std::istringstream lines(process_->standardError());
    long total = 0;
    for (std::string line; std::getline(lines, line);) {
        total += framesCounted(line).value_or(0);
    }
    return total;
}

std::string Demo::otherOutput() const
{
    std::istringstream lines(process_->standardError());
    std::string other;
    for (std::string line; std::getline(lines, line);) {
        if (!framesCounted(line)) {
            other += line + "\n";
        }
    }
    return other;
}

} // namespace harness
