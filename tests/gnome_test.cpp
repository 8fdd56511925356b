// GNOME Shell matches the window to its desktop entry, as the dash, Alt+Tab
// and the top bar show it: by the window's WM_CLASS, whose instance is the
// entry's name (linux/window-identity.cpp). Asked over the shell's Eval
// interface, for the window started as the dash starts it and as a terminal
// does; without its class the shell tracks it as an unknown "window:N".
#include "demo_test.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

constexpr const char* entryName = "depth-demo.desktop";

// The package's own entry, with Exec the program under test.
harness::DesktopEntry desktopEntry()
{
    std::ifstream file(PROJECT_SOURCE_DIR "/packaging/depth-demo.desktop");
    const char* named = std::getenv("DEPTH_DEMO_PROGRAM");
    const std::string program = named != nullptr && *named != '\0' ? named : DEPTH_DEMO_PATH;
    std::ostringstream text;
    for (std::string line; std::getline(file, line);) {
        text << (line.starts_with("Exec=") ? "Exec=" + program : line) << "\n";
    }
    return {entryName, text.str()};
}

struct Start {
    const char* name;
    bool fromItsEntry; // as the dash starts it; else from a terminal
};

const std::vector<Start> starts{{"FromItsEntry", true}, {"FromATerminal", false}};

class GnomeShellTracks : public testing::TestWithParam<Start> {};

TEST_P(GnomeShellTracks, WindowAsItsDesktopEntry)
{
    if (!programPlatform().namesItsWindow) {
        GTEST_SKIP() << "the Windows program's window is Wine's, named after the .exe";
    }
    const harness::DemoOptions options{.compositor = "gnome-shell", .applications = {desktopEntry()}};
    std::unique_ptr<harness::Desktop> desktop;
    std::unique_ptr<harness::Demo> demo;
    harness::GnomeShell* shell = nullptr;
    if (GetParam().fromItsEntry) {
        desktop = std::make_unique<harness::Desktop>(
            harness::DesktopOptions{.compositor = options.compositor, .applications = options.applications});
        shell = desktop->gnomeShell();
        ASSERT_TRUE(harness::waitUntil([&] { return shell->knows(entryName); })) << "the shell never read the entry";
        shell->launch(entryName);
    } else {
        demo = startDemo(options);
        shell = demo->desktop().gnomeShell();
    }
    std::string tracked;
    harness::waitUntil([&] {
        tracked = shell->trackedApplication(harness::demoTitle);
        return tracked == entryName;
    });
    EXPECT_EQ(tracked, entryName) << "GNOME Shell tracks the window \"" << harness::demoTitle << "\" as "
                                  << (tracked.empty() ? "nothing: no window has that title" : tracked);
}

INSTANTIATE_TEST_SUITE_P(GnomeShell, GnomeShellTracks, testing::ValuesIn(starts), caseName);

} // namespace
