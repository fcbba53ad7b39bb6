#pragma once

// Mouse and key arguments as the design's events take them.

#include <QInputEvent>
#include <QMouseEvent>

namespace platform {

// 1 left, 2 right, 4 middle.
int buttonCode(Qt::MouseButtons buttons);
// 1 Shift, 2 Ctrl, 4 Alt.
int shiftCode(Qt::KeyboardModifiers modifiers);
// The event position in twips from the widget's top-left corner.
float twipsX(const QMouseEvent& event);
float twipsY(const QMouseEvent& event);

} // namespace platform
