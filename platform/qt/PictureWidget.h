#pragma once

// Draws a picture control.

#include "platform/qt/ScaledPictureCache.h"
#include "platform/qt/SmoothScaler.h"

#include <QWidget>

#include <cstdint>

namespace platform {

class ChangeRecord;
class PictureControl;

class PictureWidget final : public QWidget {
public:
    PictureWidget(PictureControl& control, QWidget* parent);

    // The picture, the scaling or the border changed.
    void pictureChanged();
    // The control's own rectangle in its parent; the widget covers what of it is painted.
    void placeInFrame(QRect frame);
    QRect frame() const { return frame_; }

    // Every pixel painted and none seen through: what writePixels can give.
    bool drawsOpaque() const;
    // The pixels paintEvent draws in `part` (widget coordinates), rows `stride` apart.
    void writePixels(QRect part, std::uint32_t* target, qsizetype stride);
    // Names the pixels drawn: the same key at the same geometry draws the same.
    qint64 pixelsKey() const;
    // The picture drawn at its own size from the widget's corner; null when scaled.
    const QImage* unscaledImage() const;
    // The window puts this widget's pixels itself; the toolkit paints none.
    void setDrawnByWindow(bool drawn);
    // A turn of the wheel at `position` (widget coordinates), anywhere in the frame.
    void wheelTurned(QPointF position, Qt::KeyboardModifiers modifiers);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QRect pictureArea() const;
    QSize naturalSize(const QImage& image) const;
    QRect paintedPart() const;
    bool coversAll() const;
    void updateOpacity();
    void recordMove(ChangeRecord& record, QRect before) const;
    void drawScaled(QPainter& painter, const QImage& image, QRect area, QRect dirty);
    void writeScaled(const QImage& image, QSize size, QRect part, std::uint32_t* pixels, qsizetype stride);

    PictureControl& control_;
    QRect frame_;
    ScaledPictureCache cache_;
    SmoothScaler scaler_;
    QImage buffer_;
    QImage averaged_;
    qint64 averagedFrom_ = 0;
    bool pressed_ = false;
    bool drawnByWindow_ = false;
};

} // namespace platform
