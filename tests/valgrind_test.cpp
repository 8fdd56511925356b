// SPDX-License-Identifier: MIT
// The demo under valgrind's memcheck: start, frames, keys, Esc. Errors and
// leaks inside the GL driver, the loader and the X libraries are theirs; none
// may arise in the program's own code.
#include "demo_test.h"

#include <fstream>
#include <sstream>

namespace {

using namespace std::chrono_literals;

// Everything is many times slower under valgrind.
constexpr auto slowly = 180s;

std::string element(const std::string& text, const std::string& name, std::size_t& at)
{
    const std::string open = "<" + name + ">";
    const std::string close = "</" + name + ">";
    const auto start = text.find(open, at);
    const auto end = start == std::string::npos ? start : text.find(close, start);
    if (end == std::string::npos) {
        at = std::string::npos;
        return {};
    }
    at = end + close.size();
    return text.substr(start + open.size(), end - start - open.size());
}

// The errors of valgrind's XML report that arise in the program's own code:
// those whose innermost frame, past valgrind's own functions and the C and
// C++ runtime's (where a bad argument shows first, and where memory is
// allocated), lies in the program. Among the leaks, the memory that the
// program itself allocated and lost: a definite leak allocated by the driver
// or the toolkit (as they leave some at exit) is theirs, even when the
// program's calls lie further up its stack.
std::vector<std::string> errorsInProgram(const std::string& report, const std::string& program)
{
    std::vector<std::string> found;
    for (std::size_t at = 0; at != std::string::npos;) {
        const std::string error = element(report, "error", at);
        std::size_t inError = 0;
        const std::string kind = element(error, "kind", inError);
        if (at == std::string::npos || (kind.starts_with("Leak_") && kind != "Leak_DefinitelyLost")) {
            continue;
        }
        for (std::size_t inStack = 0; inStack != std::string::npos;) {
            std::size_t inFrame = 0;
            const std::string object = element(element(error, "frame", inStack), "obj", inFrame);
            if (object.find("vgpreload") != std::string::npos || object.find("/libc.so") != std::string::npos ||
                object.find("/libstdc++.so") != std::string::npos) {
                continue;
            }
            if (object == program) {
                found.push_back(error);
            }
            break;
        }
    }
    return found;
}

class Valgrind : public testing::TestWithParam<Platform> {
protected:
    void SetUp() override
    {
        runOn(GetParam(), withLabel(GetParam(), "valgrind"));
        if (IsSkipped()) {
            return;
        }
        if (!testPlatform().memcheckWatchesIt) {
            GTEST_SKIP() << testPlatform().name << ": memcheck would not watch the program's own memory";
        }
#ifdef __SANITIZE_ADDRESS__
        GTEST_SKIP() << "memcheck cannot run a program built with AddressSanitizer";
#endif
    }
};

TEST_P(Valgrind, NoMemoryErrorOrLeakInTheProgram)
{
    const std::string report = artifactStem() + ".xml";
    const auto demo = startDemo({
        // One renderer thread: valgrind runs one thread at a time anyway.
        .environment = {"LP_NUM_THREADS=0"},
        .launcher = {VALGRIND_PATH, "--tool=memcheck", "--leak-check=full", "--show-leak-kinds=definite",
                     "--num-callers=40", "--track-origins=yes", "--xml=yes", "--xml-file=" + report},
        .timeout = slowly,
    });
    ASSERT_TRUE(showsScene(*demo, true, slowly));
    demo->press(keys::d);
    ASSERT_TRUE(showsScene(*demo, false, slowly));
    demo->press(keys::shiftD);
    ASSERT_TRUE(showsScene(*demo, true, slowly));
    demo->press(keys::escape);
    const auto ending = demo->waitForEnd(slowly);
    if (!ending) {
        FAIL() << "still running after Esc";
    }
    EXPECT_TRUE(ending->status && ending->status->exited && ending->status->code == 1)
        << "ended with " << ending->describe();

    std::ifstream file(report);
    std::stringstream text;
    text << file.rdbuf();
    ASSERT_NE(text.str().find("</valgrindoutput>"), std::string::npos) << "no complete report in " << report;
    const auto errors = errorsInProgram(text.str(), DEPTH_DEMO_PATH);
    EXPECT_TRUE(errors.empty()) << errors.size() << " errors or leaks arise in the program; the first:\n"
                                << (errors.empty() ? "" : errors.front()) << "\nthe whole report: " << report;
}

INSTANTIATE_TEST_SUITE_P(Valgrind, Valgrind, testing::ValuesIn(platforms()), platformName);

} // namespace
