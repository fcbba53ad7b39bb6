#include "platform/Screens.h"

#include "platform/Twips.h"

#include <QGuiApplication>
#include <QScreen>

namespace platform {

std::vector<ScreenArea> otherScreens()
{
    std::vector<ScreenArea> areas;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return areas;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return areas;
    const QPoint origin = primary->geometry().topLeft();
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen == primary)
            continue;
        const QRect g = screen->geometry().translated(-origin);
        areas.push_back({twipsFromPixels(g.x()), twipsFromPixels(g.y()), twipsFromPixels(g.width()),
                         twipsFromPixels(g.height())});
    }
    return areas;
}

} // namespace platform
