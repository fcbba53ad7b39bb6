#include "platform/qt/PictureReading.h"

#include "platform/qt/BitmapCheck.h"
#include "platform/qt/BoundedDevice.h"

#include <QImageReader>
#include <QIODevice>

namespace platform {

namespace {

// Formats other than the bitmap give no end of their data in the header; no
// picture the reader accepts can need more bytes than its largest picture holds.
std::int64_t generalReadLimit(const QIODevice& device)
{
    const int megabytes = QImageReader::allocationLimit();
    return megabytes > 0 ? std::int64_t(megabytes) * 1024 * 1024 : device.size();
}

} // namespace

std::optional<QImage> readPictureImage(QIODevice& device, QImage canvas)
{
    const BitmapCheck check = BitmapCheck::of(device);
    if (!check.complete)
        return std::nullopt;
    BoundedDevice bounded(device, check.readLimit >= 0 ? check.readLimit : generalReadLimit(device));
    QImageReader reader(&bounded);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    QImage image = std::move(canvas);
    if (!reader.read(&image) || image.isNull())
        return std::nullopt;
    check.clearSkipped(image);
    return image;
}

} // namespace platform
