#include "platform/qt/PictureReading.h"

#include "platform/qt/BitmapCheck.h"
#include "platform/qt/BoundedDevice.h"
#include "platform/qt/JpegDisplayMarkers.h"
#include "platform/qt/PngDisplayChunks.h"

#include <QIODevice>
#include <QImageReader>
#include <QtEndian>

#include <memory>

namespace platform {

namespace {

struct FileSpan {
    std::int64_t start;
    std::int64_t length;
};

// Where an icon file holds its first picture as a whole PNG file: the icon
// reader would take those bytes into memory and decode them there, out of the
// reach of the device that keeps metadata from the decoder.
std::optional<FileSpan> firstIconPng(QIODevice& device)
{
    const QByteArray directory = device.peek(6 + 16);
    if (directory.size() < 6 + 16)
        return std::nullopt;
    const auto* bytes = reinterpret_cast<const uchar*>(directory.constData());
    const quint16 kind = qFromLittleEndian<quint16>(bytes + 2);
    if (qFromLittleEndian<quint16>(bytes) != 0 || (kind != 1 && kind != 2)
        || qFromLittleEndian<quint16>(bytes + 4) == 0)
        return std::nullopt;
    const FileSpan span{qFromLittleEndian<quint32>(bytes + 6 + 12), qFromLittleEndian<quint32>(bytes + 6 + 8)};
    // Looking at the entry moves the device; the reader must start where the
    // checks looked, or it decodes bytes that no check has seen.
    const qint64 at = device.pos();
    bool png = false;
    {
        BoundedDevice entry(device, span.length, nullptr, span.start);
        png = PngDisplayChunks::isPng(entry);
    }
    if (!device.seek(at))
        return std::nullopt;
    if (!png)
        return std::nullopt;
    return span;
}

} // namespace

std::optional<QImage> readPictureImage(QIODevice& device, QImage canvas, const std::atomic<bool>* stop)
{
    // The toolkit's default changes between its versions; the bound is ours.
    if (QImageReader::allocationLimit() != PictureMemoryLimitMiB)
        QImageReader::setAllocationLimit(PictureMemoryLimitMiB);
    const BitmapCheck check = BitmapCheck::of(device);
    if (!check.complete)
        return std::nullopt;
    // Formats other than the bitmap give no end of their data in the header; no
    // picture the reader accepts can need more bytes than its largest picture holds.
    BoundedDevice bounded(device, check.readLimit >= 0 ? check.readLimit : PictureMemoryLimit, stop);
    std::unique_ptr<BoundedDevice> iconPng;
    if (const std::optional<FileSpan> span = firstIconPng(bounded))
        iconPng = std::make_unique<BoundedDevice>(bounded, span->length, stop, span->start);
    QIODevice& picture = iconPng ? *iconPng : static_cast<QIODevice&>(bounded);
    std::unique_ptr<QIODevice> shown;
    if (PngDisplayChunks::isPng(picture))
        shown = std::make_unique<PngDisplayChunks>(picture);
    else if (JpegDisplayMarkers::isJpeg(picture))
        shown = std::make_unique<JpegDisplayMarkers>(picture);
    // The bitmap check read from the start; so does the reader.
    if (picture.pos() != 0)
        return std::nullopt;
    QImageReader reader(shown ? shown.get() : &picture);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    QImage image = std::move(canvas);
    if (!reader.read(&image) || image.isNull())
        return std::nullopt;
    check.clearSkipped(image);
    return image;
}

} // namespace platform
