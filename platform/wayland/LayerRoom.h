#pragma once

#include "platform/qt/WindowDrawing.h"
#include "platform/wayland/Display.h"
#include "platform/wayland/LayerSurface.h"
#include "platform/wayland/Room.h"
#include "platform/wayland/Seat.h"
#include "platform/wayland/ShellHolder.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QTemporaryFile>
#include <QTimer>

#include <memory>
#include <vector>

class QWidget;

namespace platform::wayland {

// A saver run on a compositor with the wlr layer shell. The toolkit draws off screen; every
// output is covered by an overlay surface of ours: the splash at its place on the primary
// output, the saver window over the primary output and its colour over every other one.
// Input on them reaches the windows' own handlers, and a keyboard taken away ends the run.
class LayerRoom final : public QObject, public Room, public SeatListener {
public:
    LayerRoom();
    ~LayerRoom() override;

    // False when no compositor with the layer shell answers.
    bool connect();

    void start() override;
    void present(Window& window, QWidget& widget, Window::Role role) override;
    void forget(Window& window) override;

    void pointerMoved(wl_surface* surface, double x, double y) override;
    void buttonChanged(wl_surface* surface, std::uint32_t button, bool pressed) override;
    void keyPressed(std::uint32_t key) override;
    void keyboardEntered(wl_surface* surface) override;
    void keyboardLeft(wl_surface* surface) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Shown {
        Window* window = nullptr;
        QPointer<QWidget> widget;
        Window::Role role = Window::Role::Ordinary;
        std::uint32_t color = 0;
        std::unique_ptr<WindowDrawing> drawing;
        // The picture's layer as last drawn.
        WindowDrawing::Layer layer;
        std::vector<std::unique_ptr<LayerSurface>> surfaces;
    };
    struct Hit {
        Shown* shown = nullptr;
        LayerSurface* surface = nullptr;
    };
    Output* primary() const;
    std::uint32_t choosePrimary(const Output* leaving) const;
    // Chooses the primary output again, as outputs come, change and go (leaving is going).
    void followPrimary(const Output* leaving);
    void resizeToolkitScreen(QSize size, double scale);
    void cover(Shown& shown, Output& output);
    void paint(Shown& shown, LayerSurface& surface, QImage& picture, const QRegion& region);
    void paintPiece(Shown& shown, QImage& picture, QRect part);
    void paintScaledPicture(Shown& shown, QImage& picture, const QRegion& region);
    Hit find(wl_surface* surface);
    Shown* saver();
    void beforeWaiting();
    void outputGone(Output& output);
    void checkKeyboard();
    void endRun();
    QPointF fromSaverCorner(const LayerSurface& surface, QPointF position) const;
    void sendMouse(Shown& shown, QEvent::Type type, QPointF position, Qt::MouseButton button);

    std::unique_ptr<Display> display_;
    // Where the saver's surfaces are ordinary windows: GNOME Shell's extension holds them.
    std::unique_ptr<ShellHolder> holder_;
    QTemporaryFile screenConfiguration_;
    std::uint32_t primaryName_ = 0;
    QSize primarySize_;
    double primaryScale_ = 1;
    // The picture's pixels on their way to a scaled output, kept for the next frame.
    QImage pictureCopy_;
    std::vector<std::unique_ptr<Shown>> shown_;
    // The splash's surface stays until the saver's surfaces show: the keyboard never falls
    // to a window in between.
    std::vector<std::unique_ptr<LayerSurface>> retiring_;
    QTimer restacking_;
    bool keyboardOnOurs_ = false;
    // Between the keyboard leaving a surface of ours and the compositor saying where it went.
    bool keyboardInDoubt_ = false;
    bool keyboardTakenBack_ = false;
    wl_surface* keyboardLeftFrom_ = nullptr;
    Qt::MouseButtons buttons_;
    QPointF lastPosition_;
    QPointer<QWidget> pressTarget_;
    LayerSurface* coverPressed_ = nullptr;
};

} // namespace platform::wayland
