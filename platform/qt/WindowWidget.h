#pragma once

// The Qt widget behind a Window.

#include <QWidget>

namespace platform {

class Window;

class WindowWidget final : public QWidget {
public:
    explicit WindowWidget(Window& window);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    Window& window_;
    bool pressed_ = false;
};

} // namespace platform
