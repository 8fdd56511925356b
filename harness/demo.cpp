#include "demo.h"

#include <map>
#include <stdexcept>

namespace harness {

Demo::Demo(const std::string& program, const DemoOptions& options)
    : server_(std::make_unique<XServer>(options.server))
{
    if (!options.windowManager.empty()) {
        windowManager_ = std::make_unique<WindowManager>(*server_, options.windowManager);
    }
    std::vector<std::string> argv = options.launcher;
    argv.push_back(program);
    argv.insert(argv.end(), options.arguments.begin(), options.arguments.end());
    std::vector<std::string> env{server_->displayVariable()};
    env.insert(env.end(), options.environment.begin(), options.environment.end());
    startedAt_ = Clock::now();
    process_ = std::make_unique<Process>(argv, env);
    client_ = std::make_unique<XClient>(server_->display());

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
        if (windowManager_) {
            message += "\n" + windowManager_->name() + (windowManager_->process().running() ? " runs" : " has ended") +
                "; its standard error:\n" + windowManager_->process().standardError();
        }
        throw std::runtime_error(message);
    }
}

void Demo::press(const Key& key)
{
    client_->focus(window_);
    client_->tap(key);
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

PictureCheck Demo::waitForPicture(const std::string& what, const std::function<Expected(int, int)>& expectedFor,
                                  Clock::duration timeout)
{
    std::map<std::pair<int, int>, Expected> expectedBySize;
    const Expected* expected = nullptr;
    PictureCheck check;
    waitUntil(
        [&] {
            auto image = client_->capture(window_);
            if (!image) {
                check.message = "the window could not be read back";
                return !process_->running();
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
            return check.matches || !process_->running();
        },
        timeout);
    if (expected != nullptr) {
        check.expected = *expected;
    }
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

} // namespace harness
