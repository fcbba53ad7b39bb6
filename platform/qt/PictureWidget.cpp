#include "platform/qt/PictureWidget.h"

#include "platform/PictureControl.h"
#include "platform/Twips.h"
#include "platform/Window.h"
#include "platform/qt/ChangeRecord.h"
#include "platform/qt/DirectPixels.h"
#include "platform/qt/InputConversions.h"
#include "platform/qt/PictureData.h"
#include "platform/qt/WindowWidget.h"

#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {

namespace {

constexpr int borderPixels = PictureControl::BorderPixels;

// Room for the scaled rows of one picture. Rows mixed across for every size of
// a zoom cycle of the built-in picture would take 28 MB, more than the rest of
// a saver run; each paint mixes across only the source rows it shows, so a
// small budget costs little and keeps the run's memory small.
constexpr std::int64_t cacheBudget = 1024 * 1024;

} // namespace

QSize PictureWidget::naturalSize(const QImage& image) const
{
    // In a miniature of the scene the picture's own size shrinks with it.
    const double scale = control_.owner().view().scale;
    if (scale == 1.0)
        return image.size();
    return QSize(static_cast<int>(std::lround(image.width() * scale)),
                 static_cast<int>(std::lround(image.height() * scale)));
}

PictureWidget::PictureWidget(PictureControl& control, QWidget* parent)
    : QWidget(parent), control_(control), cache_(cacheBudget)
{
    setMouseTracking(true);
}

void PictureWidget::pictureChanged()
{
    placeInFrame(frame_);
    update();
    if (auto* window = dynamic_cast<WindowWidget*>(parentWidget()))
        window->pictureChanged();
}

QRect PictureWidget::pictureArea() const
{
    if (control_.borderStyle() == PictureControl::BorderStyle::FixedSingle)
        return rect().adjusted(borderPixels, borderPixels, -borderPixels, -borderPixels);
    return rect();
}

void PictureWidget::placeInFrame(QRect frame)
{
    const QRect before = geometry();
    frame_ = frame;
    setGeometry(paintedPart());
    updateOpacity();
    if (ChangeRecord* record = ChangeRecord::active())
        recordMove(*record, before);
    if (geometry() != before) {
        if (auto* window = dynamic_cast<WindowWidget*>(parentWidget()))
            window->pictureMoved();
    }
}

void PictureWidget::recordMove(ChangeRecord& record, QRect before) const
{
    const QRect after = geometry();
    if (after == before || !isVisible() || !parentWidget())
        return;
    const QRect shown = parentWidget()->rect();
    // Pixels at a size of their own move with the widget; scaled anew, they are all new.
    const bool sameContent = !control_.stretch() || after.size() == before.size();
    QRegion fresh(after & shown);
    if (sameContent) {
        const QPoint delta = after.topLeft() - before.topLeft();
        const QRect from = (before & shown) & (after & shown).translated(-delta);
        record.copy(from, from.topLeft() + delta);
        fresh -= from.translated(delta);
        record.put(fresh);
    } else {
        record.putScaled(fresh, pictureArea().translated(after.topLeft()));
    }
    record.fill(QRegion(before & shown) - after, control_.owner().backColor());
}

QRect PictureWidget::paintedPart() const
{
    // Unscaled and without a border, the picture covers only its natural size
    // from the frame's corner, and the widget covers no more: the frame's
    // moves and growth then repaint only where the picture was and is, and a
    // move alone is a copy that the toolkit can leave to the X server. The
    // window hands the clicks on the rest of the frame back to this control.
    const PictureData* pictureData = control_.picture().data();
    if (control_.stretch() || control_.borderStyle() == PictureControl::BorderStyle::FixedSingle || !pictureData
        || pictureData->image.isNull())
        return frame_;
    return QRect(frame_.topLeft(), naturalSize(pictureData->image)) & frame_;
}

bool PictureWidget::coversAll() const
{
    const PictureData* pictureData = control_.picture().data();
    const QRect area = pictureArea();
    if (!pictureData || pictureData->image.isNull() || pictureData->image.hasAlphaChannel() || area.isEmpty())
        return false;
    return control_.stretch()
        || (naturalSize(pictureData->image).width() >= area.width()
            && naturalSize(pictureData->image).height() >= area.height());
}

void PictureWidget::updateOpacity()
{
    // A widget that covers all of its pixels spares the window from painting
    // its background underneath on every step. While the window draws it, the
    // toolkit must not copy it about in pixels of its own.
    const bool opaque = coversAll() && !drawnByWindow_;
    if (testAttribute(Qt::WA_OpaquePaintEvent) != opaque)
        setAttribute(Qt::WA_OpaquePaintEvent, opaque);
}

void PictureWidget::setDrawnByWindow(bool drawn)
{
    drawnByWindow_ = drawn;
    updateOpacity();
}

void PictureWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // A zoomed picture can be many times the window's size: only its visible part counts.
    const QRect dirty = event->rect() & QRect(mapFrom(window(), QPoint(0, 0)), window()->size());
    if (control_.borderStyle() == PictureControl::BorderStyle::FixedSingle) {
        const QRect outside = rect();
        painter.setPen(QColor(128, 128, 128));
        painter.drawRect(outside.adjusted(0, 0, -1, -1));
        painter.setPen(Qt::black);
        painter.drawRect(outside.adjusted(1, 1, -2, -2));
    }
    const PictureData* pictureData = control_.picture().data();
    const QRect area = pictureArea();
    if (!pictureData || pictureData->image.isNull() || area.isEmpty())
        return;
    const QImage& image = pictureData->image;
    if (control_.stretch()) {
        drawScaled(painter, image, area, dirty & area);
        return;
    }
    const QRect natural(area.topLeft(), naturalSize(image));
    if (natural.size() != image.size()) {
        drawScaled(painter, image, natural, dirty & area & natural);
        return;
    }
    const QRect shown = dirty & area & natural;
    if (!shown.isEmpty())
        painter.drawImage(shown.topLeft(), image, shown.translated(-area.topLeft()));
}

bool PictureWidget::drawsOpaque() const
{
    const PictureData* pictureData = control_.picture().data();
    return pictureData && control_.borderStyle() == PictureControl::BorderStyle::None && coversAll();
}

qint64 PictureWidget::pixelsKey() const
{
    const PictureData* pictureData = control_.picture().data();
    return pictureData ? pictureData->image.cacheKey() : 0;
}

const QImage* PictureWidget::unscaledImage() const
{
    const PictureData* pictureData = control_.picture().data();
    if (!pictureData || control_.stretch() || naturalSize(pictureData->image) != pictureData->image.size())
        return nullptr;
    return &pictureData->image;
}

void PictureWidget::writePixels(QRect part, std::uint32_t* target, qsizetype stride)
{
    // What paintEvent draws there, for a picture that covers the whole widget.
    const QImage& image = control_.picture().data()->image;
    const QRect area = pictureArea();
    const QRect shown = control_.stretch() ? area : QRect(area.topLeft(), naturalSize(image));
    writeScaled(image, shown.size(), part.translated(-shown.topLeft()), target, stride);
}

void PictureWidget::writeScaled(const QImage& image, QSize size, QRect part, std::uint32_t* pixels, qsizetype stride)
{
    const QImage* whole = nullptr;
    if (size == image.size()) {
        whole = &image;
    } else if (SmoothScaler::needsAveraging(image, size)) {
        if (averaged_.size() != size || averagedFrom_ != image.cacheKey()) {
            averaged_ = SmoothScaler::scaled(image, size);
            averagedFrom_ = image.cacheKey();
        }
        whole = &averaged_;
    }
    if (whole) {
        for (int y = 0; y < part.height(); ++y) {
            std::memcpy(pixels + y * stride, whole->constScanLine(part.top() + y) + part.left() * 4,
                        static_cast<std::size_t>(part.width()) * 4);
        }
        return;
    }
    if (const SmoothScaler::AcrossRows* rows = cache_.findOrMake(image, size.width()))
        scaler_.scale(*rows, size, part, pixels, stride);
    else
        scaler_.scale(image, size, part, pixels, stride);
}

void PictureWidget::drawScaled(QPainter& painter, const QImage& image, QRect area, QRect dirty)
{
    if (dirty.isEmpty())
        return;
    const QRect part = dirty.translated(-area.topLeft());
    const QSize size = area.size();
    if (size == image.size()) {
        painter.drawImage(dirty.topLeft(), image, part);
        return;
    }
    if (SmoothScaler::needsAveraging(image, size)) {
        if (averaged_.size() != size || averagedFrom_ != image.cacheKey()) {
            averaged_ = SmoothScaler::scaled(image, size);
            averagedFrom_ = image.cacheKey();
        }
        painter.drawImage(dirty.topLeft(), averaged_, part);
        return;
    }
    // Opaque pixels go straight where the window's pixels are; anything else
    // is blended by the painter from a copy.
    if (!image.hasAlphaChannel()) {
        if (const auto direct = directPixels(painter, dirty)) {
            writeScaled(image, size, part, direct->pixels, direct->stride);
            return;
        }
    }
    if (buffer_.format() != image.format() || buffer_.width() < part.width() || buffer_.height() < part.height()) {
        // Grown only: a fresh buffer on every step would cost its page faults each time.
        buffer_ =
            QImage(std::max(part.width(), buffer_.width()), std::max(part.height(), buffer_.height()), image.format());
    }
    writeScaled(image, size, part, reinterpret_cast<std::uint32_t*>(buffer_.bits()), buffer_.bytesPerLine() / 4);
    painter.drawImage(dirty.topLeft(), buffer_, QRect(QPoint(0, 0), part.size()));
}

void PictureWidget::mousePressEvent(QMouseEvent* event)
{
    pressed_ = true;
    control_.raiseMouseDown(buttonCode(event->button()), shiftCode(event->modifiers()), twipsX(*event), twipsY(*event));
}

void PictureWidget::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = pressed_ && QRect(QPoint(0, 0), frame_.size()).contains(event->position().toPoint());
    pressed_ = false;
    if (click)
        control_.raiseClick();
}

void PictureWidget::mouseMoveEvent(QMouseEvent* event)
{
    control_.raiseMouseMove(buttonCode(event->buttons()), shiftCode(event->modifiers()), twipsX(*event),
                            twipsY(*event));
}

void PictureWidget::wheelEvent(QWheelEvent* event)
{
    event->accept();
    wheelTurned(event->position(), event->modifiers());
}

void PictureWidget::wheelTurned(QPointF position, Qt::KeyboardModifiers modifiers)
{
    control_.raiseMouseDown(WheelButtonCode, shiftCode(modifiers), twipsFromPixels(position.x()),
                            twipsFromPixels(position.y()));
    // MouseDown may have ended the program.
    control_.raiseClick();
}

} // namespace platform
