// SPDX-License-Identifier: MIT
#include "scratch.h"

#include "deadline.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace harness {

ScratchFolder::ScratchFolder(const std::string& what)
{
    std::string name = std::filesystem::temp_directory_path() / ("depth-demo-" + what + "-XXXXXX");
    // mkdtemp overwrites the six X's in name itself, so the string must be mutable and path_ may
    // be set only after the call: "home" becomes something like /tmp/depth-demo-home-a1B2c3.
    if (mkdtemp(name.data()) == nullptr) {
        throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
    }
    path_ = name;
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    // The error_code form does not throw, as a destructor must not; what cannot be removed stays
    // behind without a word.
    std::filesystem::remove_all(path_, ignored);
}

void writeFile(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream file(path);
    file << text;
    // Flushing pushes the buffered text out, so a full disk shows here. A file that could not be
    // opened has already failed the stream, so this one check covers both.
    if (!file.flush()) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

User User::current()
{
    return {getuid(), getgid()};
}

User User::unprivileged()
{
    passwd record{};
    passwd* entry = nullptr;
    std::array<char, 4096> buffer{};
    // A missing user is no error to getpwnam_r: it returns 0 and leaves entry null, hence both
    // tests.
    if (getpwnam_r("nobody", &record, buffer.data(), buffer.size(), &entry) != 0 || entry == nullptr) {
        throw std::runtime_error("no user named nobody to run a program that refuses root");
    }
    return {entry->pw_uid, entry->pw_gid};
}

namespace {

// The processes that have this home folder in their environment.
std::vector<pid_t> processesAtHome(const std::filesystem::path& home)
{
    const std::string wanted = "HOME=" + home.string();
    std::vector<pid_t> found;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
        const std::string pid = entry.path().filename();
        // /proc also holds entries that are no processes, such as "meminfo"; stoi below needs
        // digits only.
        if (pid.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream environment(entry.path() / "environ");
        // The variables in environ end in NUL, not in newlines. A process that has gone or may not
        // be read yields none, and so is not found.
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

Home::Home(const std::string& what, User user)
    : folder_(what)
    , user_(user)
{
    // folder_ is built by now, so if a step here throws, its destructor still removes the folder.
    std::filesystem::create_directories(runtime());
    std::filesystem::permissions(runtime(), std::filesystem::perms::owner_all);
    hand(path());
    hand(runtime());
}

Home::~Home()
{
    // Asked to end, and after a while killed: a helper may ignore SIGTERM.
    auto endAll = [&](int signal) {
        return waitUntil(
            [&] {
                // Each poll reads /proc anew and signals whatever is left, so a process started
                // meanwhile is caught too. This runs in the destructor's body, before folder_ is
                // destroyed.
                const auto left = processesAtHome(path());
                for (const pid_t pid : left) {
                    kill(pid, signal);
                }
                return left.empty();
            },
            5s);
    };
    if (!endAll(SIGTERM)) {
        endAll(SIGKILL);
    }
}

std::vector<std::string> Home::environment() const
{
    return {"HOME=" + path().string(), "XDG_CONFIG_HOME=" + (path() / ".config").string(),
            "XDG_CACHE_HOME=" + (path() / ".cache").string(), "XDG_DATA_HOME=" + (path() / ".local/share").string(),
            "XDG_RUNTIME_DIR=" + runtime().string()};
}

void Home::hand(const std::filesystem::path& file) const
{
    // Changing the owner takes privileges, so it is skipped where the user is this process's own.
    if (!(user_ == User::current()) && chown(file.c_str(), user_.uid, user_.gid) != 0) {
        throw std::runtime_error("cannot hand " + file.string() + " to user " + std::to_string(user_.uid) + ": " +
                                 std::strerror(errno));
    }
}

void Home::write(const std::vector<std::pair<std::string, std::string>>& files) const
{
    for (const auto& [name, text] : files) {
        const auto file = path() / name;
        auto folder = path();
        for (const auto& part : std::filesystem::path(name).parent_path()) {
            folder /= part;
            // True only for a folder made just now, so existing ones keep their owner. For
            // "a/b/c.txt" this tries a, then a/b; for "c.txt" the loop has nothing to do.
            if (std::filesystem::create_directory(folder)) {
                hand(folder);
            }
        }
        writeFile(file, text);
        hand(file);
    }
}

} // namespace harness
