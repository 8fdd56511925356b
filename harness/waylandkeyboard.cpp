// SPDX-License-Identifier: MIT
#include "compositor.h"
#include "keyboard.h"

#include <stdexcept>

#ifdef DEPTH_DEMO_WITH_WAYLAND

#include "fake-input-client-protocol.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstring>
#include <ctime>
#include <filesystem>

namespace harness {

namespace {

// A client of the compositor with the globals that a keyboard needs.
class WaylandKeyboard : public Keyboard {
public:
    explicit WaylandKeyboard(const std::filesystem::path& socket)
        : display_(wl_display_connect(socket.c_str()))
    {
        if (display_ == nullptr) {
            // The destructor does not run when a constructor throws, but without a connection
            // there is nothing to release yet.
            throw std::runtime_error("cannot connect to the Wayland compositor at " + socket.string());
        }
        registry_ = wl_display_get_registry(display_);
        // libwayland keeps the pointer to the listener and makes no copy, so it has to outlive the
        // constructor; static sees to that. Globals that are withdrawn later are ignored.
        static const wl_registry_listener listener{announced, [](void*, wl_registry*, uint32_t) {}};
        wl_registry_add_listener(registry_, &listener, this);
        // The compositor announces its globals before it answers this round trip, so announced()
        // has run for each of them when the constructor returns. The use functions rely on that
        // when they test for null.
        wl_display_roundtrip(display_);
    }

    // Objects go before the connection they belong to, and the keyboard before its manager. The
    // null tests are needed because a compositor may offer only some of the globals, and keyboard_
    // exists only after useVirtualKeyboard().
    ~WaylandKeyboard() override
    {
        if (keyboard_ != nullptr) {
            zwp_virtual_keyboard_v1_destroy(keyboard_);
        }
        if (keyboards_ != nullptr) {
            zwp_virtual_keyboard_manager_v1_destroy(keyboards_);
        }
        if (fakeInput_ != nullptr) {
            org_kde_kwin_fake_input_destroy(fakeInput_);
        }
        if (seat_ != nullptr) {
            wl_seat_destroy(seat_);
        }
        wl_registry_destroy(registry_);
        wl_display_disconnect(display_);
    }
    WaylandKeyboard(const WaylandKeyboard&) = delete;
    WaylandKeyboard& operator=(const WaylandKeyboard&) = delete;

    // KWin's fake input, authenticated.
    void useFakeInput()
    {
        // Still null if the global was announced in a version below 4, too.
        if (fakeInput_ == nullptr) {
            throw std::runtime_error("the compositor offers no org_kde_kwin_fake_input (KWin offers it to every "
                                     "client only with KWIN_WAYLAND_NO_PERMISSION_CHECKS=1)");
        }
        org_kde_kwin_fake_input_authenticate(fakeInput_, "depth-demo tests", "to type the keys of a test");
        sync();
    }

    // A virtual keyboard on the seat, with the default keymap.
    void useVirtualKeyboard()
    {
        if (keyboards_ == nullptr || seat_ == nullptr) {
            throw std::runtime_error("the compositor offers no zwp_virtual_keyboard_manager_v1 and wl_seat");
        }
        keyboard_ = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(keyboards_, seat_);
        xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        // Null names leave the layout to xkbcommon's defaults, which the XKB_DEFAULT_ environment
        // variables can change. Each step passes a null on to the next, so one test of text covers
        // all three.
        xkb_keymap* keymap =
            context != nullptr ? xkb_keymap_new_from_names(context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
        char* text = keymap != nullptr ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1) : nullptr;
        // The text is an allocation of its own, so the keymap and context can go before it is
        // used. Both calls accept null.
        xkb_keymap_unref(keymap);
        xkb_context_unref(context);
        if (text == nullptr) {
            throw std::runtime_error("xkbcommon could not make the default keymap");
        }
        // The keymap format wants the terminating NUL, so it is counted, written and announced as
        // part of the size.
        const std::size_t size = std::strlen(text) + 1;
        const int fd = memfd_create("keymap", MFD_CLOEXEC);
        // A short write counts as a failure: half a keymap would be no use to the compositor.
        const bool written = fd >= 0 && write(fd, text, size) == static_cast<ssize_t>(size);
        std::free(text); // NOLINT(cppcoreguidelines-no-malloc): xkbcommon's own allocation
        if (!written) {
            if (fd >= 0) {
                close(fd);
            }
            throw std::runtime_error("cannot hand the keymap to the compositor");
        }
        // The protocol refuses keys from a virtual keyboard that has no keymap, so this must come
        // before the first key(). The descriptor stays open until the round trip has delivered it.
        zwp_virtual_keyboard_v1_keymap(keyboard_, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, static_cast<uint32_t>(size));
        sync();
        close(fd);
    }

    // Sends the key by whichever protocol was set up: keyboard_ is set only by
    // useVirtualKeyboard(), so null means fake input. One of the use functions must have succeeded
    // first, as both factories below ensure.
    void key(unsigned code, bool pressed) override
    {
        const uint32_t state = pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED;
        if (keyboard_ != nullptr) {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            // For example, 12 s and 345000000 ns give 12345. The cast wraps after about 49.7 days,
            // which is harmless as the protocol's timestamps have no fixed base.
            const auto milliseconds = static_cast<uint32_t>((now.tv_sec * 1000) + (now.tv_nsec / 1000000));
            zwp_virtual_keyboard_v1_key(keyboard_, milliseconds, code, state);
        } else {
            org_kde_kwin_fake_input_keyboard_key(fakeInput_, code, state);
        }
        // Waits for each key, so that a refusal by the compositor is thrown from the key that
        // caused it.
        sync();
    }

    std::string describe() const override
    {
        return keyboard_ != nullptr ? "the virtual keyboard protocol" : "KWin's fake input protocol";
    }

private:
    // Called once for each global, from within the constructor's round trip; data is the object
    // given to wl_registry_add_listener. Globals not named here are passed over.
    static void announced(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
    {
        auto* self = static_cast<WaylandKeyboard*>(data);
        const std::string which = interface;
        // On a compositor with several seats, the first one announced is kept.
        if (which == wl_seat_interface.name && self->seat_ == nullptr) {
            self->seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        } else if (which == org_kde_kwin_fake_input_interface.name && version >= 4) {
            self->fakeInput_ = static_cast<org_kde_kwin_fake_input*>(
                wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
        } else if (which == zwp_virtual_keyboard_manager_v1_interface.name) {
            self->keyboards_ = static_cast<zwp_virtual_keyboard_manager_v1*>(
                wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
        }
    }

    // Returns once the compositor has handled all that was sent.
    void sync()
    {
        // The round trip blocks until the compositor answers, and is negative once the connection
        // has failed. wl_display_get_error then gives an errno value, which strerror can put into
        // words.
        if (wl_display_roundtrip(display_) < 0) {
            throw std::runtime_error("the Wayland compositor closed the connection: " +
                                     std::string(std::strerror(wl_display_get_error(display_))));
        }
    }

    wl_display* display_;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    org_kde_kwin_fake_input* fakeInput_ = nullptr;
    zwp_virtual_keyboard_manager_v1* keyboards_ = nullptr;
    zwp_virtual_keyboard_v1* keyboard_ = nullptr;
};

} // namespace

std::unique_ptr<Keyboard> fakeInputKeyboard(const Compositor& compositor)
{
    auto keyboard = std::make_unique<WaylandKeyboard>(compositor.waylandSocket());
    // If the set-up throws, the unique_ptr destroys the half-ready keyboard and so closes its
    // connection.
    keyboard->useFakeInput();
    return keyboard;
}

std::unique_ptr<Keyboard> virtualKeyboard(const Compositor& compositor)
{
    auto keyboard = std::make_unique<WaylandKeyboard>(compositor.waylandSocket());
    keyboard->useVirtualKeyboard();
    return keyboard;
}

} // namespace harness

#else

namespace harness {

namespace {

// As this is marked noreturn, the two functions below need no return value.
[[noreturn]] void missing()
{
    throw std::runtime_error("the harness was built without the Wayland client libraries, which type into KWin and "
                             "sway: script/bootstrap desktops installs them, and script/build builds the harness "
                             "with them");
}

} // namespace

// The same signatures as in the build with Wayland, so callers compile and link either way and
// learn of the lack only when they ask for a keyboard.
std::unique_ptr<Keyboard> fakeInputKeyboard(const Compositor& /*compositor*/)
{
    missing();
}

std::unique_ptr<Keyboard> virtualKeyboard(const Compositor& /*compositor*/)
{
    missing();
}

} // namespace harness

#endif
