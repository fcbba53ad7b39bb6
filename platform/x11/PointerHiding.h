#pragma once

namespace platform::x11 {

// Hides or shows the pointer over the whole display through the X server's own
// cursor hiding, on the root of every X screen. The server shows it again by
// itself when the program's connection goes, so even a killed run cannot leave
// it hidden. False where this cannot be done (not on X, or no XFixes 4).
bool setPointerHidden(bool hidden);

} // namespace platform::x11
