#pragma once

#include "platform/wayland/Protocols.h"
#include "platform/wayland/ShmBuffer.h"

#include <QImage>
#include <QRect>
#include <QRegion>

#include <functional>
#include <memory>
#include <vector>

namespace platform::wayland {

class Display;
class Output;

// One overlay layer surface on one output: above every window and panel, holding the
// keyboard. It keeps the whole picture it shows; only what changed is copied into a free
// buffer and damaged, at most once per frame the compositor asks for.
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
    QSize size() const { return content_.size(); }
    // A buffer has been shown since the compositor placed it.
    bool shown() const { return shown_; }
    bool closed() const { return closed_; }

    // Paints the region (surface pixels) into the picture it is given, when drawn next.
    std::function<void(QImage& picture, const QRegion& region)> paint;
    // The compositor placed the surface or changed its size.
    std::function<void()> onConfigured;

    void invalidate(const QRegion& region);
    void invalidateAll();
    // Shows what changed, unless the compositor has not asked for the next frame yet.
    void draw();

private:
    static const zwlr_layer_surface_v1_listener layerListener;
    static const wl_callback_listener frameListener;
    ShmBuffer* freeBuffer();

    Display& display_;
    Output& output_;
    wl_surface* surface_ = nullptr;
    zwlr_layer_surface_v1* layer_ = nullptr;
    wl_callback* frame_ = nullptr;
    QImage content_;
    QRegion pending_;
    std::vector<std::unique_ptr<ShmBuffer>> buffers_;
    bool configured_ = false;
    bool shown_ = false;
    bool closed_ = false;
};

} // namespace platform::wayland
