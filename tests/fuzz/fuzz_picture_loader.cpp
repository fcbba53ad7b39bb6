// The picture loader: whatever the bytes, a picture comes out the same whatever
// the memory it is made in held before, or no picture comes out at all.

#include "platform/qt/JpegDisplayMarkers.h"
#include "platform/qt/PictureReading.h"
#include "platform/qt/PngDisplayChunks.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORTISK_OWN_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VORTISK_OWN_ALLOCATOR 1
#endif

namespace {

// What fresh memory holds from now on, where the allocator lets a program say
// so: glibc fills it with the complement of `byte`, and 0 turns the filling off,
// so two loads must use two bytes that are neither 0 nor each other's complement's 0.
void fillFreshMemory([[maybe_unused]] int byte)
{
#if defined(__GLIBC__) && !defined(VORTISK_OWN_ALLOCATOR)
    mallopt(M_PERTURB, byte);
#endif
}

// Memory of the size and kind the reader is about to ask for, full of `byte`:
// the reader takes it instead of fresh memory.
QImage canvas(const QByteArray& bytes, int byte)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // Read as the loader reads it: the metadata of a PNG or JPEG file would cost more than the loader.
    platform::PngDisplayChunks png(buffer);
    platform::JpegDisplayMarkers jpeg(buffer);
    QIODevice* device = &buffer;
    if (platform::PngDisplayChunks::isPng(buffer))
        device = &png;
    else if (platform::JpegDisplayMarkers::isJpeg(buffer))
        device = &jpeg;
    QImageReader reader(device);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    const QImage::Format format = reader.imageFormat();
    // A bitmap stored top row first tells its height below 0.
    const QSize shape(size.width(), std::abs(size.height()));
    if (shape.isEmpty() || format == QImage::Format_Invalid
        || static_cast<qint64>(shape.width()) * shape.height() > 1024 * 1024)
        return {};
    QImage image(shape, format);
    if (!image.isNull())
        std::memset(image.bits(), byte, static_cast<std::size_t>(image.sizeInBytes()));
    return image;
}

std::optional<QImage> load(const QByteArray& bytes, int byte)
{
    fillFreshMemory(byte);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    std::optional<QImage> image = platform::readPictureImage(buffer, canvas(bytes, byte));
    fillFreshMemory(0);
    return image;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_picture_loader";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);

    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<QImage> first = load(bytes, 0x5A);
    const std::optional<QImage> second = load(bytes, 0xA5);
    if (first.has_value() != second.has_value())
        std::abort();
    if (first && (first->convertToFormat(QImage::Format_ARGB32) != second->convertToFormat(QImage::Format_ARGB32)))
        std::abort();
    return 0;
}
