#pragma once

// Mouse and key arguments as the design's events take them.

#include <QInputEvent>
#include <QMouseEvent>

namespace platform {

// 1 left, 2 right, 4 middle.
int buttonCode(Qt::MouseButtons buttons);
// The design knows no wheel. X reports each turn of it as a press and release of
// a button of its own (4 to 7): the window or control under the pointer gets
// that button's MouseDown and Click, with this code, which no other button has.
inline constexpr int WheelButtonCode = 0;
// 1 Shift, 2 Ctrl, 4 Alt.
int shiftCode(Qt::KeyboardModifiers modifiers);
// The event position in twips from the widget's top-left corner.
float twipsX(const QSinglePointEvent& event);
float twipsY(const QSinglePointEvent& event);

} // namespace platform
