// SPDX-License-Identifier: MIT
// GNOME Shell matches the window to its desktop entry, as the dash, Alt+Tab
// and the top bar show it: by the window's WM_CLASS, whose instance is the
// entry's name (linux/window-identity.cpp). Asked over the shell's Eval
// interface, for the window started as the dash starts it and as a terminal
// does; without its class the shell tracks it as an unknown "window:N".
#include "demo_test.h"

#include "gnomeshell.h"

#include <fstream>
#include <sstream>
#include <vector>

namespace {

using ::PrintTo;

constexpr const char* entryName = "depth-demo.desktop";

// The package's own entry, with Exec the program under test.
std::pair<std::string, std::string> desktopEntry()
{
    std::ifstream file(PACKAGING_DIR "/depth-demo.desktop");
    std::ostringstream text;
    for (std::string line; std::getline(file, line);) {
        text << (line.starts_with("Exec=") ? "Exec=" + linuxProgram() : line) << "\n";
    }
    return {entryName, text.str()};
}

struct Start {
    const char* name;
    bool fromItsEntry; // as the dash starts it; else from a terminal
};

const std::vector<Start> starts{{"FromItsEntry", true}, {"FromATerminal", false}};

// The Linux program's: its window is the one that names itself.
class GnomeShellTracks : public testing::TestWithParam<Start> {
protected:
    void SetUp() override { runOn(linuxPlatform(), {"desktops"}); }
};

TEST_P(GnomeShellTracks, WindowAsItsDesktopEntry)
{
    const harness::DemoOptions options{.compositor = "gnome-shell", .applications = {desktopEntry()}};
    std::unique_ptr<harness::Desktop> desktop;
    std::unique_ptr<harness::Demo> demo;
    std::string bus;
    if (GetParam().fromItsEntry) {
        desktop = harness::startDesktop({.compositor = options.compositor, .applications = options.applications});
        bus = desktop->sessionBus();
    } else {
        demo = startDemo(options);
        bus = demo->desktop().sessionBus();
    }
    harness::GnomeShell shell(bus);
    if (GetParam().fromItsEntry) {
        ASSERT_TRUE(harness::waitUntil([&] { return shell.knows(entryName); })) << "the shell never read the entry";
        shell.launch(entryName);
    }
    std::string tracked;
    harness::waitUntil([&] {
        tracked = shell.trackedApplication(harness::demoTitle);
        return tracked == entryName;
    });
    EXPECT_EQ(tracked, entryName) << "GNOME Shell tracks the window \"" << harness::demoTitle << "\" as "
                                  << (tracked.empty() ? "nothing: no window has that title" : tracked);
}

INSTANTIATE_TEST_SUITE_P(GnomeShell, GnomeShellTracks, testing::ValuesIn(starts), caseName);

} // namespace
