#pragma once

// A window's pixels drawn by the program into memory of its own, such as a compositor's
// shared buffers. While the window shows at most one opaque picture on its colour, the
// toolkit paints nothing: painting the window off screen and then again into the buffer
// costs a tick of the saver several times what the pixels themselves do. The window is then
// drawn as two layers: its colour everywhere, and above it the picture's own pixels, which
// a compositor moves without a pixel drawn. Any other window the toolkit paints and renders.

#include <QPointer>
#include <QRect>

#include <cstdint>
#include <optional>

class QImage;
class QRegion;
class QWidget;

namespace platform {

class PictureWidget;

class WindowDrawing {
public:
    explicit WindowDrawing(QWidget& window);
    ~WindowDrawing();
    WindowDrawing(const WindowDrawing&) = delete;
    WindowDrawing& operator=(const WindowDrawing&) = delete;

    // Once a frame, before drawing. True when the drawing changed hands between the toolkit
    // and the program: everything is to be drawn anew.
    bool look();
    // The toolkit paints the window: its paint events say what changed.
    bool drawnByToolkit() const { return !drawsItself_; }
    // Draws `region` of the window (its own coordinates) into `target` from its corner; the
    // window's colour is `color`, also where the window does not reach. While the program
    // draws, that is the colour alone: the picture is a layer of its own above it.
    void draw(QImage& target, const QRegion& region, std::uint32_t color);

    // The picture's layer while the program draws: empty where there is none.
    struct Layer {
        QRect place; // in the window, within it
        QRect part; // of the picture, of the place's size
        QSize size; // of the whole picture
        qint64 pixels = 0; // the same at the same size and part shows the same
    };
    Layer pictureLayer() const;
    // The picture's pixels of `part` into `target`, from its corner.
    void drawPicture(QImage& target, QRect part);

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
};

} // namespace platform
