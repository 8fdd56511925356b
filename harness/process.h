// SPDX-License-Identifier: MIT
// A child process with its own environment, its standard output and error
// kept together in a file, in the order it wrote them.
#pragma once

#include "deadline.h"

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace harness {

// Names in a command line or a file, such as "{width}", and what each stands for.
using Substitutions = std::vector<std::pair<std::string, std::string>>;

// The text with every name in it replaced by what it stands for.
std::string substituted(std::string text, const Substitutions& values);

// How a child process ended.
struct ExitStatus {
    bool exited = false; // by exit(); otherwise by a signal
    int code = 0; // the exit status, or the signal number
    std::string describe() const;
};

// How a process ended, from the status that wait gives.
ExitStatus exitStatus(int waitStatus);

// What a running process has used, from /proc.
struct Usage {
    double cpuSeconds = 0; // user and system time of all its threads
    long residentKiB = 0;
    long anonymousKiB = 0; // of that, memory that no file or shared segment backs: what the heaps hold
    long peakResidentKiB = 0;
};

// What the process with this id has used so far; nothing once it has ended.
std::optional<Usage> processUsage(pid_t pid);

// The processes in the process group with this id, as /proc lists them now.
std::vector<pid_t> processGroup(pid_t group);

// The process's command line, its arguments split; empty once it has ended.
std::vector<std::string> commandLine(pid_t pid);

class Process {
public:
    // Runs argv[0] (a path) with the current environment, less the variables
    // named in unset, plus the NAME=VALUE pairs in env. The child gets the
    // file descriptors in passed as its 3, 4 and so on.
    explicit Process(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                     const std::vector<std::string>& unset = {}, const std::vector<int>& passed = {});
    ~Process(); // kills the child if it is still running
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return pid_; }

    // Whether the child is still running; reaps it if it has ended.
    bool running();

    // The exit status once the child has ended, or nothing at the timeout.
    std::optional<ExitStatus> waitForExit(Clock::duration timeout = defaultTimeout);

    // Sends the signal to the child alone.
    void signal(int number);

    // Sends SIGTERM, then SIGKILL if the child is still there after a while.
    void stop();

    // Its use of processor and memory so far; nothing once it has ended.
    std::optional<Usage> usage() const { return processUsage(pid_); }

    // What the child has written so far, to its standard output and error.
    std::string output() const;
    // The same: a program's messages, wherever it writes them.
    std::string standardError() const { return output(); }
    // For a message about a failure: whether it runs or how it ended, and the
    // last lines it wrote.
    std::string describe(const std::string& name, std::size_t lines = 40);

private:
    pid_t pid_ = -1;
    std::optional<ExitStatus> status_;
    std::string outputPath_;
};

// A child that reports on a pipe once it is ready: an X server its display
// number (-displayfd), dbus-daemon its bus's address (--print-address). The
// pipe's writing end is the child's file descriptor reportFd, which its
// command line names; no other child inherits it.
constexpr int reportFd = 3;

struct Reported {
    std::unique_ptr<Process> process;
    // The first line it wrote, without its newline; nothing if it ended or
    // the timeout ran out first.
    std::optional<std::string> line;
};

Reported startReporting(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                        const std::vector<std::string>& unset = {}, Clock::duration timeout = defaultTimeout);

} // namespace harness
