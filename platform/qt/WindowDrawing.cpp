/*
 * Settles frame by frame who paints a window, and draws it to match. `look` keeps the verdict of
 * `plainPicture` in `drawsItself_` and switches the widget's updates accordingly; `draw` fills the
 * colour and renders the controls over it only while the toolkit paints. `pictureLayer` and
 * `drawPicture` ask `plainPicture` again, so a picture gone since `look` gives an empty layer or
 * no pixels.
 */
#include "platform/qt/WindowDrawing.h"

#include "platform/qt/PictureWidget.h"
#include "platform/qt/QtConversions.h"

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QWidget>

namespace platform {

WindowDrawing::WindowDrawing(QWidget& window) : window_(&window) {}

// The widget may be gone first, which leaves `window_` null. A surviving one would otherwise stay
// with its updates off.
WindowDrawing::~WindowDrawing()
{
    if (window_ && drawsItself_)
        window_->setUpdatesEnabled(true);
}

std::optional<PictureWidget*> WindowDrawing::plainPicture() const
{
    if (!window_->isVisible())
        return std::nullopt;
    PictureWidget* found = nullptr;
    for (QObject* object : window_->children()) {
        if (!object->isWidgetType())
            continue;
        auto* child = static_cast<QWidget*>(object);
        if (!child->isVisible() || child->isWindow())
            continue;
        auto* picture = dynamic_cast<PictureWidget*>(child);
        // The search goes on after a find, because a second visible child of any kind hands the
        // window back to the toolkit.
        if (found || !picture || !picture->drawsOpaque() || picture->testAttribute(Qt::WA_NativeWindow))
            return std::nullopt;
        found = picture;
    }
    return found;
}

bool WindowDrawing::look()
{
    if (!window_)
        return false;
    // A window with no visible control gives a null picture, which still counts as a value: the
    // program draws it.
    const bool itself = plainPicture().has_value();
    if (itself == drawsItself_)
        return false;
    drawsItself_ = itself;
    // With its updates off the toolkit neither paints the window off screen nor copies its
    // controls about there as they move; on again, it paints it whole.
    window_->setUpdatesEnabled(!drawsItself_);
    return true;
}

WindowDrawing::Layer WindowDrawing::pictureLayer() const
{
    PictureWidget* picture = window_ && drawsItself_ ? plainPicture().value_or(nullptr) : nullptr;
    if (!picture)
        return {};
    const QRect place = picture->geometry() & window_->rect();
    if (place.isEmpty())
        return {};
    // A 100x50 picture at (-10, 0) in an 80x60 window has its place at (0, 0), 80x50, and its part
    // at (10, 0), 80x50.
    return {place, place.translated(-picture->geometry().topLeft()), picture->size(), picture->pixelsKey()};
}

void WindowDrawing::drawPicture(QImage& target, QRect part)
{
    PictureWidget* picture = window_ && drawsItself_ ? plainPicture().value_or(nullptr) : nullptr;
    if (!picture || !picture->rect().contains(part) || !target.rect().contains(QRect(QPoint(0, 0), part.size())))
        return;
    picture->writePixels(part, reinterpret_cast<std::uint32_t*>(target.bits()), target.bytesPerLine() / 4);
}

void WindowDrawing::draw(QImage& target, const QRegion& region, std::uint32_t color)
{
    if (!window_ || region.isEmpty())
        return;
    {
        // The inner block ends this painter before `drawThroughToolkit` opens its own, since an
        // image takes one painter at a time.
        QPainter painter(&target);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        const QColor fill = toQColor(color);
        for (const QRect& rect : region)
            painter.fillRect(rect, fill);
    }
    if (!drawsItself_)
        drawThroughToolkit(target, region);
}

void WindowDrawing::drawThroughToolkit(QImage& target, const QRegion& region)
{
    // Where no control lies the window shows its colour alone: only the controls are drawn.
    QRegion controls;
    for (const QObject* child : window_->children()) {
        if (child->isWidgetType() && static_cast<const QWidget*>(child)->isVisible())
            controls += static_cast<const QWidget*>(child)->geometry();
    }
    const QRegion drawn = region & controls & window_->rect();
    if (drawn.isEmpty())
        return;
    QPainter painter(&target);
    painter.setClipRegion(region);
    rendering_ = true;
    // `render` puts the corner of the region's bounds at the given offset; passing that same
    // corner keeps the controls at their window coordinates.
    window_->render(&painter, drawn.boundingRect().topLeft(), drawn,
                    QWidget::DrawWindowBackground | QWidget::DrawChildren);
    rendering_ = false;
}

} // namespace platform
