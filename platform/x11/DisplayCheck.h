#pragma once

#include <string>
#include <string_view>

namespace platform::x11 {

// Asked before the toolkit starts. The saver needs X to own the screen, so with an
// X display at hand the toolkit is told to use it, in a Wayland session too (through
// XWayland). Returns the one line to print when no display can be opened; empty when
// one can, or when the user chose another toolkit platform (left to the toolkit).
// The line starts with the program's name.
std::string displayProblem(std::string_view program);

} // namespace platform::x11
