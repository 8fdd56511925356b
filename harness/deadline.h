// SPDX-License-Identifier: MIT
// Waiting for something that the demo or the X server does in its own time.
#pragma once

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace harness {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The number that the environment variable NAME holds, or fallback where it
// is unset or empty. Anything else there is a mistake, which ends the program
// with what it is, rather than a limit that nobody asked for.
inline double environmentNumber(const char* name, double fallback)
{
    const char* given = std::getenv(name);
    if (given == nullptr || *given == '\0') {
        return fallback;
    }
    char* end = nullptr;
    const double number = std::strtod(given, &end);
    if (*end != '\0' || !std::isfinite(number)) {
        throw std::invalid_argument(std::string(name) + " is a number, not '" + given + "'");
    }
    return number;
}

// A wait's time limit as the machine has it: under an emulator (another
// architecture's build run by qemu, script/check-arch) everything the
// program and its X server do takes some times longer, and
// DEPTH_DEMO_TIME_SCALE says how many.
inline Clock::duration scaledForThisMachine(Clock::duration limit)
{
    const double scale = environmentNumber("DEPTH_DEMO_TIME_SCALE", 1.0);
    return scale > 1.0 ? std::chrono::duration_cast<Clock::duration>(limit * scale) : limit;
}

// Long enough for a software renderer on a busy two-core machine; a passing
// test never waits this long, a failing one gives up after it.
inline const Clock::duration defaultTimeout = scaledForThisMachine(20s);

// For a window manager to start: some start a session bus and settings
// daemons first, which on a machine that runs other suites beside takes
// longer than anything a test waits for afterwards.
inline const Clock::duration startTimeout = scaledForThisMachine(60s);

// What the program waits for now, for a watchdog that tells, before the
// test's time runs out, where its time went: each wait that names what it
// waits for, the outermost first, and since when.
struct Wait {
    std::string what;
    Clock::time_point since;
};

class Waits {
public:
    static Waits& all()
    {
        static Waits waits;
        return waits;
    }
    std::vector<Wait> now()
    {
        const std::scoped_lock lock(mutex_);
        return waits_;
    }
    void push(std::string what)
    {
        const std::scoped_lock lock(mutex_);
        waits_.push_back({std::move(what), Clock::now()});
    }
    void pop()
    {
        const std::scoped_lock lock(mutex_);
        waits_.pop_back();
    }

private:
    std::mutex mutex_;
    std::vector<Wait> waits_;
};

// Names what the program waits for while it is in scope.
class Waiting {
public:
    explicit Waiting(std::string what) { Waits::all().push(std::move(what)); }
    ~Waiting() { Waits::all().pop(); }
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;
};

// A wait's pause between looks grows by half each time, from the first to
// the longest: what comes at once is seen at once, and a long wait (a window
// manager's start, the window after a resize) is not spent looking, where
// each look (a screenshot and its comparison) takes the cores from what it
// waits for.
inline constexpr std::chrono::milliseconds firstPause{2};
inline constexpr std::chrono::milliseconds longestPause{50};

// Polls done() until it returns true or the timeout runs out; returns whether
// it became true.
template <typename Predicate> bool waitUntil(Predicate&& done, Clock::duration timeout = defaultTimeout)
{
    const auto deadline = Clock::now() + timeout;
    std::chrono::milliseconds pause = firstPause;
    for (;;) {
        if (done()) {
            return true;
        }
        const auto now = Clock::now();
        if (now >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        pause = std::min(pause * 3 / 2, longestPause);
    }
}

// The same, named for a watchdog (Waiting) while it waits.
template <typename Predicate> bool waitUntil(Predicate&& done, Clock::duration timeout, std::string what)
{
    const Waiting waiting(std::move(what));
    return waitUntil(std::forward<Predicate>(done), timeout);
}

} // namespace harness
