#pragma once

// Draws a picture control.

#include "platform/qt/ScaledPictureCache.h"
#include "platform/qt/SmoothScaler.h"

#include <QWidget>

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

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QRect pictureArea() const;
    QSize naturalSize(const QImage& image) const;
    QRect paintedPart() const;
    void updateOpacity();
    void recordMove(ChangeRecord& record, QRect before) const;
    void drawScaled(QPainter& painter, const QImage& image, QRect area, QRect dirty);

    PictureControl& control_;
    QRect frame_;
    ScaledPictureCache cache_;
    SmoothScaler scaler_;
    QImage buffer_;
    QImage averaged_;
    qint64 averagedFrom_ = 0;
    bool pressed_ = false;
};

} // namespace platform
