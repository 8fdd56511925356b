#include "demo_test.h"
#include "wine.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

namespace {

const ProgramPlatform x11{"x11", false, false, false, std::size_t{2} * 1024 * 1024, "", true};
const ProgramPlatform windows{"windows", true, true, true, 32767, "openbox", false};

// The Windows program that DEPTH_DEMO_WINDOWS_PROGRAM names, if it is set.
const char* windowsProgramPath()
{
    const char* named = std::getenv("DEPTH_DEMO_WINDOWS_PROGRAM");
    return named != nullptr && *named != '\0' ? named : nullptr;
}

std::string programPath()
{
    if (windowsProgramPath() != nullptr) {
        return windowsProgramPath();
    }
    const char* named = std::getenv("DEPTH_DEMO_PROGRAM");
    return named != nullptr && *named != '\0' ? named : DEPTH_DEMO_PATH;
}

harness::WindowsProgram windowsProgram()
{
    return {programPath()};
}

// Where the Windows program's runs keep the Wine prefix made once.
std::filesystem::path prefixFolder()
{
    return windowsProgram().program.parent_path() / "wine";
}

// The prefix comes first, so that it is there before the demo starts and
// stays until the demo has ended; and the Windows program's Unix process,
// which Wine hands away from its launcher, is this process's to wait for.
struct PrefixOfItsOwn {
    PrefixOfItsOwn() { harness::adoptOrphans(); }
    harness::WinePrefix prefix{prefixFolder()};
};

harness::DemoOptions underWine(harness::DemoOptions options, const harness::WinePrefix& prefix)
{
    options.launcher = windowsProgram().launcherCommand();
    const auto wine = prefix.environment();
    options.environment.insert(options.environment.end(), wine.begin(), wine.end());
    return options;
}

class WindowsDemo : private PrefixOfItsOwn, public harness::Demo {
public:
    explicit WindowsDemo(const harness::DemoOptions& options)
        : Demo(harness::windowsPath(windowsProgram().program), underWine(options, prefix))
        , program_(programProcess(process()))
    {
    }

    // The status of the program's Unix process: what Windows tells the
    // launcher of a program that Wine did not end (Xlib's handler ends the
    // process itself when the X server goes) is exit code 0.
    std::optional<harness::ExitStatus> waitForProgramExit(harness::Clock::duration timeout) override
    {
        if (!process().waitForExit(timeout)) {
            return std::nullopt;
        }
        return harness::waitForOrphan(program_, timeout);
    }

    // The Windows program's own process, not the launcher's.
    std::optional<harness::Usage> usage() override { return harness::processUsage(program_); }

    // The demo's window as Windows reports it.
    std::optional<harness::WindowsWindow> reported()
    {
        return harness::windowsWindow(windowsProgram(), prefix, server(), harness::demoTitle);
    }

private:
    // The Unix process of the program the launcher started, once its window is there.
    static pid_t programProcess(const harness::Process& launcher)
    {
        const auto pid = harness::windowsProcess(launcher, windowsProgram().program);
        if (!pid) {
            throw std::runtime_error("the window is there, but no Unix process is the Windows program");
        }
        return *pid;
    }

    pid_t program_;
};

} // namespace

const ProgramPlatform& programPlatform()
{
    return windowsProgramPath() != nullptr ? windows : x11;
}

std::unique_ptr<harness::Demo> startDemo(const harness::DemoOptions& options)
{
    if (&programPlatform() == &windows) {
        return std::make_unique<WindowsDemo>(options);
    }
    return std::make_unique<harness::Demo>(programPath(), options);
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
    std::vector<std::string> argv{programPath()};
    std::vector<std::string> env = environment;
    std::optional<harness::WinePrefix> prefix;
    if (&programPlatform() == &windows) {
        prefix.emplace(prefixFolder());
        argv = windowsProgram().launcherCommand();
        argv.push_back(harness::windowsPath(windowsProgram().program));
        const auto wine = prefix->environment();
        env.insert(env.end(), wine.begin(), wine.end());
    }
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    harness::Process demo(argv, env, unset);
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

testing::AssertionResult hasNormalGeometry(harness::Demo& demo)
{
    if (!programPlatform().outerCornerAtPosition) {
        return hasGeometry(demo, harness::normalGeometry);
    }
    // The outer corner where the program asked, and the client area of its
    // size where Windows says it is, inside the frame.
    auto& windowsDemo = dynamic_cast<WindowsDemo&>(demo);
    std::optional<harness::WindowsWindow> reported;
    const bool placed = harness::waitUntil([&] {
        reported = windowsDemo.reported();
        const auto& wanted = harness::normalGeometry;
        return reported && reported->outer.x == wanted.x && reported->outer.y == wanted.y &&
            reported->client.width == wanted.width && reported->client.height == wanted.height &&
            demo.clientGeometry() == reported->client;
    });
    if (placed) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "client area is " << describe(demo.clientGeometry())
                                       << "; Windows reports the window at "
                                       << (reported ? reported->outer.describe() : "nothing")
                                       << " and its client area at "
                                       << (reported ? reported->client.describe() : "nothing")
                                       << ", expected the outer corner at (50,50) and a 500x500 client area there";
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

namespace {

struct Extent {
    int width;
    int height;
    bool of(const harness::Geometry& geometry) const { return geometry.width == width && geometry.height == height; }
    bool operator==(const Extent&) const = default;
};

// Waits until the client area has this size, and on Windows until Windows
// reports it too: until Wine has taken a size in, the next one asked of the
// window can be lost. On X the window may keep another size (xSize) where
// Windows holds it at its smallest (below).
testing::AssertionResult hasSize(harness::Demo& demo, Extent size, Extent xSize)
{
    std::optional<harness::Geometry> geometry;
    std::optional<harness::WindowsWindow> reported;
    const bool taken = harness::waitUntil([&] {
        geometry = demo.clientGeometry();
        if (!geometry || !(size.of(*geometry) || xSize.of(*geometry))) {
            return false;
        }
        if (&programPlatform() != &windows) {
            return true;
        }
        reported = dynamic_cast<WindowsDemo&>(demo).reported();
        return reported && size.of(reported->client);
    });
    if (taken) {
        return testing::AssertionSuccess();
    }
    auto failure = testing::AssertionFailure() << "client area is " << describe(geometry);
    if (reported) {
        failure << ", Windows reports it at " << reported->client.describe();
    }
    failure << ", expected " << size.width << "x" << size.height;
    if (xSize != size) {
        failure << " (on X, " << xSize.width << "x" << xSize.height << " too)";
    }
    return failure;
}

} // namespace

testing::AssertionResult resizedTo(harness::Demo& demo, int width, int height)
{
    if (&programPlatform() != &windows) {
        demo.client().resize(demo.window(), width, height);
        return hasSize(demo, width, height);
    }
    // Where the size asked is smaller or larger than a user could size the
    // window to, Windows holds the window at the smallest or largest, as when
    // a user drags its frame; Wine 10 gives the X window that size too, where
    // Wine 8 leaves it the size that the window manager gave.
    std::optional<harness::WindowsWindow> before;
    harness::waitUntil([&] {
        before = dynamic_cast<WindowsDemo&>(demo).reported();
        return before.has_value();
    });
    if (!before) {
        return testing::AssertionFailure() << "Windows reports no window to resize";
    }
    demo.client().resize(demo.window(), width, height);
    const Extent taken{std::clamp(width, before->smallestWidth, before->largestWidth),
                       std::clamp(height, before->smallestHeight, before->largestHeight)};
    return hasSize(demo, taken, {width, height});
}

testing::AssertionResult hasSize(harness::Demo& demo, int width, int height)
{
    return hasSize(demo, {width, height}, {width, height});
}
