#pragma once

#include <string>
#include <string_view>

namespace platform::x11 {

// Asked once the toolkit runs, before a window that holds the screen is shown. In a
// Wayland session the X server is XWayland, which cannot take the keyboard from the
// compositor's own windows: a saver there would hide the screen while the keys went
// to a window beneath it. The one line to print then; empty on a real X server.
// Told by the toolkit alone, so a build without the X room refuses the same.
std::string screenHoldProblem(std::string_view program);

// Whether the program was started in a Wayland session, and the line that refuses it.
bool inWaylandSession();
std::string waylandRefusal(std::string_view program);

} // namespace platform::x11
