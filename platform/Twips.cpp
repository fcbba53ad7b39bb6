#include "platform/Twips.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace platform {

float twipsPerPixel()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    QScreen* screen = app ? QGuiApplication::primaryScreen() : nullptr;
    if (!screen || screen->logicalDotsPerInchY() <= 0)
        return 15.0f;
    return static_cast<float>(1440.0 / screen->logicalDotsPerInchY());
}

int pixelsFromTwips(float twips)
{
    return static_cast<int>(std::lround(twips / twipsPerPixel()));
}

float twipsFromPixels(double pixels)
{
    return static_cast<float>(pixels * twipsPerPixel());
}

} // namespace platform
