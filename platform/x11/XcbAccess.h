#pragma once

#include <cstdint>
#include <vector>

struct xcb_connection_t;

namespace platform::x11 {

// The toolkit's own connection to the X server; null when the program does not run on X.
xcb_connection_t* xcbConnection();

// The root window of every X screen of the connection.
std::vector<std::uint32_t> rootWindows(xcb_connection_t* connection);

// The number of the X screen the toolkit opens its windows on: the one DISPLAY names.
int defaultScreen(xcb_connection_t* connection);

} // namespace platform::x11
