#pragma once

#include "platform/wayland/Protocols.h"
#include "platform/wayland/ShmBuffer.h"

#include <QImage>
#include <QRect>
#include <QRegion>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform::wayland {

class Display;
class Output;

// One overlay layer surface on one output: above every window and panel, holding the
// keyboard. Where the compositor has no layer shell it is an ordinary window instead, full
// screen on its output or of the place's size, which the shell's extension holds above. Only what changed is painted
// into a free buffer (and what changed since that buffer was last shown) and damaged, at most once per frame the
// compositor asks for.
class LayerSurface {
public:
    // Covers the output whole when `place` is empty; otherwise `place` is its rectangle from
    // the output's top-left corner.
    LayerSurface(Display& display, Output& output, const QRect& place);
    ~LayerSurface();
    LayerSurface(const LayerSurface&) = delete;
    LayerSurface& operator=(const LayerSurface&) = delete;

    wl_surface* surface() const { return surface_; }
    Output& output() const { return output_; }
    QSize size() const { return size_; }
    // Device pixels to a pixel of the surface: its buffers are drawn at the output's own pixels,
    // their images scaled by it (the surface's own coordinates stay the compositor's).
    double scale() const { return scale_; }
    // A piece (below) is shown only at a whole scale: between whole pixels of the output the
    // compositor would resample it.
    bool scaleIsWhole() const { return scale_ == static_cast<int>(scale_); }
    // A buffer has been shown since the compositor placed it.
    bool shown() const { return shown_; }
    bool closed() const { return closed_; }

    // Paints the region (surface pixels) into the buffer's picture it is given.
    std::function<void(QImage& picture, const QRegion& region)> paint;
    // The compositor placed the surface or changed its size.
    std::function<void()> onConfigured;

    // A picture above the surface's own pixels, in a subsurface: moved by the compositor
    // alone, drawn again only when what it shows changes.
    struct Piece {
        QRect place; // on the surface; empty: none
        QRect part; // of the picture, of the place's size
        QSize size; // of the whole picture
        qint64 pixels = 0; // names the picture's pixels
        bool operator==(const Piece&) const = default;
    };
    void setPiece(const Piece& piece) { piece_ = piece; }
    // Writes the piece's part of the picture into the image, of the part's size in the image's
    // device-independent pixels.
    std::function<void(QImage& picture, QRect part)> paintPiece;

    // Where the compositor puts a surface that takes the keyboard again on top of the others
    // in its layer: the keyboard let go and taken at once, in two commits it handles in turn.
    void restack();

    // While the surface shows one colour alone (RGB), the compositor stretches a few pixels of it
    // over the surface: no buffer of the surface's size is kept.
    void setPlainColor(std::optional<QRgb> color);

    void invalidate(const QRegion& region);
    void invalidateAll();
    // The output's scale may have changed.
    void outputChanged();
    // Shows what changed, unless the compositor has not asked for the next frame yet. Called
    // by the room alone, before the event loop waits, once it has seen what changed: a frame
    // drawn as the compositor's events arrive could show a window half way through a change.
    void draw();

private:
    static const zwlr_layer_surface_v1_listener layerListener;
    static const wl_callback_listener frameListener;
    static const xdg_surface_listener windowListener;
    static const xdg_toplevel_listener toplevelListener;
    static const wp_fractional_scale_v1_listener scaleListener;
    void becomeWindow(const QRect& place);
    void configure(QSize size);
    void chooseScale();
    QRect inBuffer(const QRect& rect) const;
    bool drawPlain();
    ShmBuffer* freeBuffer();
    ShmBuffer* freePieceBuffer(QSize size);
    bool showPiece();

    Display& display_;
    Output& output_;
    wl_surface* surface_ = nullptr;
    zwlr_layer_surface_v1* layer_ = nullptr;
    xdg_surface* window_ = nullptr;
    xdg_toplevel* toplevel_ = nullptr;
    QSize placeSize_;
    QSize toplevelSize_;
    wp_viewport* viewport_ = nullptr;
    wp_fractional_scale_v1* fractional_ = nullptr;
    // In 120ths, as the compositor tells it; 0 until it has.
    std::uint32_t preferredScale_ = 0;
    double scale_ = 1;
    // The buffer scale the surface is told for its buffers, where the scale is whole.
    int bufferScale_ = 1;
    QSize pixels_;
    std::optional<QRgb> plain_;
    bool plainShown_ = false;
    std::vector<std::unique_ptr<ShmBuffer>> plainBuffers_;
    wl_callback* frame_ = nullptr;
    QSize size_;
    QRegion pending_;
    std::vector<std::unique_ptr<ShmBuffer>> buffers_;
    wl_surface* pieceSurface_ = nullptr;
    wl_subsurface* subsurface_ = nullptr;
    std::vector<std::unique_ptr<ShmBuffer>> pieceBuffers_;
    Piece piece_;
    Piece shownPiece_;
    bool configured_ = false;
    bool shown_ = false;
    bool closed_ = false;
};

} // namespace platform::wayland
