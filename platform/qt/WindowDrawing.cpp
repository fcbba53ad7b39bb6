#include "platform/qt/WindowDrawing.h"

#include "platform/qt/PictureWidget.h"
#include "platform/qt/QtConversions.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

namespace platform {

WindowDrawing::WindowDrawing(QWidget& window) : window_(&window) {}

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
        if (found || !picture || !picture->drawsOpaque() || picture->testAttribute(Qt::WA_NativeWindow))
            return std::nullopt;
        found = picture;
    }
    return found;
}

WindowDrawing::Changes WindowDrawing::look()
{
    if (!window_)
        return {};
    const std::optional<PictureWidget*> plain = plainPicture();
    PictureWidget* picture = plain.value_or(nullptr);
    const QRect place = picture ? picture->geometry() : QRect();
    const qint64 pixels = picture ? picture->pixelsKey() : 0;
    Changes changes;
    if (plain.has_value() != drawsItself_) {
        drawsItself_ = plain.has_value();
        // With its updates off the toolkit neither paints the window off screen nor copies
        // its controls about there as they move; on again, it paints it whole.
        window_->setUpdatesEnabled(!drawsItself_);
        changes.all = true;
    } else if (drawsItself_ && (picture != picture_ || place != place_ || pixels != pixels_)) {
        changes.region = QRegion(place_) + place;
    }
    picture_ = picture;
    place_ = place;
    pixels_ = pixels;
    return changes;
}

void WindowDrawing::draw(QImage& target, const QRegion& region, std::uint32_t color)
{
    if (!window_ || region.isEmpty())
        return;
    PictureWidget* picture = drawsItself_ ? plainPicture().value_or(nullptr) : nullptr;
    const QRect shown = picture ? picture->geometry() & window_->rect() : QRect();
    {
        QPainter painter(&target);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        const QColor fill = toQColor(color);
        for (const QRect& rect : region - shown)
            painter.fillRect(rect, fill);
    }
    if (!drawsItself_) {
        drawThroughToolkit(target, region);
        return;
    }
    if (!picture)
        return;
    const QPoint corner = picture->geometry().topLeft();
    auto* pixels = reinterpret_cast<std::uint32_t*>(target.bits());
    const qsizetype stride = target.bytesPerLine() / 4;
    for (const QRect& rect : region& shown& target.rect())
        picture->writePixels(rect.translated(-corner), pixels + rect.top() * stride + rect.left(), stride);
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
    window_->render(&painter, drawn.boundingRect().topLeft(), drawn,
                    QWidget::DrawWindowBackground | QWidget::DrawChildren);
    rendering_ = false;
}

} // namespace platform
