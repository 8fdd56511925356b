// SPDX-License-Identifier: MIT
// windows-launcher: the harness's helper inside Windows (under Wine), built
// with the Windows program.
//
//   windows-launcher run PROGRAM [ARGUMENT...]
//     Runs the program with the rest of this command line as its own, in
//     this environment less DISPLAY, with the same standard streams; ends
//     with its exit status. Wine passes the Unix environment, DISPLAY among
//     it, into every program it starts; on Windows no such variable is set,
//     and the toolkit reads it as the name of a display device. Wine itself
//     still finds the X display: it keeps its own copy of the Unix
//     environment for the programs it starts.
//
//   windows-launcher frame TITLE
//     Prints, as Windows reports them, the outer rectangle of the top-level
//     window with this title and its client area, in screen coordinates, and
//     the smallest and largest client areas that a user can size it to with
//     its frame as it is (Windows keeps a window's outer rectangle within its
//     minimum and maximum tracking sizes), on standard error (which the
//     harness keeps, where it drops the output): "OUTER_X OUTER_Y OUTER_WIDTH
//     OUTER_HEIGHT CLIENT_X CLIENT_Y CLIENT_WIDTH CLIENT_HEIGHT SMALLEST_WIDTH
//     SMALLEST_HEIGHT LARGEST_WIDTH LARGEST_HEIGHT".
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>

namespace {

// The command line after its first count words, as Windows splits them: a
// word ends at white space outside double quotes.
const wchar_t* after(const wchar_t* line, int count)
{
    for (int word = 0; word < count; ++word) {
        while (*line == L' ' || *line == L'\t') {
            ++line;
        }
        bool quoted = false;
        for (; *line != L'\0' && (quoted || (*line != L' ' && *line != L'\t')); ++line) {
            if (*line == L'"') {
                quoted = !quoted;
            }
        }
    }
    while (*line == L' ' || *line == L'\t') {
        ++line;
    }
    return line;
}

int run()
{
    wchar_t* commandLine = _wcsdup(after(GetCommandLineW(), 2));
    SetEnvironmentVariableW(L"DISPLAY", nullptr);

    // The program goes when this launcher goes, killed or not.
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof(limits));

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION started{};
    if (CreateProcessW(nullptr, commandLine, nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr, &startup,
                       &started) == 0) {
        std::fprintf(stderr, "windows-launcher: cannot start the program: error %lu\n", GetLastError());
        return 127;
    }
    AssignProcessToJobObject(job, started.hProcess);
    ResumeThread(started.hThread);
    WaitForSingleObject(started.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(started.hProcess, &status);
    return static_cast<int>(status);
}

int frame(const char* title)
{
    HWND window = FindWindowA(nullptr, title);
    RECT outer{};
    RECT client{};
    POINT corner{0, 0};
    if (window == nullptr || GetWindowRect(window, &outer) == 0 || GetClientRect(window, &client) == 0 ||
        ClientToScreen(window, &corner) == 0) {
        std::fprintf(stderr, "windows-launcher: no window with that title\n");
        return 1;
    }
    const long width = outer.right - outer.left;
    const long height = outer.bottom - outer.top;
    // The frame's share of the outer rectangle.
    const long frameWidth = width - client.right;
    const long frameHeight = height - client.bottom;
    std::fprintf(stderr, "%ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld\n", outer.left, outer.top, width, height,
                 corner.x, corner.y, client.right, client.bottom,
                 std::max(1L, GetSystemMetrics(SM_CXMINTRACK) - frameWidth),
                 std::max(1L, GetSystemMetrics(SM_CYMINTRACK) - frameHeight),
                 GetSystemMetrics(SM_CXMAXTRACK) - frameWidth, GetSystemMetrics(SM_CYMAXTRACK) - frameHeight);
    // Into a file, the C library keeps it for the end, which Wine's exit does not always reach.
    std::fflush(stderr);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc >= 3 && std::strcmp(argv[1], "run") == 0) {
        return run();
    }
    if (argc == 3 && std::strcmp(argv[1], "frame") == 0) {
        return frame(argv[2]);
    }
    std::fprintf(stderr, "usage: windows-launcher run PROGRAM [ARGUMENT...] | frame TITLE\n");
    return 2;
}
