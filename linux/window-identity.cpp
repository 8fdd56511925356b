// What the Linux program's window tells the desktop about itself: WM_CLASS,
// by which GNOME Shell, KDE and the task bars match a window to its desktop
// entry (its instance is the entry's name, depth-demo), and _NET_WM_ICON,
// the icon itself, for the switchers and task bars that show a window's own.
// freeglut sets neither and has no call that asks for them.
//
// The linker runs this in place of glutCreateWindow (--wrap=glutCreateWindow,
// on the Linux program's link line alone): main.cpp calls the toolkit as any
// GLUT program does, and this sets the two properties the moment the toolkit
// has made the window, on the toolkit's own display connection. The toolkit
// makes the new window's context current before it returns, so GLX names the
// window. Other ways were more surprising: a call in main.cpp would tie the
// one portable source to X11; a preloaded library would act only where it is
// preloaded; watching the window from another process would race the desktop.
//
// The toolkit has already mapped the window by then (it maps it first), so
// a window manager may take the window in a moment before the two properties
// arrive; the usual ones read them again when they change, and GNOME Shell
// matches the window to its entry anew (tests/gnome_test.cpp). The icon's
// pixels are docs/icon.png's, converted at build time (CMakeLists.txt).
#include "window-icon.h"

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <array>
#include <vector>

// The linker's names for the toolkit's function and for this one in its place.
extern "C" {
int __real_glutCreateWindow(const char* title); // NOLINT(bugprone-reserved-identifier): the linker's name
int __wrap_glutCreateWindow(const char* title); // NOLINT(bugprone-reserved-identifier): the linker's name
}

namespace {

void sayWhatItIs(Display* display, Window window)
{
    // The instance is the desktop entry's name; the class, by the X
    // convention, the same capitalised (StartupWMClass in the entry).
    std::array<char, sizeof "depth-demo"> instance{"depth-demo"};
    std::array<char, sizeof "Depth-demo"> className{"Depth-demo"};
    XClassHint hint{instance.data(), className.data()};
    XSetClassHint(display, window, &hint);

    // Format 32 is an array of longs to Xlib, whatever a long's size: its
    // width, its height, then each pixel as 0xAARRGGBB, row by row.
    std::vector<unsigned long> icon{windowIconWidth, windowIconHeight};
    icon.insert(icon.end(), std::begin(windowIconPixels), std::end(windowIconPixels));
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(icon.data()), static_cast<int>(icon.size()));
    XFlush(display);
}

} // namespace

int __wrap_glutCreateWindow(const char* title) // NOLINT(bugprone-reserved-identifier): the linker's name
{
    const int id = __real_glutCreateWindow(title);
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable window = glXGetCurrentDrawable();
    if (display != nullptr && window != None) {
        sayWhatItIs(display, window);
    }
    return id;
}
