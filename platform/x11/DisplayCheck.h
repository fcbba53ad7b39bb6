#pragma once

#include <string>
#include <string_view>

namespace platform::x11 {

// Asked before the toolkit starts. A window that holds the screen needs X, so the
// toolkit is told to use it whatever the user chose; other windows go where the user
// chose, and to X by default. Returns the one line to print when no display can be
// opened; empty when one can. The line starts with the program's name.
std::string displayProblem(std::string_view program, bool holdsScreen);

} // namespace platform::x11
