#include "platform/Picture.h"

#include "platform/files/RegularFile.h"
#include "platform/qt/PictureData.h"
#include "platform/qt/PictureReading.h"
#include "platform/qt/QtConversions.h"

#include <QFile>

static void initResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace platform {

Picture::Picture() = default;
Picture::~Picture() = default;
Picture::Picture(const Picture&) = default;
Picture& Picture::operator=(const Picture&) = default;
Picture::Picture(std::shared_ptr<const PictureData> data) : data_(std::move(data)) {}

bool Picture::isNull() const
{
    return !data_ || data_->image.isNull();
}

int Picture::width() const
{
    return data_ ? data_->image.width() : 0;
}

int Picture::height() const
{
    return data_ ? data_->image.height() : 0;
}

namespace {

// Drawn on every step of an animation: keep it in the format the screen takes
// without conversion.
QImage drawingFormat(QImage image)
{
    const QImage::Format format =
        image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    return std::move(image).convertToFormat(format);
}

std::optional<Picture> readPicture(QIODevice& file)
{
    std::optional<QImage> image = readPictureImage(file);
    if (!image)
        return std::nullopt;
    // The limit holds for the picture as it is kept, not only as the reader made it.
    const qint64 keptBytes = static_cast<qint64>(image->width()) * image->height() * 4;
    if (keptBytes > PictureMemoryLimit)
        return std::nullopt;
    return Picture(std::make_shared<const PictureData>(PictureData{drawingFormat(std::move(*image))}));
}

QString resourcePath(std::string_view name)
{
    static const bool initialized = (initResources(), true);
    (void)initialized;
    return QStringLiteral(":/vortisk/") + toQString(name);
}

} // namespace

std::optional<Picture> LoadPicture(const std::string& path)
{
    // A name the user gave may point at a pipe or a device: only a regular file is read.
    QFile file;
    if (openRegularFile(toQString(path), file) != RegularFileStatus::Opened)
        return std::nullopt;
    return readPicture(file);
}

Picture ResourcePicture(std::string_view name)
{
    QFile file(resourcePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return Picture();
    return readPicture(file).value_or(Picture());
}

std::string ResourceText(std::string_view name)
{
    QFile file(resourcePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

} // namespace platform
