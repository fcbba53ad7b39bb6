#pragma once

// The Qt widget behind a Window.

#include "platform/x11/ServerFill.h"

#include <QPointer>
#include <QRegion>
#include <QWidget>

namespace platform {

class Window;

class WindowWidget final : public QWidget {
public:
    explicit WindowWidget(Window& window);

    // The window's colour changed: what its controls leave uncovered takes it.
    void backColorChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The window's pixels that its visible controls paint, all or in part.
    struct Coverage {
        QRegion opaque;
        QRegion seeThrough;
    };
    Coverage coverage() const;
    void fillBackground();
    // The picture control whose frame, beyond what its widget covers, holds the point.
    QWidget* frameAt(QPoint position) const;
    bool forward(QMouseEvent* event, QWidget* target);

    Window& window_;
    x11::ServerFill serverFill_;
    // The X server holds a newer background than this widget's own pixels.
    bool ownPixelsStale_ = false;
    bool fillPending_ = false;
    // Where the opaque controls were when the window was last painted.
    QRegion shownOpaque_;
    bool pressed_ = false;
    QPointer<QWidget> framePressed_;
};

} // namespace platform
