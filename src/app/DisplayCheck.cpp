/*
 * Checks whether Qt's X11 or Wayland platform plugin can reach a display before Qt starts, so an
 * unreachable display gives one printed line instead of a process abort. CheckDisplay reads
 * QT_QPA_PLATFORM to decide which of the two may be tried, then probes DISPLAY through xcb on a
 * detached thread under a time limit, and WAYLAND_DISPLAY by connecting to its Unix socket and
 * looking for the Wayland plugin in Qt's plugin folder. When exactly one of the two works and no
 * platform was chosen, it fills platformArguments so Qt takes the working one.
 */
#include "app/DisplayCheck.h"

#include <QDir>
#include <QLibraryInfo>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

// A display on another host may not answer at all; xcb itself never gives up.
constexpr std::chrono::seconds XConnectLimit(10);

std::string Environment(const char *name)
{
    const char *value = std::getenv(name);
    return value ? value : "";
}

bool XReachable(const std::string &display)
{
    // The promise is shared with the thread, so a thread still stuck in xcb_connect after this
    // function has returned still has a live promise to set.
    auto outcome = std::make_shared<std::promise<bool>>();
    std::future<bool> reachable = outcome->get_future();
    // Detached: if the connection hangs, the program ends without waiting for it.
    std::thread([display, outcome] {
        xcb_connection_t *connection = xcb_connect(display.c_str(), nullptr);
        const bool ok = xcb_connection_has_error(connection) == 0;
        xcb_disconnect(connection);
        outcome->set_value(ok);
    }).detach();
    // False both when the connection failed and when it did not finish within XConnectLimit; get()
    // is only reached once the value is ready.
    return reachable.wait_for(XConnectLimit) == std::future_status::ready && reachable.get();
}

bool WaylandReachable(const std::string &display)
{
    // A name starting with '/' is taken as a full socket path; any other name, such as
    // "wayland-0", lives under XDG_RUNTIME_DIR.
    std::string path = display;
    if (path.empty() || path.front() != '/') {
        const std::string runtime = Environment("XDG_RUNTIME_DIR");
        if (runtime.empty())
            return false;
        path = runtime + "/" + display;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must also hold the terminating NUL, so a path of exactly its size is refused as
    // well.
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // A successful connect only shows that something listens on the socket; nothing is sent over
    // it.
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

bool WaylandPluginInstalled()
{
    const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
    // Any file named libqwayland* in the platforms folder counts as the plugin being there.
    return !platforms.entryList({QStringLiteral("libqwayland*")}, QDir::Files).isEmpty();
}

} // namespace

std::string CheckDisplay(std::vector<std::string> &platformArguments)
{
    const std::string platform = Environment("QT_QPA_PLATFORM");
    // A plain substring test, so a value naming both platforms, or none, lets both be tried.
    const bool mayUseX = platform.empty() || platform.find("xcb") != std::string::npos;
    const bool mayUseWayland = platform.empty() || platform.find("wayland") != std::string::npos;
    // offscreen, vnc, eglfs...: nothing of ours to try.
    if (!mayUseX && !mayUseWayland)
        return {};

    const std::string x = Environment("DISPLAY");
    const std::string wayland = Environment("WAYLAND_DISPLAY");
    if (x.empty() && wayland.empty())
        return "no display to open the window on (DISPLAY and WAYLAND_DISPLAY are unset).";

    const bool xOk = mayUseX && !x.empty() && XReachable(x);
    const bool waylandOk = mayUseWayland && !wayland.empty() && WaylandReachable(wayland) && WaylandPluginInstalled();
    // Only with no platform chosen and exactly one display working: for example, DISPLAY ":0"
    // unreachable and WAYLAND_DISPLAY reachable with the plugin present gives {"-platform",
    // "wayland"}. When both work, Qt keeps its own choice.
    if (platform.empty() && xOk != waylandOk)
        platformArguments = {"-platform", xOk ? "xcb" : "wayland"};
    if (xOk || waylandOk)
        return {};

    std::string tried;
    if (mayUseX && !x.empty())
        tried = "cannot connect to DISPLAY \"" + x + "\"";
    if (mayUseWayland && !wayland.empty())
        tried += (tried.empty() ? "" : "; ") + std::string("cannot use WAYLAND_DISPLAY \"") + wayland + "\"";
    // Reached when the chosen platform's variable is unset, for example QT_QPA_PLATFORM "xcb" with
    // only WAYLAND_DISPLAY set.
    if (tried.empty())
        tried = "QT_QPA_PLATFORM \"" + platform + "\" names a display that is not set";
    return "no display to open the window on (" + tried + ").";
}
