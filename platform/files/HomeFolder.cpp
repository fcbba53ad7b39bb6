/*
 * Resolves the home folder on each call, asking the password database only when the environment
 * gives nothing.
 */
#include "platform/files/HomeFolder.h"

#include <QtGlobal>

#include <cerrno>
#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace platform {

QByteArray homeFolder()
{
    const QByteArray home = qgetenv("HOME");
    if (!home.isEmpty())
        return home;
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // ERANGE means the buffer was too small; from 16384 it doubles up to 1048576, then gives up.
    while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE
           && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (!found || !found->pw_dir)
        return {};
    // Copied, since pw_dir points into the local buffer.
    return QByteArray(found->pw_dir);
}

} // namespace platform
