// SPDX-License-Identifier: MIT
// Windows programs under Wine: a Wine prefix for each run, and the command
// that runs a program there as Windows would.
#pragma once

#include "demo.h"
#include "process.h"
#include "xclient.h"
#include "xserver.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace harness {

// A Wine prefix of its own for one run: a hard-linked copy of a prefix made
// once per Wine version and kept beside it. Runs that share a prefix share one
// wineserver, one Windows desktop and one keyboard focus, so that keys typed
// for one go to another.
class WinePrefix {
public:
    // The prefix made once is kept in folder (made on first use, one at a
    // time when runs start side by side).
    explicit WinePrefix(const std::filesystem::path& folder);
    ~WinePrefix(); // ends every program of the prefix and its wineserver, and removes the copy
    WinePrefix(const WinePrefix&) = delete;
    WinePrefix& operator=(const WinePrefix&) = delete;

    // NAME=VALUE pairs that run Wine in this prefix, quiet about itself.
    std::vector<std::string> environment() const;

private:
    std::filesystem::path path_;
};

// A Windows program and the launcher built with it (windows-launcher.exe in the
// same folder), which runs it as Windows would: without the Unix DISPLAY
// variable, which Wine otherwise passes on and the toolkit reads on Windows.
struct WindowsProgram {
    std::filesystem::path program;
    std::filesystem::path launcher() const;
    // The launcher's command, to go before the program's Windows path and its arguments.
    std::vector<std::string> launcherCommand() const;
};

// The Unix process that is the Windows program which the launcher, running as
// this Process, started, while it runs. The launcher's own process is another:
// Wine starts each Windows program in a Unix process of its own, in the
// launcher's process group (Process gives it one of its own) but handed to
// init, and names it by the Windows path that the launcher was given.
std::optional<pid_t> windowsProcess(const Process& launcher, const std::filesystem::path& program);

// Has the orphans of this process's descendants handed to it, not to init,
// from now on: among them the Unix processes of the Windows programs that
// launchers started from here start, whose own exit statuses then come here.
// What Windows tells the launcher of a program that Wine did not end itself
// (whose Unix process ended on its own, as Xlib ends it when the X server
// goes) is exit code 0; its Unix exit status says what happened.
void adoptOrphans();

// The exit status of an adopted orphan once it has ended, or nothing at the
// timeout.
std::optional<ExitStatus> waitForOrphan(pid_t pid, Clock::duration timeout = defaultTimeout);

// The path as Windows programs under Wine name it (Z: is the Unix root).
std::string windowsPath(const std::filesystem::path& path);

// A top-level window as Windows reports it: its outer rectangle, frame
// included, and its client area, on the screen.
struct WindowsWindow {
    Geometry outer;
    Geometry client;
    // The smallest and largest client areas that a user can size it to.
    int smallestWidth = 1;
    int smallestHeight = 1;
    int largestWidth = 0;
    int largestHeight = 0;
};
std::optional<WindowsWindow> windowsWindow(const WindowsProgram& program, const WinePrefix& prefix,
                                           const XServer& server, const std::string& title);

// A prefix of its own, made before the program it serves starts: with it,
// the Unix processes of the Windows programs started from here (which Wine
// hands away from their launchers) are this process's to wait for.
struct OwnPrefix {
    explicit OwnPrefix(const std::filesystem::path& folder);
    WinePrefix prefix;
};

// The Windows program in a window on a desktop of its own, started by its
// launcher under Wine in a prefix of its own (made from the one kept in
// prefixFolder). The prefix comes first, so that it is there before the demo
// starts and stays until the demo has ended.
class WineDemo : private OwnPrefix, public Demo {
public:
    WineDemo(const WindowsProgram& program, const std::filesystem::path& prefixFolder, DemoOptions options);

    // The status of the program's Unix process: what Windows tells the
    // launcher of a program that Wine did not end (Xlib's handler ends the
    // process itself when the X server goes) is exit code 0.
    std::optional<Ending> waitForEnd(Clock::duration timeout = defaultTimeout) override;
    // The Windows program's own process, not the launcher's.
    std::optional<Usage> usage() override { return processUsage(pid_); }

    // The client area as Windows reports it, once X has it at the same place
    // and either at the same size or at the size last asked from outside:
    // until Wine has taken a size in, the next one asked of the window can
    // be lost. Where the size asked is smaller or larger than a user could
    // size the window to, Windows holds it at the smallest or largest, as
    // when a user drags its frame; Wine 10 gives the X window that size too,
    // where Wine 8 leaves it the size that the window manager gave.
    std::optional<Geometry> area() override;
    // With the window's outer rectangle, its frame included, from the same report.
    std::optional<Placement> placement() override;
    void resize(int width, int height) override;
    // Windows keeps a window's outer rectangle within its minimum and maximum
    // tracking sizes: a title bar's buttons fit, and the screen.
    SizeLimits sizeLimits() override;

private:
    std::optional<WindowsWindow> reported();

    WindowsProgram windowsProgram_;
    pid_t pid_; // the Unix process of the Windows program
    std::optional<std::pair<int, int>> askedSize_;
};

// Runs the Windows program bare under Wine, in a prefix of its own, with these
// arguments and environment (less the variables named in unset), until it
// ends: its exit status, or nothing if it is still running at the timeout,
// and its standard error.
std::pair<std::optional<ExitStatus>, std::string> runBare(const WindowsProgram& program,
                                                          const std::filesystem::path& prefixFolder,
                                                          const std::vector<std::string>& arguments,
                                                          const std::vector<std::string>& environment,
                                                          const std::vector<std::string>& unset);

} // namespace harness
