// The X room of a build without it (VORTISK_X11=OFF): the face's calls into the room,
// answered as where the program does not run on X. The toolkit may still show the
// windows on an X server, but nothing of the screen is held there.

#include "platform/wayland/WaylandSocket.h"
#include "platform/x11/DirectPut.h"
#include "platform/x11/DisplayCheck.h"
#include "platform/x11/ExactPlacement.h"
#include "platform/x11/PointerHiding.h"
#include "platform/x11/RandrMonitors.h"
#include "platform/x11/SaverSelection.h"
#include "platform/x11/ScreenOwnership.h"
#include "platform/x11/ServerFill.h"
#include "platform/x11/XcbWindowWatch.h"

#include <cstdlib>

namespace platform::x11 {

DirectPut::~DirectPut() = default;

bool DirectPut::usable(QWidget&)
{
    return false;
}

std::uint32_t* DirectPut::buffer(std::int64_t)
{
    return nullptr;
}

void DirectPut::put(QWidget&, QRect) {}

void DirectPut::keep(QWidget&, std::int64_t, QSize) {}

void DirectPut::copyKept(QWidget&, QRect, QPoint) {}

void DirectPut::release() {}

void DirectPut::flush() {}

std::string displayProblem(std::string_view program, bool holdsScreen)
{
    // As with the X room: the dialog of a Wayland session without XWayland opens there
    // natively, unless the user chose otherwise.
    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (holdsScreen || (chosen && *chosen) || (display && *display) || !wayland || !*wayland)
        return {};
    setenv("QT_QPA_PLATFORM", "wayland", 1);
    return wayland::compositorProblem(program);
}

void placeExactly(QWidget&, QRect) {}

bool setPointerHidden(bool)
{
    return false;
}

std::optional<std::vector<QRect>> randrMonitors()
{
    return std::nullopt;
}

MonitorChanges::MonitorChanges(std::function<void()> changed) : changed_(std::move(changed)) {}

MonitorChanges::~MonitorChanges() = default;

bool MonitorChanges::nativeEventFilter(const QByteArray&, void*, qintptr*)
{
    return false;
}

ServerFill::~ServerFill() = default;

bool ServerFill::fill(QWidget&, const QRegion&, std::uint32_t)
{
    return false;
}

ScreenOwnership::ScreenOwnership(std::function<void()>) : connection_(nullptr) {}

ScreenOwnership::~ScreenOwnership() = default;

bool ScreenOwnership::keyboardAvailable()
{
    return true;
}

void ScreenOwnership::holdInputFromNow() {}

void ScreenOwnership::holdInput(QWidget&) {}

void ScreenOwnership::keepAbove(QWidget&) {}

void ScreenOwnership::forget(QWidget&) {}

void ScreenOwnership::release() {}

bool ScreenOwnership::nativeEventFilter(const QByteArray&, void*, qintptr*)
{
    return false;
}

SaverSelection::SaverSelection(std::function<void()>) : connection_(nullptr) {}

SaverSelection::~SaverSelection() = default;

bool SaverSelection::acquire()
{
    return true;
}

std::string SaverSelection::selectionName(int screen)
{
    return "_VORTISK_SAVER_S" + std::to_string(screen);
}

bool SaverSelection::nativeEventFilter(const QByteArray&, void*, qintptr*)
{
    return false;
}

std::unique_ptr<XcbWindowWatch> XcbWindowWatch::open(std::uint32_t, std::string*)
{
    return nullptr;
}

XcbWindowWatch::~XcbWindowWatch() = default;

void XcbWindowWatch::keepAtBottom(std::uint32_t) {}

bool XcbWindowWatch::nativeEventFilter(const QByteArray&, void*, qintptr*)
{
    return false;
}

} // namespace platform::x11
