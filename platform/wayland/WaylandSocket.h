#pragma once

#include <string>
#include <string_view>

namespace platform::wayland {

// Asked before the toolkit starts on Wayland, which aborts the whole program when no
// compositor answers. The one line to print when none does; empty when one does.
std::string compositorProblem(std::string_view program);

} // namespace platform::wayland
