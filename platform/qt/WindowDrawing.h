#pragma once

// A window's pixels drawn by the program into memory of its own, such as a compositor's
// shared buffers. While the window shows at most one opaque picture on its colour, the
// picture's own pixels are written and the rest is filled, and the toolkit paints nothing:
// painting the window off screen and then again into the buffer costs a tick of the saver
// several times what the pixels themselves do. What changed is then told from where the
// picture is and what it shows. Any other window the toolkit paints and renders.

#include <QPointer>
#include <QRect>
#include <QRegion>

#include <cstdint>
#include <optional>

class QImage;
class QWidget;

namespace platform {

class PictureWidget;

class WindowDrawing {
public:
    explicit WindowDrawing(QWidget& window);
    ~WindowDrawing();
    WindowDrawing(const WindowDrawing&) = delete;
    WindowDrawing& operator=(const WindowDrawing&) = delete;

    struct Changes {
        // Everything is to be drawn anew: the drawing changed hands.
        bool all = false;
        // The window's pixels that changed since the last look, while the program draws.
        QRegion region;
    };
    // Once a frame, before drawing: what changed since the last look.
    Changes look();
    // The toolkit paints the window: its paint events say what changed.
    bool drawnByToolkit() const { return !drawsItself_; }
    // Draws `region` of the window (its own coordinates) into `target` from its corner; the
    // window's colour is `color`, also where the window does not reach.
    void draw(QImage& target, const QRegion& region, std::uint32_t color);
    // While drawing through the toolkit: its own paint events are not the room's.
    bool rendering() const { return rendering_; }

private:
    // The window's one opaque picture, null when it shows its colour alone; nothing when
    // the toolkit must draw it.
    std::optional<PictureWidget*> plainPicture() const;
    void drawThroughToolkit(QImage& target, const QRegion& region);

    QPointer<QWidget> window_;
    bool drawsItself_ = false;
    bool rendering_ = false;
    // What the last look saw, while the program draws.
    QPointer<PictureWidget> picture_;
    QRect place_;
    qint64 pixels_ = 0;
};

} // namespace platform
