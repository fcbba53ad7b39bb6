#include "platform/Picture.h"

#include "platform/qt/BitmapCheck.h"
#include "platform/qt/PictureData.h"
#include "platform/qt/QtConversions.h"

#include <QFile>
#include <QImageReader>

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

std::optional<Picture> readPicture(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const BitmapCheck check = BitmapCheck::of(file);
    if (!check.complete || !file.seek(0))
        return std::nullopt;
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return std::nullopt;
    check.clearSkipped(image);
    // The limit holds for the picture as it is kept, not only as the reader made it.
    const qint64 keptBytes = static_cast<qint64>(image.width()) * image.height() * 4;
    if (QImageReader::allocationLimit() > 0 && keptBytes > qint64(QImageReader::allocationLimit()) * 1024 * 1024)
        return std::nullopt;
    return Picture(std::make_shared<const PictureData>(PictureData{drawingFormat(std::move(image))}));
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
    return readPicture(toQString(path));
}

Picture ResourcePicture(std::string_view name)
{
    return readPicture(resourcePath(name)).value_or(Picture());
}

std::string ResourceText(std::string_view name)
{
    QFile file(resourcePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

} // namespace platform
