#include "platform/Picture.h"

#include "platform/files/RegularFile.h"
#include "platform/qt/PictureData.h"
#include "platform/qt/PictureLoadThread.h"
#include "platform/qt/PictureReading.h"
#include "platform/qt/QtConversions.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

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

// The one maker of pictures from pixels.
struct PictureMaker {
    static Picture make(QImage image)
    {
        return Picture(std::make_shared<const PictureData>(PictureData{std::move(image)}));
    }
};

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
    const QImage::Format format = image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    return std::move(image).convertToFormat(format);
}

std::optional<Picture> readPicture(QIODevice& file, const std::atomic<bool>* stop = nullptr)
{
    std::optional<QImage> image = readPictureImage(file, QImage(), stop);
    if (!image)
        return std::nullopt;
    // The limit holds for the picture as it is kept, not only as the reader made it.
    const qint64 keptBytes = static_cast<qint64>(image->width()) * image->height() * 4;
    if (keptBytes > PictureMemoryLimit || (stop && stop->load(std::memory_order_relaxed)))
        return std::nullopt;
    return PictureMaker::make(drawingFormat(std::move(*image)));
}

std::optional<Picture> readPictureFile(const std::string& path, const std::atomic<bool>* stop)
{
    // A name the user gave may point at a pipe or a device: only a regular file is read.
    QFile file;
    if (openRegularFile(path, file) != RegularFileStatus::Opened)
        return std::nullopt;
    return readPicture(file, stop);
}

// The background read not yet taken, and those stopped: their threads end
// soon after, and are waited for a moment when the program ends.
struct BackgroundReads {
    std::unique_ptr<PictureLoadThread> pending;
    std::vector<std::unique_ptr<PictureLoadThread>> stopped;

    ~BackgroundReads()
    {
        if (pending)
            stop(std::move(pending));
        bool busy = false;
        for (const auto& read : stopped)
            busy = !read->end(PictureReadEndingGrace) || busy;
        // A decoder still busy would run on while the toolkit's own statics go
        // after this: the run, already ending, ends here, as every run ends.
        if (busy) {
            std::fflush(nullptr);
            std::_Exit(EXIT_SUCCESS);
        }
    }

    void stop(std::unique_ptr<PictureLoadThread> read)
    {
        read->stop();
        std::erase_if(stopped, [](const auto& old) { return old->done(); });
        stopped.push_back(std::move(read));
    }
};

BackgroundReads& backgroundReads()
{
    static BackgroundReads reads;
    return reads;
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
    BackgroundReads& reads = backgroundReads();
    if (reads.pending && reads.pending->path() == path) {
        std::unique_ptr<PictureLoadThread> read = std::move(reads.pending);
        if (read->done())
            return read->take();
        reads.stop(std::move(read));
        return std::nullopt;
    }
    return readPictureFile(path, nullptr);
}

void StartLoadingPicture(const std::string& path)
{
    BackgroundReads& reads = backgroundReads();
    if (reads.pending)
        reads.stop(std::move(reads.pending));
    reads.pending = std::make_unique<PictureLoadThread>(
        path, [](const std::string& file, const std::atomic<bool>& stop) { return readPictureFile(file, &stop); });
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
