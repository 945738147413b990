/*
 * Filters a semicolon-separated platform list entry by entry, keeping its order, and drops the
 * Wayland entries unless the environment leads to a compositor's socket.
 */
#include "platform_choice.h"

#include <QByteArrayList>
#include <sys/stat.h>

namespace {

bool IsSocket(const QByteArray &path)
{
    struct stat status{};
    return ::stat(path.constData(), &status) == 0 && S_ISSOCK(status.st_mode);
}

// Where the Wayland client library would look for the compositor, as it looks.
bool WaylandCompositorReachable()
{
    // This variable hands over a connection that is already open, so there is no path to check.
    if (!qgetenv("WAYLAND_SOCKET").isEmpty())
        return true;
    QByteArray display = qgetenv("WAYLAND_DISPLAY");
    if (display.isEmpty())
        display = "wayland-0";
    if (display.startsWith('/'))
        return IsSocket(display);
    const QByteArray runtimeDir = qgetenv("XDG_RUNTIME_DIR");
    return runtimeDir.startsWith('/') && IsSocket(runtimeDir + '/' + display);
}

bool CanStart(const QByteArray &entry)
{
    // Options after a colon don't count for the test, but the entry is passed on with them.
    const QByteArray name = entry.split(':').first().trimmed();
    return !name.startsWith("wayland") || WaylandCompositorReachable();
}

} // namespace

QByteArray PlatformsThatCanStart(const QByteArray &named)
{
    QByteArrayList platforms;
    for (const QByteArray &entry : named.split(';'))
        if (!entry.isEmpty() && CanStart(entry))
            platforms << entry;
    // Without a compositor, "wayland;xcb" becomes "xcb;offscreen"; an empty list becomes
    // "offscreen".
    if (!platforms.contains("offscreen"))
        platforms << "offscreen";
    return platforms.join(';');
}
