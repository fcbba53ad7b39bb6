/*
 * Reads the screens' pixel rectangles afresh on each call and turns them into what windows are
 * placed by: twips from the primary's corner for the other screens, desktop pixels for the
 * primary. Both public functions rely on the primary being first in the list.
 */
#include "platform/Screens.h"

#include "platform/x11/RandrMonitors.h"

#include <QGuiApplication>
#include <QScreen>

namespace platform {

namespace {

// The screens as they are this moment, the primary first: on X as the server
// has them, elsewhere as the toolkit does.
std::vector<QRect> screenRects()
{
    // Without a GUI application there are no screens to ask for: callers get an empty list or an
    // all-zero geometry.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return {};
    if (std::optional<std::vector<QRect>> monitors = x11::randrMonitors())
        return *monitors;
    std::vector<QRect> rects;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return rects;
    rects.push_back(primary->geometry());
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen != primary)
            rects.push_back(screen->geometry());
    }
    return rects;
}

} // namespace

std::vector<ScreenArea> otherScreens()
{
    std::vector<ScreenArea> areas;
    const std::vector<QRect> rects = screenRects();
    // Starts past the primary; an empty list never enters the loop, so front() is safe to call
    // inside.
    for (std::size_t i = 1; i < rects.size(); ++i) {
        // With the primary at x 1920 and another screen at 0, the other lands at -1920 pixels, or
        // -28800 twips at 15 a pixel.
        const QRect g = rects[i].translated(-rects.front().topLeft());
        areas.push_back(
            {twipsFromPixels(g.x()), twipsFromPixels(g.y()), twipsFromPixels(g.width()), twipsFromPixels(g.height())});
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

} // namespace platform
