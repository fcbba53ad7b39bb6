/*
 * Turns Qt's button, modifier and pointer state into bit masks and twips, with no state kept
 * between calls.
 */
#include "platform/qt/InputConversions.h"

#include "platform/Twips.h"

namespace platform {

int buttonCode(Qt::MouseButtons buttons)
{
    // Bits combine: left and middle held together give 1 | 4 = 5.
    return (buttons & Qt::LeftButton ? 1 : 0) | (buttons & Qt::RightButton ? 2 : 0)
        | (buttons & Qt::MiddleButton ? 4 : 0);
}

int shiftCode(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0)
        | (modifiers & Qt::AltModifier ? 4 : 0);
}

float twipsX(const QSinglePointEvent& event)
{
    // Qt gives position() relative to the widget that receives the event.
    return twipsFromPixels(event.position().x());
}

float twipsY(const QSinglePointEvent& event)
{
    return twipsFromPixels(event.position().y());
}

} // namespace platform
