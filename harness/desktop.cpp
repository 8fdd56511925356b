// SPDX-License-Identifier: MIT
#include "desktop.h"

#include "compositor.h"
#include "windowmanager.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <stdexcept>

namespace harness {

namespace {

// An X server of the test's own, with a window manager on it or none.
class ServerDesktop final : public Desktop {
public:
    explicit ServerDesktop(const DesktopOptions& options)
        : server_(options.server)
    {
        if (!options.windowManager.empty()) {
            windowManager_.emplace(server_, options.windowManager);
        }
        // No held key repeats (xset r off). XTest's press and release of a key
        // are two requests, and a test held up between them for longer than
        // the repeat delay (on a busy machine) would have the key repeat: a D
        // would switch the depth test twice. After the window manager's start,
        // since some turn repeating on as they start (metacity and marco, with
        // their XKB controls; mutter from its settings, its row below). A test
        // that wants repeats turns them on (XClient::setKeyRepeat).
        XClient(server_.display()).stopKeyRepeat();
    }

    const std::string& display() const override { return server_.display(); }
    const std::string& authority() const override { return noAuthority_; }
    std::vector<std::string> clientEnvironment() const override { return {server_.displayVariable()}; }
    XServer& server() override { return server_; }

    // XTest's keys reach whatever window has the focus.
    bool typesKeys() const override { return true; }
    std::string whyNoKeys() const override { return {}; }

    void press(XClient& client, Window window, const Key& key) override
    {
        client.focus(window);
        client.tap(key);
    }

    void close(XClient& client, Window window) override
    {
        if (client.supports("_NET_CLOSE_WINDOW")) {
            client.closeThroughWindowManager(window);
        } else {
            client.requestClose(window);
        }
    }

    std::string describe() const override { return windowManager_ ? windowManager_->describe() : std::string(); }

private:
    XServer server_;
    std::optional<WindowManager> windowManager_;
    std::string noAuthority_;
};

} // namespace

const std::vector<DesktopRow>& desktopRows()
{
    static const std::vector<DesktopRow> rows = [] {
        std::vector<DesktopRow> all;
        const auto& windowManagers = windowManagerRows();
        std::transform(windowManagers.begin(), windowManagers.end(), std::back_inserter(all), [](const auto& row) {
            return DesktopRow{row.name, DesktopOptions{{}, row.name}, row.packages, row.needs};
        });
        const auto& compositors = compositorRows();
        std::transform(compositors.begin(), compositors.end(), std::back_inserter(all), [](const auto& row) {
            std::string name = "Wayland_" + row.name;
            std::replace(name.begin(), name.end(), '-', '_'); // (gnome-shell): a test's name has none
            return DesktopRow{name, DesktopOptions{{}, {}, row.name}, row.packages, row.needs};
        });
        return all;
    }();
    return rows;
}

const DesktopRow& desktopRow(const std::string& name)
{
    return rowNamed(desktopRows(), name, "desktop");
}

std::unique_ptr<Desktop> startDesktop(const DesktopOptions& options)
{
    if (!options.compositor.empty()) {
        return std::make_unique<Compositor>(compositorRow(options.compositor), options.applications);
    }
    return std::make_unique<ServerDesktop>(options);
}

} // namespace harness
