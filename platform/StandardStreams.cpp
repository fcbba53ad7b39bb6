#include "platform/StandardStreams.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

void StandardStreams::openMissing()
{
    for (int stream = 0; stream <= 2; ++stream) {
        if (::fcntl(stream, F_GETFD) >= 0 || errno != EBADF)
            continue;
        // The lowest free number is taken, which is this one, as the lower ones are open.
        const int opened = ::open("/dev/null", O_RDWR);
        if (opened < 0)
            return;
        if (opened != stream) {
            ::dup2(opened, stream);
            ::close(opened);
        }
    }
}

} // namespace platform
