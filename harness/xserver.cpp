#include "xserver.h"

#include "xclient.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>

namespace harness {

namespace {

// Reads the display number that Xvfb writes to its -displayfd pipe, followed
// by a newline, once it is ready for clients.
std::string readDisplayNumber(int fd, Process& server)
{
    std::string number;
    const auto deadline = Clock::now() + defaultTimeout;
    while (Clock::now() < deadline) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, 50) <= 0) {
            if (!server.running()) {
                break;
            }
            continue;
        }
        char c = 0;
        if (read(fd, &c, 1) != 1) {
            break;
        }
        if (c == '\n') {
            return number;
        }
        number += c;
    }
    throw std::runtime_error("the X server did not report its display number:\n" + server.standardError());
}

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

void writeFile(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream file(path);
    file << text;
    if (!file.flush()) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

} // namespace

ScratchFolder::ScratchFolder(const std::string& what)
{
    std::string name = std::filesystem::temp_directory_path() / ("depth-demo-" + what + "-XXXXXX");
    if (mkdtemp(name.data()) == nullptr) {
        throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
    }
    path_ = name;
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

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

    std::array<int, 2> fds{};
    if (pipe(fds.data()) != 0) {
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
    // The write end stays open across exec so that the server can report on it.
    argv.insert(argv.end(), {"-displayfd", std::to_string(fds[1]), "-noreset", "-nolisten", "tcp"});
    argv.insert(argv.end(), options.arguments.begin(), options.arguments.end());
    server_ = std::make_unique<Process>(argv, env);
    close(fds[1]);
    try {
        display_ = ":" + readDisplayNumber(fds[0], *server_);
    } catch (...) {
        close(fds[0]);
        throw;
    }
    close(fds[0]);
}

XServer::~XServer()
{
    server_->stop();
}

namespace {

// (cppcheck does not see the members read through the map below.)
struct WindowManagerCommand {
    // cppcheck-suppress unusedStructMember
    std::vector<std::string> argv;
    // cppcheck-suppress unusedStructMember
    bool fullScreenState; // whether it supports the standard full-screen state
};

// Each as a user's session would start it, less session management and
// compositing, which the tests do not need.
const std::map<std::string, WindowManagerCommand>& windowManagerCommands()
{
    static const std::map<std::string, WindowManagerCommand> commands{
        {"openbox", {{"/usr/bin/openbox", "--sm-disable"}, true}},
        // xfwm4 reads its settings from xfconfd, over a session bus.
        {"xfwm4",
         {{"/usr/bin/dbus-run-session", "--", "/usr/bin/xfwm4", "--compositor=off", "--sm-client-disable"}, true}},
        {"mutter", {{"/usr/bin/mutter", "--x11", "--replace", "--sm-disable"}, true}},
        {"kwin_x11", {{"/usr/bin/kwin_x11", "--replace"}, true}},
        {"marco", {{"/usr/bin/marco", "--sm-disable", "--no-composite"}, true}},
        {"metacity", {{"/usr/bin/metacity", "--sm-disable", "--no-composite"}, true}},
        {"icewm", {{"/usr/bin/icewm"}, true}},
        {"fluxbox", {{"/usr/bin/fluxbox"}, true}},
        {"awesome", {{"/usr/bin/awesome"}, true}},
        {"i3", {{"/usr/bin/i3"}, true}},
        {"twm", {{"/usr/bin/twm"}, false}},
    };
    return commands;
}

// The processes that have this home folder in their environment. Some that a
// window manager's session starts are not in its process group: xfwm4's
// settings daemon, which its session bus starts, and which saves the settings
// into the home folder when it ends.
std::vector<pid_t> processesAtHome(const std::filesystem::path& home)
{
    const std::string wanted = "HOME=" + home.string();
    std::vector<pid_t> found;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
        const std::string pid = entry.path().filename();
        if (pid.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream environment(entry.path() / "environ");
        for (std::string variable; std::getline(environment, variable, '\0');) {
            if (variable == wanted) {
                found.push_back(std::stoi(pid));
                break;
            }
        }
    }
    return found;
}

} // namespace

WindowManager::WindowManager(const XServer& server, const std::string& name)
    : name_(name)
    , home_(name)
{
    const auto command = windowManagerCommands().find(name);
    if (command == windowManagerCommands().end()) {
        throw std::runtime_error("no window manager named " + name);
    }
    const auto& home = home_.path();
    std::filesystem::create_directories(home / ".config/i3");
    // i3 would otherwise ask, in a window of its own, to write a first
    // configuration. Without the first line it takes the file for its old
    // format, converts it with a script of its own and starts a bar.
    writeFile(home / ".config/i3/config", "# i3 config file (v4)\nfont pango:monospace 8\n");
    std::filesystem::create_directory(home / "runtime");
    std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
    const std::vector<std::string> environment{server.displayVariable(),
                                               "HOME=" + home.string(),
                                               "XDG_CONFIG_HOME=" + (home / ".config").string(),
                                               "XDG_CACHE_HOME=" + (home / ".cache").string(),
                                               "XDG_DATA_HOME=" + (home / ".local/share").string(),
                                               "XDG_RUNTIME_DIR=" + (home / "runtime").string()};
    process_ = std::make_unique<Process>(command->second.argv, environment);

    XClient client(server.display());
    const auto deadline = Clock::now() + startTimeout;
    if (command->second.fullScreenState &&
        !waitUntil([&] { return client.fullScreenSupported(); }, deadline - Clock::now())) {
        throw std::runtime_error(name + " did not advertise full-screen support:\n" + process_->standardError());
    }
    if (!client.managesNewWindows(std::max(Clock::duration(0s), deadline - Clock::now()))) {
        throw std::runtime_error(name + " does not take windows into frames:\n" + process_->standardError());
    }
}

WindowManager::~WindowManager()
{
    process_->stop();
    // What its session started is ended too, before its home folder goes.
    waitUntil(
        [&] {
            const auto left = processesAtHome(home_.path());
            for (const pid_t pid : left) {
                kill(pid, SIGTERM);
            }
            return left.empty();
        },
        5s);
}

} // namespace harness
