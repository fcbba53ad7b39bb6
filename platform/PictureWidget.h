#pragma once

// Private to the platform layer: draws a picture control.

#include <QWidget>

namespace platform {

class PictureControl;

class PictureWidget final : public QWidget {
public:
    PictureWidget(PictureControl& control, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    PictureControl& control_;
    bool pressed_ = false;
};

} // namespace platform
