// SPDX-License-Identifier: MIT
// Waiting for something that the demo or the X server does in its own time.
#pragma once

#include <chrono>
#include <thread>

namespace harness {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Long enough for a software renderer on a busy two-core machine; a passing
// test never waits this long, a failing one gives up after it.
constexpr Clock::duration defaultTimeout = 20s;

// For a window manager to start: some start a session bus and settings
// daemons first, which on a machine that runs other suites beside takes
// longer than anything a test waits for afterwards.
constexpr Clock::duration startTimeout = 60s;

// Polls done() until it returns true or the timeout runs out; returns whether
// it became true.
template <typename Predicate> bool waitUntil(Predicate&& done, Clock::duration timeout = defaultTimeout)
{
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (done()) {
            return true;
        }
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(2ms);
    }
}

} // namespace harness
