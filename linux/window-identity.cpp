// SPDX-License-Identifier: MIT
// What the Linux program's window tells the desktop about itself: WM_CLASS,
// by which GNOME Shell, KDE and the task bars match a window to its desktop
// entry (its instance is the entry's name, depth-demo), and _NET_WM_ICON,
// the icon itself, for the switchers and task bars that show a window's own.
// freeglut sets neither and has no call that asks for them.
//
// Both must be on the window before it is mapped: a window manager reads
// them when it takes the window, and some write their own in the meantime
// (Openbox puts its default icon on a window that has none, and would
// overwrite one that arrived while it was taking the window). So the program
// defines XMapWindow itself: the toolkit's call of it binds to this one (the
// executable's definition comes first, and the link exports it), which sets
// the two properties on the window, on the toolkit's own connection, then
// maps it with Xlib's own XMapWindow. The toolkit maps nothing but the demo's
// one window. main.cpp calls the toolkit as any GLUT program does: a call in
// it would tie the one portable source to X11, a preloaded library would act
// only where it is preloaded, and watching the window from another process
// would race the desktop. The icon's pixels are docs/icon.png's, converted at
// build time (CMakeLists.txt).
#include "window-icon.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <dlfcn.h>

#include <array>
#include <iterator>

namespace {

void sayWhatItIs(Display* display, Window window)
{
    // The instance is the desktop entry's name; the class, by the X
    // convention, the same capitalised (StartupWMClass in the entry).
    std::array<char, sizeof "depth-demo"> instance{"depth-demo"};
    std::array<char, sizeof "Depth-demo"> className{"Depth-demo"};
    XClassHint hint{instance.data(), className.data()};
    XSetClassHint(display, window, &hint);

    // The icon as the property holds it, made at build time: sent as it is,
    // with no copy (a copy loop is one the compiler turns into a memcpy call
    // of a size it cannot check, on the architectures where a long is 32 bits).
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(windowIcon), static_cast<int>(std::size(windowIcon)));
}

} // namespace

extern "C" int XMapWindow(Display* display, Window window)
{
    using Map = int (*)(Display*, Window);
    static const auto xlibs = reinterpret_cast<Map>(dlsym(RTLD_NEXT, "XMapWindow"));
    sayWhatItIs(display, window);
    return xlibs(display, window);
}
