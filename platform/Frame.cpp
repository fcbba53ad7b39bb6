/*
 * Draws a sunken box filled with the background colour, which is held here until there is a widget
 * to take it.
 */
#include "platform/Frame.h"

#include "platform/qt/PanelWidget.h"
#include "platform/qt/QtConversions.h"

namespace platform {

Frame::~Frame() = default;

QWidget* Frame::createWidget(QWidget* parent)
{
    auto* frame = new PanelWidget(parent);
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    // Without this Qt would leave a child widget's background unpainted and the palette's Window
    // colour would not show.
    frame->setAutoFillBackground(true);
    return frame;
}

void Frame::applyProperties()
{
    auto* frame = widget();
    if (!frame)
        return;
    QPalette palette = frame->palette();
    palette.setColor(QPalette::Window, toQColor(backColor_));
    frame->setPalette(palette);
}

void Frame::setBackColor(std::uint32_t color)
{
    backColor_ = color;
    applyProperties();
}

} // namespace platform
