#include "platform/qt/PictureReading.h"

#include "platform/qt/BitmapCheck.h"
#include "platform/qt/BoundedDevice.h"

#include <QImageReader>
#include <QIODevice>

namespace platform {

std::optional<QImage> readPictureImage(QIODevice& device, QImage canvas)
{
    // The toolkit's default changes between its versions; the bound is ours.
    if (QImageReader::allocationLimit() != PictureMemoryLimitMiB)
        QImageReader::setAllocationLimit(PictureMemoryLimitMiB);
    const BitmapCheck check = BitmapCheck::of(device);
    if (!check.complete)
        return std::nullopt;
    // Formats other than the bitmap give no end of their data in the header; no
    // picture the reader accepts can need more bytes than its largest picture holds.
    BoundedDevice bounded(device, check.readLimit >= 0 ? check.readLimit : PictureMemoryLimit);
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
