#pragma once

#include "platform/wayland/Output.h"
#include "platform/wayland/Protocols.h"
#include "platform/wayland/Seat.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace platform::wayland {

// A connection of the program's own to the compositor, beside the toolkit's: its globals,
// its outputs as they come and go, its seat. It runs on the toolkit's event loop: read when
// the socket has data, everything sent before the loop waits.
class Display final : public QObject {
public:
    // Null when no compositor answers or it lacks what the room needs: the layer shell, or
    // else ordinary windows that a shell extension is to hold.
    static std::unique_ptr<Display> connect(SeatListener& seatListener);
    ~Display() override;

    wl_compositor* compositor() const { return compositor_; }
    wl_subcompositor* subcompositor() const { return subcompositor_; }
    wl_shm* shm() const { return shm_; }
    zwlr_layer_shell_v1* layerShell() const { return layerShell_; }
    // Null where the compositor has none.
    wp_viewporter* viewporter() const { return viewporter_; }
    // Null where the compositor tells no surface a scale between whole ones (or has no viewporter
    // to show the buffer drawn at it).
    wp_fractional_scale_manager_v1* fractionalScales() const { return viewporter_ ? fractionalScales_ : nullptr; }
    // Only where the layer shell is missing.
    xdg_wm_base* windowManager() const { return layerShell_ ? nullptr : windowManager_; }
    const Seat* seat() const { return seat_.get(); }
    // KWin stacks the overlay surfaces of every program, and the override-redirect windows of
    // its XWayland, in one layer, the one that came last on top; one that takes the keyboard
    // again goes on top again.
    bool newestOverlayOnTop() const { return newestOverlayOnTop_; }
    // In the order the compositor announced them, which says nothing of where they lie.
    const std::vector<std::unique_ptr<Output>>& outputs() const { return outputs_; }

    // Once the toolkit's event loop exists.
    void start();
    // After the events of this loop pass, before the loop waits: the room draws here.
    std::function<void()> beforeWaiting;
    // An output came, changed or is about to go (then it is still listed).
    std::function<void(Output&)> onOutputChanged;
    std::function<void(Output&)> onOutputGone;
    // The connection broke: the compositor is gone.
    std::function<void()> onLost;
    // Called once the compositor has handled every request sent so far.
    void sync(std::function<void()> done);
    // Destroys a surface once the events read so far are handled: an event already queued that
    // names a surface destroyed meanwhile would keep it from ever being freed.
    void destroyWhenIdle(wl_surface* surface);

private:
    void destroyIdle();
    explicit Display(wl_display* display, SeatListener& seatListener);
    static const wl_registry_listener registryListener;
    static const wl_callback_listener syncListener;
    static const xdg_wm_base_listener windowManagerListener;
    void announce(std::uint32_t name, const char* interface, std::uint32_t version);
    void withdraw(std::uint32_t name);
    void readEvents();
    void flush();
    void checkError();

    wl_display* display_;
    SeatListener& seatListener_;
    wl_registry* registry_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    wl_subcompositor* subcompositor_ = nullptr;
    wl_shm* shm_ = nullptr;
    zwlr_layer_shell_v1* layerShell_ = nullptr;
    xdg_wm_base* windowManager_ = nullptr;
    zxdg_output_manager_v1* placeManager_ = nullptr;
    wp_viewporter* viewporter_ = nullptr;
    wp_fractional_scale_manager_v1* fractionalScales_ = nullptr;
    std::unique_ptr<Seat> seat_;
    std::vector<std::unique_ptr<Output>> outputs_;
    QSocketNotifier* notifier_ = nullptr;
    struct PendingSync {
        Display* display;
        wl_callback* callback;
        std::function<void()> done;
    };
    std::vector<std::unique_ptr<PendingSync>> syncs_;
    std::vector<wl_surface*> idleSurfaces_;
    bool lost_ = false;
    bool newestOverlayOnTop_ = false;
};

} // namespace platform::wayland
