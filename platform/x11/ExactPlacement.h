#pragma once

#include <QRect>

class QWidget;

namespace platform::x11 {

// Places a top-level window at exactly these pixels of the X screen. On a scaled
// desktop the toolkit rounds a window's size from its own pixels, and no size of
// them gives some screens back: 2560 pixels at a ratio of 1.5 are 1706.67. Where
// the toolkit's pixels are the server's, or the program is not on X, it leaves
// the window to the toolkit.
void placeExactly(QWidget& window, QRect pixels);

} // namespace platform::x11
