/*
 * Keeps a control's picture, stretch and border settings and tells its PictureWidget of each
 * change; the widget reads them back when it paints. While stretch is off, the control's size
 * follows the picture's. Mouse events return from the widget through the raise methods to the
 * callbacks set on the control.
 */
#include "platform/PictureControl.h"

#include "platform/Twips.h"
#include "platform/qt/PictureWidget.h"

namespace platform {

PictureControl::~PictureControl() = default;

QWidget* PictureControl::createWidget(QWidget* parent)
{
    return new PictureWidget(*this, parent);
}

void PictureControl::applyProperties()
{
    // The natural size depends on the screen's resolution, known once the window loads.
    if (!stretch_)
        sizeToPicture();
}

void PictureControl::placeWidget(int x, int y, int width, int height)
{
    static_cast<PictureWidget*>(widget())->placeInFrame(QRect(x, y, width, height));
}

void PictureControl::sizeToPicture()
{
    if (picture_.isNull())
        return;
    // The frame takes its pixels on both sides: a bordered picture 100 pixels wide needs 104,
    // turned into twips for move().
    const int border = borderStyle_ == BorderStyle::FixedSingle ? 2 * BorderPixels : 0;
    move(left(), top(), twipsFromPixels(picture_.width() + border), twipsFromPixels(picture_.height() + border));
}

void PictureControl::setPicture(const Picture& picture)
{
    picture_ = picture;
    if (!stretch_)
        sizeToPicture();
    refreshWidget();
}

void PictureControl::setStretch(bool stretch)
{
    stretch_ = stretch;
    refreshWidget();
}

void PictureControl::setBorderStyle(BorderStyle style)
{
    borderStyle_ = style;
    refreshWidget();
}

void PictureControl::refreshWidget()
{
    // Before the widget exists there is nothing to redraw; the values wait in the fields.
    if (auto* pictureWidget = static_cast<PictureWidget*>(widget()))
        pictureWidget->pictureChanged();
}

void PictureControl::raiseClick()
{
    raise(onClick);
}

void PictureControl::raiseMouseDown(int button, int shift, float x, float y)
{
    raise(onMouseDown, button, shift, x, y);
}

void PictureControl::raiseMouseMove(int button, int shift, float x, float y)
{
    raise(onMouseMove, button, shift, x, y);
}

} // namespace platform
