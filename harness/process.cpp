// SPDX-License-Identifier: MIT
#include "process.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace harness {

std::string ExitStatus::describe() const
{
    return exited ? "exit status " + std::to_string(code)
                  : "signal " + std::to_string(code) + " (" + strsignal(code) + ")";
}

std::string substituted(std::string text, const Substitutions& values)
{
    for (const auto& [name, value] : values) {
        for (auto at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size())) {
            text.replace(at, name.size(), value);
        }
    }
    return text;
}

ExitStatus exitStatus(int waitStatus)
{
    return WIFEXITED(waitStatus) ? ExitStatus{true, WEXITSTATUS(waitStatus)} : ExitStatus{false, WTERMSIG(waitStatus)};
}

namespace {

std::string nameOf(const std::string& assignment)
{
    return assignment.substr(0, assignment.find('='));
}

std::vector<std::string> environmentWith(const std::vector<std::string>& env, const std::vector<std::string>& unset)
{
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string assignment = *entry;
        const std::string name = nameOf(assignment);
        bool dropped = false;
        for (const auto& other : unset) {
            dropped = dropped || other == name;
        }
        for (const auto& other : env) {
            dropped = dropped || nameOf(other) == name;
        }
        if (!dropped) {
            result.push_back(assignment);
        }
    }
    result.insert(result.end(), env.begin(), env.end());
    return result;
}

std::vector<char*> pointersTo(std::vector<std::string>& strings)
{
    std::vector<char*> pointers(strings.size() + 1, nullptr);
    // execve takes char*, which only a string that is not const gives.
    // cppcheck-suppress constParameterReference
    std::transform(strings.begin(), strings.end(), pointers.begin(), [](std::string& string) { return string.data(); });
    return pointers;
}

} // namespace

Process::Process(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                 const std::vector<std::string>& unset, const std::vector<int>& passed)
{
    std::string path = "/tmp/depth-demo-output-XXXXXX";
    const int outputFd = mkstemp(path.data());
    if (outputFd < 0) {
        throw std::runtime_error(std::string("cannot make a file for a program's output: ") + std::strerror(errno));
    }
    outputPath_ = path;

    // Everything the child needs is prepared before fork.
    std::vector<std::string> arguments = argv;
    std::vector<std::string> environment = environmentWith(env, unset);
    std::vector<char*> argPointers = pointersTo(arguments);
    std::vector<char*> envPointers = pointersTo(environment);

    pid_ = fork();
    if (pid_ < 0) {
        close(outputFd);
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    }
    if (pid_ == 0) {
        const int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, STDIN_FILENO);
        // Both to one file: some programs (wayfire) write their errors to
        // standard output, and the order of the two is what they said.
        dup2(outputFd, STDOUT_FILENO);
        dup2(outputFd, STDERR_FILENO);
        // Out of the way first, so that none is overwritten before it is moved.
        constexpr int aside = 100;
        for (std::size_t i = 0; i < passed.size(); ++i) {
            dup2(passed[i], aside + static_cast<int>(i));
        }
        for (std::size_t i = 0; i < passed.size(); ++i) {
            dup2(aside + static_cast<int>(i), 3 + static_cast<int>(i));
            close(aside + static_cast<int>(i));
        }
        setpgid(0, 0); // its own process group, so that stop() reaches its children too
        execve(argPointers[0], argPointers.data(), envPointers.data());
        const std::string message = std::string("exec ") + argPointers[0] + ": " + std::strerror(errno) + "\n";
        [[maybe_unused]] const auto written = write(STDERR_FILENO, message.data(), message.size());
        _exit(127);
    }
    close(outputFd);
}

Process::~Process()
{
    if (running()) {
        kill(pid_, SIGKILL);
        waitForExit(5s);
    }
    unlink(outputPath_.c_str());
}

bool Process::running()
{
    if (status_) {
        return false;
    }
    int wstatus = 0;
    if (waitpid(pid_, &wstatus, WNOHANG) != pid_) {
        return true;
    }
    status_ = exitStatus(wstatus);
    return false;
}

std::optional<ExitStatus> Process::waitForExit(Clock::duration timeout)
{
    waitUntil([this] { return !running(); }, timeout);
    return status_;
}

void Process::signal(int number)
{
    if (running()) {
        kill(pid_, number);
    }
}

void Process::stop()
{
    if (!running()) {
        return;
    }
    kill(-pid_, SIGTERM);
    kill(pid_, SIGTERM);
    if (!waitForExit(5s)) {
        kill(-pid_, SIGKILL);
        kill(pid_, SIGKILL);
        waitForExit(5s);
    }
}

namespace {

// The fields of /proc/PID/stat after the command name (which is in
// parentheses and may hold spaces), from the state on; empty once the
// process has gone.
std::vector<std::string> statFields(pid_t pid)
{
    // One line. Read so that a process that goes between the open and the
    // read (which then fails with ESRCH) leaves the stream failed, where
    // reading through its buffer directly would throw.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    const auto end = text.rfind(')');
    if (end == std::string::npos) {
        return {};
    }
    std::istringstream fields(text.substr(end + 2));
    std::vector<std::string> values;
    for (std::string field; fields >> field;) {
        values.push_back(field);
    }
    return values;
}

} // namespace

std::vector<pid_t> processGroup(pid_t group)
{
    std::vector<pid_t> members;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const pid_t pid = std::stoi(name);
        // The process group is field 5 of the whole line, counted from 1.
        constexpr std::size_t pgrp = 5 - 3;
        const auto values = statFields(pid);
        if (values.size() > pgrp && values[0] != "Z" && std::stol(values[pgrp]) == group) {
            members.push_back(pid);
        }
    }
    return members;
}

std::vector<std::string> commandLine(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline");
    std::vector<std::string> arguments;
    for (std::string argument; std::getline(file, argument, '\0');) {
        arguments.push_back(argument);
    }
    return arguments;
}

std::optional<Usage> processUsage(pid_t pid)
{
    const std::string proc = "/proc/" + std::to_string(pid);
    const auto values = statFields(pid);
    // utime and stime are fields 14 and 15 of the whole line, counted from 1.
    constexpr std::size_t utime = 14 - 3;
    if (values.size() <= utime + 1 || values[0] == "Z") {
        return std::nullopt;
    }
    Usage usage;
    usage.cpuSeconds = static_cast<double>(std::stoll(values[utime]) + std::stoll(values[utime + 1])) /
        static_cast<double>(sysconf(_SC_CLK_TCK));

    std::ifstream status(proc + "/status");
    for (std::string line; std::getline(status, line);) {
        std::istringstream words(line);
        std::string name;
        long kib = 0;
        words >> name >> kib;
        if (name == "VmRSS:") {
            usage.residentKiB = kib;
        } else if (name == "RssAnon:") {
            usage.anonymousKiB = kib;
        } else if (name == "VmHWM:") {
            usage.peakResidentKiB = kib;
        }
    }
    return usage;
}

std::string Process::output() const
{
    std::ifstream file(outputPath_);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string Process::describe(const std::string& name, std::size_t lines)
{
    const auto status = running() ? std::nullopt : status_;
    std::string text = name + (status ? " has ended with " + status->describe() : " runs");
    const std::string written = output();
    if (written.empty()) {
        return text + "; it wrote nothing";
    }
    // The last lines: from after the newline before them (the one that ends
    // the text not counted), or from the start where there are no more.
    std::size_t start = written.size() - (written.back() == '\n' ? 1 : 0);
    bool whole = false;
    for (std::size_t count = 0; count < lines && !whole; ++count) {
        const auto newline = start == 0 ? std::string::npos : written.rfind('\n', start - 1);
        whole = newline == std::string::npos;
        start = whole ? 0 : newline;
    }
    start += whole ? 0 : 1;
    return text + (whole ? "; what it wrote:\n" : "; the end of what it wrote:\n") + written.substr(start);
}

namespace {

// The line that the process writes to the pipe whose reading end is fd.
std::optional<std::string> readLine(int fd, Process& writer, Clock::duration timeout)
{
    std::string line;
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, 50) <= 0) {
            if (!writer.running()) {
                break;
            }
            continue;
        }
        char c = 0;
        if (read(fd, &c, 1) != 1) {
            break;
        }
        if (c == '\n') {
            return line;
        }
        line += c;
    }
    return std::nullopt;
}

} // namespace

Reported startReporting(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                        const std::vector<std::string>& unset, Clock::duration timeout)
{
    std::array<int, 2> fds{};
    if (pipe2(fds.data(), O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
    Reported started;
    try {
        started.process = std::make_unique<Process>(argv, env, unset, std::vector<int>{fds[1]});
    } catch (...) {
        close(fds[0]);
        close(fds[1]);
        throw;
    }
    close(fds[1]);
    started.line = readLine(fds[0], *started.process, timeout);
    close(fds[0]);
    return started;
}

} // namespace harness
