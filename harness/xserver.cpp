#include "xserver.h"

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

XServer::XServer(const ServerOptions& options)
{
    const std::string size = std::to_string(screenWidth) + "x" + std::to_string(screenHeight);
    const std::string depth = std::to_string(options.depth);
    std::vector<std::string> argv;
    std::vector<std::string> env;
    switch (options.kind) {
    case ServerKind::xvfb:
        argv = {"/usr/bin/Xvfb", "-screen", "0", size + "x" + depth};
        break;
    case ServerKind::xephyr:
        host_ = std::make_unique<XServer>();
        argv = {"/usr/bin/Xephyr", "-screen", size + "x" + depth};
        env = {host_->displayVariable()};
        break;
    case ServerKind::xvnc:
        // Viewers connect through a socket in a folder of its own, not a
        // network port; TigerVNC 1.15 refuses to start with no way in at all.
        scratch_.emplace("xvnc");
        argv = {"/usr/bin/Xvnc",
                "-geometry",
                size,
                "-depth",
                depth,
                "-SecurityTypes",
                "None",
                "-rfbport",
                "-1",
                "-rfbunixpath",
                (scratch_->path() / "vnc").string()};
        break;
    case ServerKind::xorgDummy:
        scratch_.emplace("xorg");
        writeFile(scratch_->path() / "xorg.conf", xorgDummyConfig);
        argv = {"/usr/lib/xorg/Xorg",
                "-config",
                (scratch_->path() / "xorg.conf").string(),
                "-logfile",
                (scratch_->path() / "Xorg.log").string(),
                "-depth",
                depth,
                "-novtswitch",
                "-sharevts"};
        break;
    }

    // It reports its display number once it is ready for clients.
    argv.insert(argv.end(), {"-displayfd", std::to_string(reportFd), "-noreset", "-nolisten", "tcp"});
    argv.insert(argv.end(), options.arguments.begin(), options.arguments.end());
    auto started = startReporting(argv, env);
    server_ = std::move(started.process);
    if (!started.line) {
        throw std::runtime_error("the X server did not report its display number:\n" + server_->standardError());
    }
    display_ = ":" + *started.line;
}

XServer::~XServer()
{
    server_->stop();
}

} // namespace harness
