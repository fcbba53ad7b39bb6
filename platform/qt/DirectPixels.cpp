/*
 * Turns a painter and a rectangle into a raw pixel pointer, or into nothing as soon as one test
 * fails. The tests build on each other: engine, device, image format, transform, bounds, then
 * clip. Only after all of them is the address worked out.
 */
#include "platform/qt/DirectPixels.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>

#include <cmath>

namespace platform {

std::optional<PixelTarget> directPixels(QPainter& painter, QRect rect)
{
    QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || painter.hasClipping())
        return std::nullopt;
    QPaintDevice* device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return std::nullopt;
    // The cast holds only because devType() has just said that the device is an image.
    auto* image = static_cast<QImage*>(device);
    // bits() deep-copies an image whose data is shared, hence the test for a detached one.
    if ((image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32_Premultiplied)
        || image->devicePixelRatio() != 1.0 || !image->isDetached())
        return std::nullopt;
    const QTransform transform = painter.deviceTransform();
    if (transform.type() > QTransform::TxTranslate || transform.dx() != std::floor(transform.dx())
        || transform.dy() != std::floor(transform.dy()))
        return std::nullopt;
    const QRect onDevice = rect.translated(static_cast<int>(transform.dx()), static_cast<int>(transform.dy()));
    if (!image->rect().contains(onDevice))
        return std::nullopt;
    // An empty system clip means that none is set, not that nothing may be painted.
    const QRegion allowed = engine->systemClip();
    if (!allowed.isEmpty() && !(QRegion(onDevice) - allowed).isEmpty())
        return std::nullopt;
    const qsizetype stride = image->bytesPerLine() / 4;
    auto* pixels = reinterpret_cast<std::uint32_t*>(image->bits());
    // With a stride of 1920 and a corner at (10, 2), the pointer moves on by 2 * 1920 + 10 = 3850
    // pixels.
    return PixelTarget{pixels + onDevice.top() * stride + onDevice.left(), stride};
}

} // namespace platform
