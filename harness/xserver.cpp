// SPDX-License-Identifier: MIT
#include "xserver.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace harness {

namespace {

// Where the dummy driver's Xorg finds its one screen.
const char* const xorgDummyConfig = R"(Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 32768
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0 - 1000.0
    VertRefresh 5.0 - 200.0
    Modeline "1280x1024" 108.00 1280 1328 1440 1688 1024 1025 1028 1066 +hsync +vsync
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    SubSection "Display"
        Modes "1280x1024"
        Virtual 1280 1024
    EndSubSection
EndSection
)";

} // namespace

namespace servers {

// With the default options the last argument becomes 1280x1024x24: the constructor fills in the
// placeholders, and {size} already holds both width and height.
const ServerKind xvfb{{"/usr/bin/Xvfb", "-screen", "0", "{size}x{depth}"}};
// The empty braces mean no files to write; the true has the constructor start a host server first.
const ServerKind xephyr{{"/usr/bin/Xephyr", "-screen", "{size}x{depth}"}, {}, true};
// Viewers connect through a socket in a folder of its own, not a network
// port; TigerVNC 1.15 refuses to start with no way in at all.
const ServerKind xvnc{{"/usr/bin/Xvnc", "-geometry", "{size}", "-depth", "{depth}", "-SecurityTypes", "None",
                       "-rfbport", "-1", "-rfbunixpath", "{folder}/vnc"}};
const ServerKind xorgDummy{{"/usr/lib/xorg/Xorg", "-config", "{folder}/xorg.conf", "-logfile", "{folder}/Xorg.log",
                            "-depth", "{depth}", "-novtswitch", "-sharevts"},
                           {{"xorg.conf", xorgDummyConfig}}};

} // namespace servers

XServer::XServer(const ServerOptions& options)
    : folder_("xserver")
{
    const ServerKind& kind = *options.kind;
    // Written before the server starts, since its command line may name them, as Xorg's -config
    // does.
    for (const auto& [name, text] : kind.files) {
        writeFile(folder_.path() / name, text);
    }
    const Substitutions values{{"{size}", std::to_string(options.width) + "x" + std::to_string(options.height)},
                               {"{depth}", std::to_string(options.depth)},
                               {"{folder}", folder_.path().string()}};
    std::vector<std::string> argv;
    std::transform(kind.command.begin(), kind.command.end(), std::back_inserter(argv),
                   [&](const std::string& argument) { return substituted(argument, values); });
    std::vector<std::string> env;
    if (kind.nested) {
        // The host takes the default options, whatever size or depth was asked for here. Its kind
        // is xvfb, which is not nested, so this recursion ends after one level. Its constructor
        // returns only once its display is known, so the next line can use it.
        host_ = std::make_unique<XServer>();
        env = {host_->displayVariable()};
    }

    // It reports its display number once it is ready for clients.
    argv.insert(argv.end(), {"-displayfd", std::to_string(reportFd), "-noreset", "-nolisten", "tcp"});
    // These go in last and as they are: a placeholder such as {size} in them is not replaced.
    argv.insert(argv.end(), options.arguments.begin(), options.arguments.end());
    const Waiting waiting("the X server (" + argv.front() + ") to report its display");
    auto started = startReporting(argv, env);
    // Kept before the check, because the error message reads the server's standard error through
    // it.
    server_ = std::move(started.process);
    if (!started.line) {
        throw std::runtime_error("the X server did not report its display number:\n" + server_->standardError());
    }
    // A reported line of 3 becomes the display name ":3".
    display_ = ":" + *started.line;
}

XServer::~XServer()
{
    // The destructor's body runs before any member is destroyed, so the server ends while its
    // folder and, if nested, its host still exist.
    server_->stop();
}

} // namespace harness
