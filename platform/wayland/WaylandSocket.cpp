#include "platform/wayland/WaylandSocket.h"

#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform::wayland {

namespace {

// Where libwayland looks: WAYLAND_DISPLAY as a path, or a name in the runtime folder.
std::string socketPath(const std::string& name)
{
    if (name.starts_with('/'))
        return name;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return {};
    return std::string(runtime) + "/" + name;
}

bool answers(const std::string& path)
{
    sockaddr_un address{};
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

} // namespace

std::string compositorProblem(std::string_view program)
{
    // A connection handed over by whoever started us is theirs to vouch for.
    if (const char* handed = std::getenv("WAYLAND_SOCKET"); handed && *handed)
        return {};
    const char* chosen = std::getenv("WAYLAND_DISPLAY");
    const std::string name = chosen && *chosen ? chosen : "wayland-0";
    if (answers(socketPath(name)))
        return {};
    return std::string(program) + ": cannot connect to the Wayland display \"" + name + "\"";
}

} // namespace platform::wayland
