/*
 * Lists the screens in desktop pixels and converts rectangles to twips or to the toolkit's own
 * pixels. screenRects() asks the X server first and falls back on the toolkit. otherScreens()
 * measures from its first entry, and primaryScreenPixels() returns that entry. Nothing is cached,
 * so each call sees the screens as they are then.
 */
#include "platform/Screens.h"

#include "platform/x11/RandrMonitors.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace platform {

namespace {

// A screen of the toolkit in the desktop's own pixels.
QRect devicePixels(const QScreen& screen)
{
    const QRect geometry = screen.geometry();
    // Only the size is scaled: 1920x1080 at ratio 2 becomes 3840x2160 with the same corner.
    return QRect(geometry.topLeft(), geometry.size() * screen.devicePixelRatio());
}

// The screens as they are this moment in the desktop's own pixels, the primary
// first: on X as the server has them, elsewhere as the toolkit does.
std::vector<QRect> screenRects()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return {};
    if (std::optional<std::vector<QRect>> monitors = x11::randrMonitors())
        return *monitors;
    std::vector<QRect> rects;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return rects;
    rects.push_back(devicePixels(*primary));
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen != primary)
            rects.push_back(devicePixels(*screen));
    }
    return rects;
}

} // namespace

std::vector<ScreenArea> otherScreens()
{
    std::vector<ScreenArea> areas;
    const std::vector<QRect> rects = screenRects();
    // Starting at 1 skips the primary, and also keeps front() from being reached when the list is
    // empty.
    for (std::size_t i = 1; i < rects.size(); ++i) {
        const QRect g = rects[i].translated(-rects.front().topLeft());
        areas.push_back({twipsFromDevicePixels(g.x()), twipsFromDevicePixels(g.y()), twipsFromDevicePixels(g.width()),
                         twipsFromDevicePixels(g.height())});
    }
    return areas;
}

PixelGeometry primaryScreenPixels()
{
    const std::vector<QRect> rects = screenRects();
    if (rects.empty())
        return {};
    const QRect& primary = rects.front();
    return {primary.x(), primary.y(), primary.width(), primary.height()};
}

PixelGeometry toolkitPixels(const PixelGeometry& desktop)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return desktop;
    const QRect rect(desktop.x, desktop.y, desktop.width, desktop.height);
    const QScreen* on = QGuiApplication::primaryScreen();
    for (const QScreen* screen : QGuiApplication::screens()) {
        // The centre decides for a rectangle across two screens; one whose centre is on no screen
        // keeps the primary.
        if (devicePixels(*screen).contains(rect.center()))
            on = screen;
    }
    const double ratio = on ? on->devicePixelRatio() : 1.0;
    if (ratio == 1.0 || !(ratio > 0))
        return desktop;
    const QPoint corner = on->geometry().topLeft();
    auto scaled = [ratio](int pixels) { return static_cast<int>(std::lround(pixels / ratio)); };
    // At ratio 2 with the screen's corner at x 1920, a desktop x of 2120 becomes 1920 + 200 / 2 =
    // 2020.
    return {corner.x() + scaled(desktop.x - corner.x()), corner.y() + scaled(desktop.y - corner.y()),
            scaled(desktop.width), scaled(desktop.height)};
}

} // namespace platform
