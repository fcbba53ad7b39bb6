/*
 * Paints a picture control and turns mouse input into the control's events. Each paint reads
 * border, stretch and picture afresh from the control, draws the frame, then the picture clipped
 * inside it. A press is remembered until its release, which decides whether a click is raised.
 */
#include "platform/PictureWidget.h"

#include "platform/InputConversions.h"
#include "platform/PictureControl.h"
#include "platform/PictureData.h"

#include <QPaintEvent>
#include <QPainter>

namespace platform {

namespace {
constexpr int borderPixels = 2;
}

PictureWidget::PictureWidget(PictureControl& control, QWidget* parent) : QWidget(parent), control_(control)
{
    // Without tracking, Qt sends moves only while a button is held.
    setMouseTracking(true);
}

void PictureWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setClipRegion(event->region());
    QRect inside = rect();
    if (control_.borderStyle() == PictureControl::BorderStyle::FixedSingle) {
        painter.setPen(QColor(128, 128, 128));
        // A one-pixel pen draws a rectangle one pixel wider and higher than its size, hence the
        // extra -1: in a 10 by 10 widget the frames cover pixels 0 to 9 and 1 to 8, leaving 2 to 7
        // for the picture.
        painter.drawRect(inside.adjusted(0, 0, -1, -1));
        painter.setPen(Qt::black);
        painter.drawRect(inside.adjusted(1, 1, -2, -2));
        inside = inside.adjusted(borderPixels, borderPixels, -borderPixels, -borderPixels);
    }
    const PictureData* data = control_.picture().data();
    if (!data || data->image.isNull() || inside.isEmpty())
        return;
    painter.setClipRect(inside, Qt::IntersectClip);
    if (control_.stretch()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(inside, data->image);
    } else {
        painter.drawImage(inside.topLeft(), data->image);
    }
}

void PictureWidget::mousePressEvent(QMouseEvent* event)
{
    pressed_ = true;
    control_.raiseMouseDown(buttonCode(event->button()), shiftCode(event->modifiers()), twipsX(*event), twipsY(*event));
}

void PictureWidget::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = pressed_ && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click)
        control_.raiseClick();
}

void PictureWidget::mouseMoveEvent(QMouseEvent* event)
{
    // A move has no button of its own, so the buttons held down are passed.
    control_.raiseMouseMove(buttonCode(event->buttons()), shiftCode(event->modifiers()), twipsX(*event), twipsY(*event));
}

} // namespace platform
