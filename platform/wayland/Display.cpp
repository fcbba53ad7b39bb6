/*
 * Keeps the program's own Wayland connection running inside the Qt event loop. Connecting makes
 * two roundtrips, during which the registry listener binds the globals and creates the seat and
 * the outputs; starting then ties the socket to a notifier and the sending of requests to the
 * moment before the loop blocks. Listeners are plain C callbacks that get their object back from
 * the data pointer, so whatever is registered must stay at its address. Once an error sets lost_,
 * reading and flushing stop and onLost is told.
 */
#include "platform/wayland/Display.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform::wayland {

namespace {

// Binds at the lower of the two versions: a seat offered at 9 and wanted at 5 is bound at 5, an
// output offered at 2 and wanted at 3 at 2. Asking for more than is offered is a protocol error,
// and a newer version could send events that the listeners here have no entry for.
template <typename T>
T* bind(wl_registry* registry, std::uint32_t name, const wl_interface& interface, std::uint32_t offered,
        std::uint32_t wanted)
{
    return static_cast<T*>(wl_registry_bind(registry, name, &interface, std::min(offered, wanted)));
}

} // namespace

const wl_registry_listener Display::registryListener = {
    .global = [](void* data, wl_registry*, std::uint32_t name, const char* interface,
                 std::uint32_t version) { static_cast<Display*>(data)->announce(name, interface, version); },
    .global_remove = [](void* data, wl_registry*, std::uint32_t name) { static_cast<Display*>(data)->withdraw(name); },
};

const wl_callback_listener Display::syncListener = {
    .done =
        [](void* data, wl_callback*, std::uint32_t) {
            auto* pending = static_cast<PendingSync*>(data);
            Display& display = *pending->display;
            const auto it = std::find_if(display.syncs_.begin(), display.syncs_.end(),
                                         [pending](const auto& p) { return p.get() == pending; });
            // Taken off the list before done runs, so that done may itself call sync, which
            // changes syncs_. The local owner keeps the function alive until it returns.
            std::unique_ptr<PendingSync> owned = std::move(*it);
            display.syncs_.erase(it);
            wl_callback_destroy(owned->callback);
            owned->done();
        },
};

// A window that does not answer is shown as hung.
const xdg_wm_base_listener Display::windowManagerListener = {
    .ping = [](void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); },
};

std::unique_ptr<Display> Display::connect(SeatListener& seatListener)
{
    // Only a session that names its compositor has one; the library would otherwise guess a
    // name, and say on standard error when it cannot.
    const char* handed = std::getenv("WAYLAND_SOCKET");
    const char* name = std::getenv("WAYLAND_DISPLAY");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // A name is looked up in the runtime directory unless it is an absolute path: "wayland-0"
    // without XDG_RUNTIME_DIR counts as no compositor, "/run/wayland-0" does not need it.
    const bool named = name && *name && (*name == '/' || (runtime && *runtime));
    if (!(handed && *handed) && !named)
        return nullptr;
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return nullptr;
    // From here a failed return runs the destructor, which also disconnects, so it has to cope
    // with any global being null.
    std::unique_ptr<Display> result(new Display(display, seatListener));
    // The globals, then what the outputs and the seat say of themselves.
    if (wl_display_roundtrip(display) < 0 || wl_display_roundtrip(display) < 0)
        return nullptr;
    // The viewporter, the fractional scales and the output manager are optional; of the two
    // shells, one is enough.
    if (!result->compositor_ || !result->subcompositor_ || !result->shm_
        || (!result->layerShell_ && !result->windowManager_))
        return nullptr;
    return result;
}

Display::Display(wl_display* display, SeatListener& seatListener) : display_(display), seatListener_(seatListener)
{
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &registryListener, this);
}

Display::~Display()
{
    // Goes first, since it watches the descriptor that the disconnect closes.
    delete notifier_;
    // Syncs still waiting are dropped without calling their done.
    for (const auto& pending : syncs_)
        wl_callback_destroy(pending->callback);
    syncs_.clear();
    seat_.reset();
    outputs_.clear();
    if (placeManager_)
        zxdg_output_manager_v1_destroy(placeManager_);
    if (fractionalScales_)
        wp_fractional_scale_manager_v1_destroy(fractionalScales_);
    if (viewporter_)
        wp_viewporter_destroy(viewporter_);
    if (layerShell_)
        zwlr_layer_shell_v1_destroy(layerShell_);
    if (windowManager_)
        xdg_wm_base_destroy(windowManager_);
    if (shm_)
        wl_shm_destroy(shm_);
    if (subcompositor_)
        wl_subcompositor_destroy(subcompositor_);
    if (compositor_)
        wl_compositor_destroy(compositor_);
    // Surfaces still queued would otherwise wait for a flush that no longer comes.
    destroyIdle();
    wl_registry_destroy(registry_);
    // Disconnecting does not send what is buffered, so the destroy requests above are pushed out
    // first.
    wl_display_flush(display_);
    wl_display_disconnect(display_);
}

void Display::announce(std::uint32_t name, const char* interface, std::uint32_t version)
{
    const std::string_view kind(interface);
    // With an older version compositor_ stays null, and connect then gives up.
    if (kind == wl_compositor_interface.name && !compositor_) {
        // Damage in buffer pixels needs version 4.
        if (version >= 4)
            compositor_ = bind<wl_compositor>(registry_, name, wl_compositor_interface, version, 4);
    } else if (kind == wl_subcompositor_interface.name && !subcompositor_) {
        subcompositor_ = bind<wl_subcompositor>(registry_, name, wl_subcompositor_interface, version, 1);
    } else if (kind == wl_shm_interface.name && !shm_) {
        shm_ = bind<wl_shm>(registry_, name, wl_shm_interface, version, 1);
    } else if (kind == zwlr_layer_shell_v1_interface.name && !layerShell_) {
        layerShell_ = bind<zwlr_layer_shell_v1>(registry_, name, zwlr_layer_shell_v1_interface, version, 1);
    } else if (kind == xdg_wm_base_interface.name && !windowManager_) {
        windowManager_ = bind<xdg_wm_base>(registry_, name, xdg_wm_base_interface, version, 1);
        xdg_wm_base_add_listener(windowManager_, &windowManagerListener, this);
    } else if (kind == zxdg_output_manager_v1_interface.name && !placeManager_) {
        placeManager_ = bind<zxdg_output_manager_v1>(registry_, name, zxdg_output_manager_v1_interface, version, 3);
        // Globals come in any order: outputs announced before the manager are described now, later
        // ones as they are added.
        for (const auto& output : outputs_)
            output->describe(placeManager_);
    } else if (kind == wp_viewporter_interface.name && !viewporter_) {
        viewporter_ = bind<wp_viewporter>(registry_, name, wp_viewporter_interface, version, 1);
    } else if (kind == wp_fractional_scale_manager_v1_interface.name && !fractionalScales_) {
        fractionalScales_ =
            bind<wp_fractional_scale_manager_v1>(registry_, name, wp_fractional_scale_manager_v1_interface, version, 1);
    } else if (kind == "org_kde_kwin_shadow_manager") {
        // KWin's own, which any of its programs may use: no other compositor offers it.
        newestOverlayOnTop_ = true;
    } else if (kind == wl_seat_interface.name && !seat_) {
        seat_ = std::make_unique<Seat>(bind<wl_seat>(registry_, name, wl_seat_interface, version, 5), seatListener_);
    } else if (kind == wl_output_interface.name) {
        auto output = std::make_unique<Output>(bind<wl_output>(registry_, name, wl_output_interface, version, 3), name);
        Output* added = output.get();
        added->describe(placeManager_);
        // The raw pointer holds while outputs_ grows, because the vector moves only the owning
        // pointers. onOutputChanged is looked up at each call, so it may be set after connect.
        added->onChanged = [this, added] {
            if (onOutputChanged)
                onOutputChanged(*added);
        };
        outputs_.push_back(std::move(output));
    }
}

void Display::withdraw(std::uint32_t name)
{
    const auto gone =
        std::find_if(outputs_.begin(), outputs_.end(), [name](const auto& o) { return o->name() == name; });
    if (gone == outputs_.end())
        return;
    // Told before the erase, while the reference is valid; it dangles afterwards.
    if (onOutputGone)
        onOutputGone(**gone);
    outputs_.erase(gone);
}

void Display::start()
{
    notifier_ = new QSocketNotifier(wl_display_get_fd(display_), QSocketNotifier::Read);
    QObject::connect(notifier_, &QSocketNotifier::activated, this, [this] { readEvents(); });
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
                     [this] { flush(); });
    // What came with the roundtrips before the loop ran.
    wl_display_dispatch_pending(display_);
    flush();
}

void Display::readEvents()
{
    if (lost_)
        return;
    // Nonzero means events are already queued, and these must be dispatched before the socket may
    // be read.
    if (wl_display_prepare_read(display_) == 0) {
        if (wl_display_read_events(display_) < 0) {
            checkError();
            return;
        }
    }
    wl_display_dispatch_pending(display_);
    checkError();
}

void Display::flush()
{
    if (lost_)
        return;
    // Events queued by a read elsewhere (a roundtrip) are handled before the wait.
    wl_display_dispatch_pending(display_);
    // After the dispatch, so no queued event still names these surfaces, and before the drawing
    // and the flush, so the requests of both leave in this pass.
    destroyIdle();
    if (beforeWaiting)
        beforeWaiting();
    // EAGAIN only means the socket is full: the rest stays buffered for a later flush.
    if (wl_display_flush(display_) < 0 && errno != EAGAIN)
        lost_ = true;
    checkError();
}

void Display::checkError()
{
    if (!lost_ && wl_display_get_error(display_) == 0)
        return;
    lost_ = true;
    // A broken socket stays readable and would wake the loop without end.
    if (notifier_)
        notifier_->setEnabled(false);
    if (onLost)
        onLost();
}

void Display::destroyWhenIdle(wl_surface* surface)
{
    idleSurfaces_.push_back(surface);
}

void Display::destroyIdle()
{
    for (wl_surface* surface : idleSurfaces_)
        wl_surface_destroy(surface);
    idleSurfaces_.clear();
}

void Display::sync(std::function<void()> done)
{
    auto pending = std::make_unique<PendingSync>(PendingSync{this, wl_display_sync(display_), std::move(done)});
    // The listener keeps this raw address, which stays the same when the owner moves into the
    // list.
    wl_callback_add_listener(pending->callback, &syncListener, pending.get());
    syncs_.push_back(std::move(pending));
}

} // namespace platform::wayland
