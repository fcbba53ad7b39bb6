#pragma once

#include <utility>

namespace platform {

// Runs an event procedure where the form set one, and only while its window takes
// events (loaded, the program not ending): no procedure runs after the end.
template <typename Procedure, typename... Arguments>
void runEventProcedure(bool windowTakesEvents, const Procedure& procedure, Arguments&&... arguments)
{
    if (windowTakesEvents && procedure)
        procedure(std::forward<Arguments>(arguments)...);
}

} // namespace platform
