#include "demo_test.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

const char* demoProgram()
{
    const char* program = std::getenv("DEPTH_DEMO_PROGRAM");
    return program != nullptr && *program != '\0' ? program : DEPTH_DEMO_PATH;
}

std::unique_ptr<harness::Demo> startDemo(const harness::DemoOptions& options)
{
    return std::make_unique<harness::Demo>(demoProgram(), options);
}

std::string artifactStem()
{
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    std::ranges::replace(name, '/', '-');
    mkdir(TEST_ARTIFACTS_DIR, 0755);
    return std::string(TEST_ARTIFACTS_DIR) + "/" + name;
}

std::string describe(const std::optional<harness::Geometry>& geometry)
{
    return geometry ? geometry->describe() : "no window";
}

testing::AssertionResult pictureMatches(const harness::PictureCheck& check, const std::string& suffix)
{
    if (check.matches) {
        return testing::AssertionSuccess();
    }
    auto failure = testing::AssertionFailure() << check.message;
    if (check.actual.width > 0) {
        failure << "\nimages written:";
        for (const auto& path : harness::writeComparison(artifactStem() + suffix, check.actual, check.expected)) {
            failure << "\n  " << path;
        }
    }
    return failure;
}

testing::AssertionResult showsScene(harness::Demo& demo, bool depthTest, harness::Clock::duration timeout)
{
    return pictureMatches(demo.waitForScene(depthTest, timeout), depthTest ? "-depth-on" : "-depth-off");
}

testing::AssertionResult toolkitRefuses(const std::vector<std::string>& arguments,
                                        const std::vector<std::string>& environment,
                                        const std::vector<std::string>& unset, const std::string& message)
{
    std::vector<std::string> argv{demoProgram()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    harness::Process demo(argv, environment, unset);
    const auto status = demo.waitForExit();
    if (!status) {
        return testing::AssertionFailure() << "the program is still running";
    }
    if (!status->exited || status->code != 1) {
        return testing::AssertionFailure() << "ended with " << status->describe() << ", expected exit status 1";
    }
    if (demo.standardError().find(message) == std::string::npos) {
        return testing::AssertionFailure() << "no \"" << message << "\" from the toolkit; standard error:\n"
                                           << demo.standardError();
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult hasGeometry(harness::Demo& demo, const harness::Geometry& wanted)
{
    if (demo.waitForGeometry(wanted)) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "client area is " << describe(demo.clientGeometry()) << ", expected "
                                       << wanted.describe();
}

testing::AssertionResult hasFrameAt(harness::Demo& demo, int x, int y)
{
    const bool placed = harness::waitUntil([&] {
        const auto frame = demo.frameGeometry();
        return frame && frame->x == x && frame->y == y;
    });
    if (placed) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "window frame is " << describe(demo.frameGeometry()) << ", expected at (" << x
                                       << "," << y << ")";
}

testing::AssertionResult hasSize(harness::Demo& demo, int width, int height)
{
    if (demo.waitForSize(width, height)) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "client area is " << describe(demo.clientGeometry()) << ", expected " << width
                                       << "x" << height;
}
