#pragma once

// The Qt widget behind a Window.

#include "platform/x11/DirectPut.h"
#include "platform/x11/ServerFill.h"

#include <QPointer>
#include <QRegion>
#include <QWidget>

namespace platform {

class PictureWidget;
class Window;

class WindowWidget final : public QWidget {
public:
    explicit WindowWidget(Window& window);

    // The window's colour changed: what its controls leave uncovered takes it.
    void backColorChanged();
    // Whether screen readers are told the window is a dialog.
    bool isDialog() const;
    // A picture control's widget moved or changed size, or its picture changed.
    void pictureMoved();
    void pictureChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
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
    // The one picture that alone covers what is not background, drawn by
    // the program itself; null where the toolkit must paint.
    PictureWidget* directPicture() const;
    bool startDrawingDirectly(bool painted);
    void stopDrawingDirectly();
    bool drawDirectly();
    void releaseOwnPixels();
    void requestFrame();

    Window& window_;
    x11::ServerFill serverFill_;
    // The X server holds a newer background than this widget's own pixels.
    bool ownPixelsStale_ = false;
    bool fillPending_ = false;
    // Where the opaque controls were when the window was last painted.
    QRegion shownOpaque_;
    // While the window draws its one picture itself, the toolkit paints nothing:
    // each frame puts the picture's new pixels and fills what it left.
    x11::DirectPut directPut_;
    bool direct_ = false;
    bool directWhole_ = false;
    bool directPictureStale_ = false;
    bool frameRequested_ = false;
    QPointer<PictureWidget> directPictureWidget_;
    QRect directShown_;
    std::uint32_t directColor_ = 0;
    bool pressed_ = false;
    QPointer<QWidget> framePressed_;
};

} // namespace platform
