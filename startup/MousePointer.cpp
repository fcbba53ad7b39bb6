/*
 * Steps the pointer counter until it is negative to hide, or non-negative to show.
 */
#include "startup/MousePointer.h"

#include "platform/Program.h"

namespace vortisk {

void HideMousePointer()
{
    while (platform::ShowCursor(false) >= 0) {
    }
}

void ShowMousePointer()
{
    while (platform::ShowCursor(true) < 0) {
    }
}

} // namespace vortisk
