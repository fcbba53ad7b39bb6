#include "platform/qt/WindowWidget.h"

#include "platform/Window.h"
#include "platform/qt/AccessibleRoles.h"
#include "platform/qt/ChangeRecord.h"
#include "platform/qt/FramePacer.h"
#include "platform/qt/FrameRequests.h"
#include "platform/qt/InputConversions.h"
#include "platform/qt/PictureWidget.h"
#include "platform/qt/QtConversions.h"

#include <QBackingStore>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QRegion>
#include <QWheelEvent>
#include <QWindow>

#include <utility>

namespace platform {

WindowWidget::WindowWidget(Window& window) : window_(window)
{
    installAccessibleRoles();
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    new FramePacer(this);
}

bool WindowWidget::isDialog() const
{
    return window_.isDialog();
}

void WindowWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), toQColor(window_.backColor()));
}

void WindowWidget::backColorChanged()
{
    if (direct_) {
        requestFrame();
        return;
    }
    if (!isVisible() || !windowHandle()) {
        update();
        return;
    }
    // Filled with the next paint, so the controls' changes show at the same time.
    if (!fillPending_)
        QCoreApplication::postEvent(this, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
    fillPending_ = true;
}

WindowWidget::Coverage WindowWidget::coverage() const
{
    Coverage result;
    for (QObject* object : children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child || !child->isVisible() || child->isWindow())
            continue;
        if (child->testAttribute(Qt::WA_OpaquePaintEvent))
            result.opaque += child->geometry();
        else
            result.seeThrough += child->geometry();
    }
    result.opaque -= result.seeThrough;
    return result;
}

void WindowWidget::fillBackground()
{
    // Painting a new colour over the whole window and copying it to the screen
    // costs the program and the X server a full screen of pixels; the server
    // fills the uncovered part itself, and only controls that show the
    // background through them are repainted.
    const Coverage now = coverage();
    // Where a control has moved to since the last paint, the screen still shows
    // the old colour until the control is painted there: the server fills that
    // too, so the whole background changes in one request, and the control is
    // painted over it in this same frame.
    const QRegion kept = now.opaque & shownOpaque_;
    if (ChangeRecord* record = ChangeRecord::active())
        record->fill(QRegion(rect()) - now.opaque - now.seeThrough, window_.backColor());
    if (!serverFill_.fill(*this, QRegion(rect()) - kept - now.seeThrough, window_.backColor())) {
        update();
        return;
    }
    update(now.seeThrough + (now.opaque - kept));
    // The widget's own pixels keep the old colour where the server filled, and
    // the toolkit shows them as they are when the window is uncovered again.
    ownPixelsStale_ = true;
}

void WindowWidget::requestFrame()
{
    if (!frameRequested_)
        FrameRequests::request(this);
    frameRequested_ = true;
}

void WindowWidget::pictureMoved()
{
    if (direct_)
        requestFrame();
}

void WindowWidget::pictureChanged()
{
    if (!direct_)
        return;
    directPictureStale_ = true;
    requestFrame();
}

PictureWidget* WindowWidget::directPicture() const
{
    if (!isWindow() || !isVisible() || !windowHandle() || !windowHandle()->isExposed())
        return nullptr;
    PictureWidget* found = nullptr;
    for (QObject* object : children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child || !child->isVisible() || child->isWindow())
            continue;
        auto* picture = dynamic_cast<PictureWidget*>(child);
        if (found || !picture || !picture->drawsOpaque() || picture->testAttribute(Qt::WA_NativeWindow))
            return nullptr;
        found = picture;
    }
    return found;
}

bool WindowWidget::startDrawingDirectly(bool painted)
{
    // Just painted and flushed by the toolkit, the screen shows the window as
    // it is; otherwise the first frame draws it whole.
    PictureWidget* picture = directPicture();
    if (!picture || !directPut_.usable(*this))
        return false;
    direct_ = true;
    directWhole_ = !painted;
    directPictureStale_ = false;
    directShown_ = picture->geometry();
    directColor_ = window_.backColor();
    ownPixelsStale_ = true;
    setUpdatesEnabled(false);
    directPictureWidget_ = picture;
    picture->setDrawnByWindow(true);
    releaseOwnPixels();
    return true;
}

void WindowWidget::releaseOwnPixels()
{
    // Unused while the window draws itself, the toolkit's copy of a whole
    // screen is given back; its next paint of the window makes it again.
    if (QBackingStore* store = backingStore(); store && store->size() != QSize(1, 1))
        store->resize(QSize(1, 1));
}

void WindowWidget::stopDrawingDirectly()
{
    direct_ = false;
    if (directPictureWidget_)
        directPictureWidget_->setDrawnByWindow(false);
    directPictureWidget_ = nullptr;
    // The toolkit's own pixels are as old as the start: it paints everything anew.
    setUpdatesEnabled(true);
    update();
}

bool WindowWidget::drawDirectly()
{
    PictureWidget* picture = directPicture();
    if (!picture || picture != directPictureWidget_ || !directPut_.usable(*this))
        return false;
    const QRect shown = rect();
    const QRect now = picture->geometry();
    const std::uint32_t color = window_.backColor();
    // The background where the picture was and is no longer; all of it in a new colour.
    const bool wholeBackground = directWhole_ || color != directColor_;
    const QRegion uncovered = (wholeBackground ? QRegion(shown) : QRegion(directShown_ & shown)) - now;
    const QRect part = now & shown;
    const QImage* unscaled = picture->unscaledImage();
    if (unscaled && (directPictureStale_ || !directPut_.holds(unscaled->cacheKey()))) {
        const QRect all(QPoint(0, 0), unscaled->size());
        std::uint32_t* pixels = directPut_.buffer(static_cast<std::int64_t>(all.width()) * all.height());
        if (!pixels)
            return false;
        picture->writePixels(all, pixels, all.width());
        directPut_.keep(*this, unscaled->cacheKey(), all.size());
    }
    if (unscaled && (directWhole_ || directPictureStale_ || now != directShown_) && !part.isEmpty()) {
        directPut_.copyKept(*this, part.translated(-now.topLeft()), part.topLeft());
    } else if ((directWhole_ || directPictureStale_ || now != directShown_) && !part.isEmpty()) {
        std::uint32_t* pixels = directPut_.buffer(static_cast<std::int64_t>(part.width()) * part.height());
        if (!pixels)
            return false;
        picture->writePixels(part.translated(-now.topLeft()), pixels, part.width());
        directPut_.put(*this, part);
    }
    if (ChangeRecord* record = ChangeRecord::active(); record && color != directColor_)
        record->fill(QRegion(shown) - now, color);
    if (!uncovered.isEmpty() && !serverFill_.fill(*this, uncovered, color))
        return false;
    directPut_.flush();
    releaseOwnPixels();
    directShown_ = now;
    directColor_ = color;
    directWhole_ = false;
    directPictureStale_ = false;
    return true;
}

bool WindowWidget::event(QEvent* event)
{
    // Before the window is first shown on the screen: its exposes are watched.
    if (event->type() == QEvent::WinIdChange || event->type() == QEvent::Show) {
        if (QWindow* handle = windowHandle())
            handle->installEventFilter(this);
    }
    if (event->type() != QEvent::UpdateRequest)
        return QWidget::event(event);
    frameRequested_ = false;
    if (direct_) {
        fillPending_ = false;
        if (drawDirectly())
            return true;
        stopDrawingDirectly();
    }
    // Before the paint that this request starts, which shows the controls as they are now.
    if (fillPending_) {
        fillPending_ = false;
        fillBackground();
    }
    const bool handled = QWidget::event(event);
    shownOpaque_ = coverage().opaque;
    if (!direct_)
        startDrawingDirectly(true);
    return handled;
}

bool WindowWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Expose || watched != windowHandle())
        return QWidget::eventFilter(watched, event);
    // Drawn by the window itself, the toolkit need not paint: it would first
    // make its copy of the whole window's pixels.
    if (windowHandle()->isExposed() && (direct_ || startDrawingDirectly(false))) {
        setAttribute(Qt::WA_Mapped);
        directWhole_ = true;
        requestFrame();
        return true;
    }
    if (ownPixelsStale_) {
        ownPixelsStale_ = false;
        update();
    }
    return QWidget::eventFilter(watched, event);
}

void WindowWidget::keyPressEvent(QKeyEvent* event)
{
    if (!window_.acceptsEvents())
        return;
    if (window_.onKeyDown)
        window_.onKeyDown(event->key(), shiftCode(event->modifiers()));
    // KeyDown may have ended the program.
    const QString text = event->text();
    if (!text.isEmpty())
        window_.raise(window_.onKeyPress, text.at(0).unicode());
}

QWidget* WindowWidget::frameAt(QPoint position) const
{
    const QObjectList& list = children();
    for (auto it = list.crbegin(); it != list.crend(); ++it) {
        auto* picture = dynamic_cast<PictureWidget*>(*it);
        if (picture && picture->isVisible() && picture->frame().contains(position))
            return picture;
    }
    return nullptr;
}

bool WindowWidget::forward(QMouseEvent* event, QWidget* target)
{
    // A picture control that covers only part of its frame still owns the
    // whole frame's clicks and moves.
    if (!target)
        return false;
    QMouseEvent moved(event->type(), target->mapFrom(this, event->position()), event->scenePosition(),
                      event->globalPosition(), event->button(), event->buttons(), event->modifiers(),
                      event->pointingDevice());
    QCoreApplication::sendEvent(target, &moved);
    return true;
}

void WindowWidget::mousePressEvent(QMouseEvent* event)
{
    if (QWidget* frame = frameAt(event->position().toPoint())) {
        framePressed_ = frame;
        forward(event, frame);
        return;
    }
    if (!window_.acceptsEvents())
        return;
    pressed_ = true;
    if (window_.onMouseDown)
        window_.onMouseDown(buttonCode(event->button()), shiftCode(event->modifiers()), twipsX(*event), twipsY(*event));
}

void WindowWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (framePressed_) {
        const QPointer<QWidget> frame = std::exchange(framePressed_, nullptr);
        forward(event, frame);
        return;
    }
    const bool click = pressed_ && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click)
        window_.raise(window_.onClick);
}

void WindowWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (forward(event, framePressed_ ? framePressed_.data() : frameAt(event->position().toPoint())))
        return;
    window_.raise(window_.onMouseMove, buttonCode(event->buttons()), shiftCode(event->modifiers()), twipsX(*event),
                  twipsY(*event));
}

void WindowWidget::wheelEvent(QWheelEvent* event)
{
    event->accept();
    if (auto* picture = static_cast<PictureWidget*>(frameAt(event->position().toPoint()))) {
        picture->wheelTurned(picture->mapFrom(this, event->position()), event->modifiers());
        return;
    }
    window_.raise(window_.onMouseDown, WheelButtonCode, shiftCode(event->modifiers()), twipsX(*event), twipsY(*event));
    // MouseDown may have ended the program.
    window_.raise(window_.onClick);
}

void WindowWidget::closeEvent(QCloseEvent* event)
{
    event->accept();
    // The close command of the system menu unloads the window.
    if (window_.loaded())
        window_.Unload();
}

} // namespace platform
