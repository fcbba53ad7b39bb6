#include "platform/wayland/LayerSurface.h"

#include "platform/wayland/Display.h"
#include "platform/wayland/Output.h"

#include <cmath>

namespace platform::wayland {

namespace {
// One shown, one drawn: a frame waits while the compositor still reads both.
constexpr std::size_t MostBuffers = 2;
// A surface of one colour: a few pixels of it, of which the compositor stretches the middle
// ones, so that no edge of its sampling reaches past the colour (sway's pixman renderer
// shows the desktop through the last column of one stretched pixel).
constexpr int PlainSide = 4;
} // namespace

const zwlr_layer_surface_v1_listener LayerSurface::layerListener = {
    .configure =
        [](void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial, std::uint32_t width, std::uint32_t height) {
            auto* self = static_cast<LayerSurface*>(data);
            zwlr_layer_surface_v1_ack_configure(layer, serial);
            self->configure(QSize(static_cast<int>(width), static_cast<int>(height)));
        },
    .closed = [](void* data, zwlr_layer_surface_v1*) { static_cast<LayerSurface*>(data)->closed_ = true; },
};

const xdg_surface_listener LayerSurface::windowListener = {
    .configure =
        [](void* data, xdg_surface* window, std::uint32_t serial) {
            auto* self = static_cast<LayerSurface*>(data);
            xdg_surface_ack_configure(window, serial);
            // Sizes the compositor leaves to us: the place's, or the output's.
            QSize size = self->toplevelSize_;
            if (size.isEmpty())
                size = self->placeSize_.isEmpty() ? QSize(self->output_.width(), self->output_.height())
                                                  : self->placeSize_;
            self->configure(size);
        },
};

const xdg_toplevel_listener LayerSurface::toplevelListener = {
    .configure = [](void* data, xdg_toplevel*, std::int32_t width, std::int32_t height,
                    wl_array*) { static_cast<LayerSurface*>(data)->toplevelSize_ = QSize(width, height); },
    .close = [](void* data, xdg_toplevel*) { static_cast<LayerSurface*>(data)->closed_ = true; },
    // Of later versions than the one bound.
    .configure_bounds = [](void*, xdg_toplevel*, std::int32_t, std::int32_t) {},
    .wm_capabilities = [](void*, xdg_toplevel*, wl_array*) {},
};

const wp_fractional_scale_v1_listener LayerSurface::scaleListener = {
    .preferred_scale =
        [](void* data, wp_fractional_scale_v1*, std::uint32_t scale) {
            auto* self = static_cast<LayerSurface*>(data);
            self->preferredScale_ = scale;
            self->chooseScale();
        },
};

void LayerSurface::configure(QSize size)
{
    if (!configured_ || size != size_) {
        size_ = size;
        pixels_ = QSize();
        buffers_.clear();
        pieceBuffers_.clear();
        shownPiece_ = Piece();
        invalidateAll();
    }
    configured_ = true;
    chooseScale();
    if (onConfigured)
        onConfigured();
}

const wl_callback_listener LayerSurface::frameListener = {
    .done =
        [](void* data, wl_callback* callback, std::uint32_t) {
            auto* self = static_cast<LayerSurface*>(data);
            wl_callback_destroy(callback);
            // A set frame_ holds draw() back; clearing it lets the next frame out.
            self->frame_ = nullptr;
        },
};

LayerSurface::LayerSurface(Display& display, Output& output, const QRect& place) : display_(display), output_(output)
{
    surface_ = wl_compositor_create_surface(display.compositor());
    if (display.viewporter())
        viewport_ = wp_viewporter_get_viewport(display.viewporter(), surface_);
    if (wp_fractional_scale_manager_v1* scales = display.fractionalScales()) {
        fractional_ = wp_fractional_scale_manager_v1_get_fractional_scale(scales, surface_);
        wp_fractional_scale_v1_add_listener(fractional_, &scaleListener, this);
    }
    if (display.windowManager()) {
        becomeWindow(place);
        return;
    }
    layer_ = zwlr_layer_shell_v1_get_layer_surface(display.layerShell(), surface_, output.handle(),
                                                   ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "vortisk");
    zwlr_layer_surface_v1_add_listener(layer_, &layerListener, this);
    if (place.isEmpty()) {
        zwlr_layer_surface_v1_set_anchor(layer_,
                                         ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM
                                             | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
        zwlr_layer_surface_v1_set_size(layer_, 0, 0);
    } else {
        zwlr_layer_surface_v1_set_anchor(layer_, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT);
        zwlr_layer_surface_v1_set_size(layer_, static_cast<std::uint32_t>(place.width()),
                                       static_cast<std::uint32_t>(place.height()));
        zwlr_layer_surface_v1_set_margin(layer_, place.top(), 0, 0, place.left());
    }
    // Over the panels too, and placed from the output's own corner, not from theirs.
    zwlr_layer_surface_v1_set_exclusive_zone(layer_, -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(layer_, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
    wl_surface_commit(surface_);
}

void LayerSurface::becomeWindow(const QRect& place)
{
    window_ = xdg_wm_base_get_xdg_surface(display_.windowManager(), surface_);
    xdg_surface_add_listener(window_, &windowListener, this);
    toplevel_ = xdg_surface_get_toplevel(window_);
    xdg_toplevel_add_listener(toplevel_, &toplevelListener, this);
    xdg_toplevel_set_app_id(toplevel_, "org.vortisk.Vortisk");
    xdg_toplevel_set_title(toplevel_, "vortisk");
    if (place.isEmpty()) {
        xdg_toplevel_set_fullscreen(toplevel_, output_.handle());
    } else {
        placeSize_ = place.size();
        xdg_toplevel_set_min_size(toplevel_, place.width(), place.height());
        xdg_toplevel_set_max_size(toplevel_, place.width(), place.height());
    }
    wl_surface_commit(surface_);
}

LayerSurface::~LayerSurface()
{
    if (frame_)
        wl_callback_destroy(frame_);
    if (subsurface_)
        wl_subsurface_destroy(subsurface_);
    if (pieceSurface_)
        display_.destroyWhenIdle(pieceSurface_);
    pieceBuffers_.clear();
    if (layer_)
        zwlr_layer_surface_v1_destroy(layer_);
    if (toplevel_)
        xdg_toplevel_destroy(toplevel_);
    if (window_)
        xdg_surface_destroy(window_);
    if (fractional_)
        wp_fractional_scale_v1_destroy(fractional_);
    if (viewport_)
        wp_viewport_destroy(viewport_);
    // Its roles and parts go now; the surface itself once the events naming it are handled.
    display_.destroyWhenIdle(surface_);
    buffers_.clear();
    plainBuffers_.clear();
}

void LayerSurface::restack()
{
    if (!configured_ || closed_)
        return;
    zwlr_layer_surface_v1_set_keyboard_interactivity(layer_, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    wl_surface_commit(surface_);
    zwlr_layer_surface_v1_set_keyboard_interactivity(layer_, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
    wl_surface_commit(surface_);
}

void LayerSurface::outputChanged()
{
    chooseScale();
}

void LayerSurface::chooseScale()
{
    // Between whole scales the compositor tells the surface its own (in 120ths), and the
    // buffer is shown at the surface's size; at a whole one the surface is told the scale.
    double scale = output_.wholeScale();
    int bufferScale = output_.wholeScale();
    if (fractional_) {
        scale = preferredScale_ ? preferredScale_ / 120.0 : output_.scale();
        bufferScale = 1;
    }
    const QSize pixels = size_.isEmpty() ? QSize()
                                         : QSize(static_cast<int>(std::lround(size_.width() * scale)),
                                                 static_cast<int>(std::lround(size_.height() * scale)));
    if (scale == scale_ && bufferScale == bufferScale_ && pixels == pixels_)
        return;
    scale_ = scale;
    bufferScale_ = bufferScale;
    pixels_ = pixels;
    buffers_.clear();
    pieceBuffers_.clear();
    shownPiece_ = Piece();
    invalidateAll();
}

QRect LayerSurface::inBuffer(const QRect& rect) const
{
    if (scale_ == 1.0)
        return rect;
    const int left = static_cast<int>(std::floor(rect.x() * scale_));
    const int top = static_cast<int>(std::floor(rect.y() * scale_));
    const int right = static_cast<int>(std::ceil((rect.x() + rect.width()) * scale_));
    const int bottom = static_cast<int>(std::ceil((rect.y() + rect.height()) * scale_));
    return QRect(left, top, right - left, bottom - top) & QRect(QPoint(0, 0), pixels_);
}

void LayerSurface::setPlainColor(std::optional<QRgb> color)
{
    if (color != plain_)
        invalidateAll();
    plain_ = color;
}

void LayerSurface::invalidate(const QRegion& region)
{
    pending_ += region & QRect(QPoint(0, 0), size_);
}

void LayerSurface::invalidateAll()
{
    pending_ = QRect(QPoint(0, 0), size_);
}

ShmBuffer* LayerSurface::freeBuffer()
{
    for (auto& buffer : buffers_) {
        if (!buffer->busy())
            return buffer.get();
    }
    if (buffers_.size() >= MostBuffers)
        return nullptr;
    auto buffer = std::make_unique<ShmBuffer>(display_.shm(), pixels_.width(), pixels_.height());
    if (!buffer->valid())
        return nullptr;
    // Painted in the surface's coordinates, at the output's own pixels.
    buffer->image().setDevicePixelRatio(scale_);
    // A new buffer holds nothing yet.
    buffer->stale = QRect(QPoint(0, 0), size_);
    buffers_.push_back(std::move(buffer));
    return buffers_.back().get();
}

ShmBuffer* LayerSurface::freePieceBuffer(QSize size)
{
    for (auto& buffer : pieceBuffers_) {
        if (!buffer->busy() && buffer->reshape(size))
            return buffer.get();
    }
    if (pieceBuffers_.size() >= MostBuffers)
        return nullptr;
    // Room for a piece as large as the surface: it then never needs new memory.
    auto buffer = std::make_unique<ShmBuffer>(display_.shm(), pixels_.width(), pixels_.height());
    if (!buffer->valid() || !buffer->reshape(size))
        return nullptr;
    pieceBuffers_.push_back(std::move(buffer));
    return pieceBuffers_.back().get();
}

bool LayerSurface::showPiece()
{
    if (piece_.place.isEmpty()) {
        if (pieceSurface_ && !shownPiece_.place.isEmpty()) {
            wl_surface_attach(pieceSurface_, nullptr, 0, 0);
            wl_surface_commit(pieceSurface_);
        }
        shownPiece_ = piece_;
        return true;
    }
    if (!pieceSurface_) {
        pieceSurface_ = wl_compositor_create_surface(display_.compositor());
        // The pointer on the picture is on the surface below, where the room looks for it.
        wl_region* nowhere = wl_compositor_create_region(display_.compositor());
        wl_surface_set_input_region(pieceSurface_, nowhere);
        wl_region_destroy(nowhere);
        subsurface_ = wl_subcompositor_get_subsurface(display_.subcompositor(), pieceSurface_, surface_);
    }
    const bool hidden = shownPiece_.place.isEmpty();
    if (hidden || piece_.pixels != shownPiece_.pixels || piece_.size != shownPiece_.size
        || piece_.part != shownPiece_.part) {
        // At a whole scale the piece lies on whole pixels of the output, drawn at them.
        const int scale = static_cast<int>(scale_);
        ShmBuffer* buffer = freePieceBuffer(piece_.part.size() * scale);
        if (!buffer)
            return false;
        buffer->image().setDevicePixelRatio(scale);
        paintPiece(buffer->image(), piece_.part);
        wl_surface_attach(pieceSurface_, buffer->handle(), 0, 0);
        wl_surface_set_buffer_scale(pieceSurface_, scale);
        wl_surface_damage_buffer(pieceSurface_, 0, 0, buffer->image().width(), buffer->image().height());
        buffer->setBusy();
        wl_surface_commit(pieceSurface_);
    }
    // Taken with the surface's next commit, as the subsurface's new pixels are.
    if (hidden || piece_.place.topLeft() != shownPiece_.place.topLeft())
        wl_subsurface_set_position(subsurface_, piece_.place.x(), piece_.place.y());
    shownPiece_ = piece_;
    return true;
}

bool LayerSurface::drawPlain()
{
    ShmBuffer* buffer = nullptr;
    for (auto& each : plainBuffers_) {
        if (!each->busy())
            buffer = each.get();
    }
    if (!buffer) {
        if (plainBuffers_.size() >= MostBuffers)
            return false;
        plainBuffers_.push_back(std::make_unique<ShmBuffer>(display_.shm(), PlainSide, PlainSide));
        if (!plainBuffers_.back()->valid()) {
            plainBuffers_.pop_back();
            return false;
        }
        buffer = plainBuffers_.back().get();
    }
    buffer->image().fill(*plain_);
    wl_surface_attach(surface_, buffer->handle(), 0, 0);
    wl_surface_set_buffer_scale(surface_, 1);
    wp_viewport_set_source(viewport_, wl_fixed_from_int(1), wl_fixed_from_int(1), wl_fixed_from_int(PlainSide - 2),
                           wl_fixed_from_int(PlainSide - 2));
    wp_viewport_set_destination(viewport_, size_.width(), size_.height());
    wl_surface_damage_buffer(surface_, 0, 0, PlainSide, PlainSide);
    buffer->setBusy();
    pending_ = QRegion();
    plainShown_ = true;
    // What the full buffers held is to be drawn again whole, should they be needed again.
    for (auto& each : buffers_)
        each->stale = QRect(QPoint(0, 0), size_);
    return true;
}

void LayerSurface::draw()
{
    // While a few pixels show the surface, its full buffers go once the compositor has let them go.
    if (plainShown_)
        std::erase_if(buffers_, [](const auto& buffer) { return !buffer->busy(); });
    // Without a painter (a surface on its way out) the last frame stays as it is.
    if (!configured_ || closed_ || frame_ || size_.isEmpty() || pixels_.isEmpty() || !paint)
        return;
    const bool pieceChanged = !(piece_ == shownPiece_) && paintPiece;
    if (pending_.isEmpty() && !pieceChanged)
        return;
    const bool plain = plain_ && viewport_;
    ShmBuffer* buffer = nullptr;
    if (!pending_.isEmpty() && !plain && !(buffer = freeBuffer()))
        return;
    if (pieceChanged && !showPiece())
        return;
    if (plain && !pending_.isEmpty() && !drawPlain())
        return;
    if (buffer) {
        for (auto& each : buffers_)
            each->stale += pending_;
        paint(buffer->image(), buffer->stale);
        buffer->stale = QRegion();
        wl_surface_attach(surface_, buffer->handle(), 0, 0);
        wl_surface_set_buffer_scale(surface_, bufferScale_);
        // A buffer of a scale between whole ones is shown at the surface's size.
        if (viewport_) {
            wp_viewport_set_source(viewport_, wl_fixed_from_int(-1), wl_fixed_from_int(-1), wl_fixed_from_int(-1),
                                   wl_fixed_from_int(-1));
            if (fractional_)
                wp_viewport_set_destination(viewport_, size_.width(), size_.height());
            else
                wp_viewport_set_destination(viewport_, -1, -1);
        }
        // After a few pixels stood for the surface, all of it is new to the compositor.
        const QRegion damaged = plainShown_ ? QRegion(QRect(QPoint(0, 0), size_)) : pending_;
        for (const QRect& rect : damaged) {
            const QRect pixels = inBuffer(rect);
            wl_surface_damage_buffer(surface_, pixels.x(), pixels.y(), pixels.width(), pixels.height());
        }
        pending_ = QRegion();
        plainShown_ = false;
        buffer->setBusy();
    }
    frame_ = wl_surface_frame(surface_);
    wl_callback_add_listener(frame_, &frameListener, this);
    wl_surface_commit(surface_);
    shown_ = true;
}

} // namespace platform::wayland
