// SPDX-License-Identifier: MIT
// The demo as its user meets it, on whatever platform it runs: started,
// typed into, closed, looked at, and ended. The Linux program on a desktop
// (demo.h), the Windows program under Wine (wine.h) and the page in a browser
// (webdemo.h) are its implementations; a test holds a Program and never asks
// which one it has.
#pragma once

#include "compare.h"
#include "process.h"
#include "xclient.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace harness {

constexpr const char* demoTitle = "11 - Depth";
constexpr Geometry normalGeometry{50, 50, 500, 500};

// What the window showed at the end of a wait for a picture.
struct PictureCheck {
    bool matches = false;
    std::string message; // what differed, when it did not match
    Image actual;
    Expected expected;
};

// Polls capture() until the picture it gives matches expectedFor(width,
// height) at its size, ended() says that there will be no other, or the
// timeout runs out; says what differed at the last look.
PictureCheck waitForMatch(const std::function<std::optional<Image>()>& capture,
                          const std::function<Expected(int, int)>& expectedFor, const std::function<bool()>& ended,
                          Clock::duration timeout = defaultTimeout);

// How the demo ended: with an exit status, or with none (a page whose tab
// was closed ends at once and says nothing).
struct Ending {
    std::optional<ExitStatus> status;
    std::string describe() const;
};

// Where the picture is, and the outer rectangle around it.
struct Placement {
    Geometry area;
    Geometry outer;
};

// The sizes a user can give the picture from outside (a window's frame).
struct SizeLimits {
    int smallestWidth = 1;
    int smallestHeight = 1;
    int largestWidth = 1 << 15; // X's limit on a window's size
    int largestHeight = 1 << 15;
};

class Program {
public:
    Program() = default;
    virtual ~Program() = default;
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Types the key as the platform's keyboard does.
    virtual void press(const Key& key) = 0;
    // Closes it as its user does: a window by its desktop's close, a page by
    // closing its tab.
    virtual void close() = 0;
    // The keys that the platform's keyboard types, each with what it types.
    virtual std::vector<TypedKey> keyboard() = 0;

    // What it shows now, or nothing where that cannot be read.
    virtual std::optional<Image> capture() = 0;
    // Where it shows its picture on the screen (a window's client area, a
    // page's canvas), as the platform itself reports it; nothing while it
    // has none.
    virtual std::optional<Geometry> area() = 0;
    // That, with its outer rectangle (a frame included: the platform's own,
    // not a window manager's), read together.
    virtual std::optional<Placement> placement() = 0;
    // The screen's size, at (0,0).
    virtual Geometry screen() = 0;
    // Resizes the picture from outside, as a user resizes a window; and the
    // sizes that a user can give it so.
    virtual void resize(int width, int height) = 0;
    virtual SizeLimits sizeLimits() = 0;

    // Waits until it has drawn this many more frames (a Linux or Windows
    // program counts them only with GLUT_FPS in its environment).
    virtual bool waitForNewFrames(int count) = 0;
    // How it ended; nothing while it runs.
    virtual std::optional<Ending> ended() = 0;
    // Waits until it has ended, and says how; nothing at the timeout.
    virtual std::optional<Ending> waitForEnd(Clock::duration timeout = defaultTimeout) = 0;
    // What it has said (its standard error, a page's status line), for a
    // message about a failure.
    virtual std::string said() = 0;

    // Where its picture did not match: what else lay over it on the screen
    // and how its drawing went since `since` (a mark that mark() gave when
    // the wait began), for the message; nothing where the platform cannot
    // tell.
    virtual long mark() { return 0; }
    virtual std::string whatWasSeen(long /*since*/) { return {}; }

    // Waits until its picture on the screen has this size.
    bool waitForSize(int width, int height);

    // Waits until it shows the scene, with the depth test on or off, at its
    // current size.
    PictureCheck waitForScene(bool depthTest, Clock::duration timeout = defaultTimeout);
    // Waits until it shows the picture that expectedFor(width, height) gives
    // for its current size; what names that picture in a message.
    PictureCheck waitForPicture(const std::string& what, const std::function<Expected(int, int)>& expectedFor,
                                Clock::duration timeout = defaultTimeout);

private:
    std::map<std::tuple<int, int, bool>, Expected> scenes_; // by width, height and depth test
};

} // namespace harness
