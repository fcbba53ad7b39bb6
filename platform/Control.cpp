#include "platform/Control.h"

#include "platform/Label.h"
#include "platform/Twips.h"
#include "platform/Window.h"
#include "platform/qt/QtConversions.h"

#include <QWidget>

#include <optional>

namespace platform {

Control::Control(Window& owner) : owner_(owner)
{
    owner_.addControl(*this);
}

Control::Control(Window& owner, Control& container) : owner_(owner), container_(&container)
{
    owner_.addControl(*this);
}

Control::~Control()
{
    for (Control* control : owner_.controls_) {
        if (control->label_ == this)
            control->label_ = nullptr;
    }
    owner_.removeControl(*this);
    delete widget_;
}

void Control::realize()
{
    if (widget_)
        return;
    QWidget* parent = container_ ? container_->widget() : owner_.widget();
    widget_ = createWidget(parent);
    applyProperties();
    applyName();
    applyGeometry();
    widget_->setVisible(visible_ && placeable_);
}

void Control::unrealize()
{
    // The window's widget owns this one and deletes it with itself.
    widget_ = nullptr;
}

bool Control::acceptsEvents() const
{
    return owner_.acceptsEvents();
}

void Control::refreshGeometry()
{
    if (widget_)
        applyGeometry();
}

void Control::applyGeometry()
{
    // The twips stay as written; a control beyond what the toolkit can place
    // is simply not drawn until it comes back within reach. A window's view
    // scales them first, and shifts the window's own controls by its margins.
    const Window::View& view = owner_.view();
    std::optional<PixelGeometry> pixels;
    if (view.isPlain()) {
        pixels = pixelGeometry(left_, top_, width_, height_);
    } else {
        const double shiftX = container_ ? 0.0 : view.offsetX * double(twipsPerPixel());
        const double shiftY = container_ ? 0.0 : view.offsetY * double(twipsPerPixel());
        pixels = pixelGeometry(static_cast<float>(left_ * view.scale + shiftX),
                               static_cast<float>(top_ * view.scale + shiftY), static_cast<float>(width_ * view.scale),
                               static_cast<float>(height_ * view.scale));
    }
    if (pixels)
        placeWidget(pixels->x, pixels->y, pixels->width, pixels->height);
    if (placeable_ != pixels.has_value()) {
        placeable_ = pixels.has_value();
        widget_->setVisible(visible_ && placeable_);
    }
}

void Control::placeWidget(int x, int y, int width, int height)
{
    widget_->setGeometry(x, y, width, height);
}

void Control::setGeometry(float left, float top, float width, float height)
{
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    if (widget_)
        applyGeometry();
}

void Control::move(float left, float top)
{
    setGeometry(left, top, width_, height_);
}
void Control::move(float left, float top, float width, float height)
{
    setGeometry(left, top, width, height);
}

void Control::setLabelledBy(const Label& label)
{
    label_ = &label;
    applyName();
}

void Control::applyName()
{
    if (!widget_)
        return;
    const std::string name = label_ ? label_->caption() : spokenName();
    // A box whose edit field takes the focus for it is heard through that field.
    QWidget* heard = widget_->focusProxy() ? widget_->focusProxy() : widget_;
    heard->setAccessibleName(toQString(name));
}

void Control::renameLabelled() const
{
    for (Control* control : owner_.controls_) {
        if (control->label_ == this)
            control->applyName();
    }
}

void Control::setVisible(bool visible)
{
    visible_ = visible;
    if (widget_)
        widget_->setVisible(visible && placeable_);
}

} // namespace platform
