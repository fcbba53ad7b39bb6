/*
 * Tracks the size and screen of a window to draw in, whether it belongs to another program, is the
 * root or is the program's own. Each of the open functions ends with a first call of follow, which
 * stores the measures and from then on reports changes through onResize. Since a caller can set
 * onResize only after opening, that first call notifies nobody and the measures must be read once
 * by hand. A host holds either foreign_ or frame_, and adopt chooses by that how to attach the
 * widget.
 */
#include "platform/HostWindow.h"

#include "platform/Program.h"
#include "platform/Screens.h"
#include "platform/qt/HostFrameWidget.h"
#include "platform/qt/QtConversions.h"
#include "platform/x11/XcbWindowWatch.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace platform {

namespace {

// Without a primary screen the size is empty, and drawnWidth and drawnHeight then fall back to the
// window's own size.
QSize allScreens()
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->virtualSize() : QSize();
}

// The X server tells the host's window in its own pixels, the toolkit lays out in its own.
QRect toolkitRect(const QRect& desktop)
{
    const PixelGeometry g = toolkitPixels({desktop.x(), desktop.y(), desktop.width(), desktop.height()});
    return QRect(g.x, g.y, g.width, g.height);
}

} // namespace

HostWindow::HostWindow() = default;

// A window 5000 pixels wide over screens 3840 wide in total is drawn 3840 wide; one 800 wide stays
// 800.
int HostWindow::drawnWidth() const
{
    const QSize bound = allScreens();
    return bound.isEmpty() ? width_ : std::min(width_, bound.width());
}

int HostWindow::drawnHeight() const
{
    const QSize bound = allScreens();
    return bound.isEmpty() ? height_ : std::min(height_, bound.height());
}

HostWindow::~HostWindow()
{
    // Qt deletes a foreign window's children with it: ours belongs to the program.
    if (foreign_) {
        for (QObject* child : foreign_->children()) {
            if (auto* window = qobject_cast<QWindow*>(child))
                window->setParent(nullptr);
        }
        delete foreign_;
    }
}

std::unique_ptr<HostWindow> HostWindow::openForeign(std::uint32_t id, std::string* refusal)
{
    Program::current().ensureGui();
    std::unique_ptr<HostWindow> host(new HostWindow);
    host->watch_ = x11::XcbWindowWatch::open(id, refusal);
    // Only under X11 does a missing watch mean failure. On other platforms the host goes on with
    // what Qt knows of the window.
    if (!host->watch_ && qGuiApp->platformName() == QLatin1String("xcb"))
        return nullptr; // no such window on this display
    host->foreign_ = QWindow::fromWinId(static_cast<WId>(id));
    if (!host->foreign_)
        return nullptr;
    host->followForeign();
    return host;
}

std::unique_ptr<HostWindow> HostWindow::openRoot()
{
    Program::current().ensureGui();
    std::unique_ptr<HostWindow> host(new HostWindow);
    host->watch_ = x11::XcbWindowWatch::open(0);
    // The host made above is replaced by one with a frame, so root_ stays false and adopt treats
    // it as an own window.
    if (!host->watch_) {
        // Without X11 the nearest thing to the root is a window over the whole screen.
        host = openOwn("vortisk-hack");
        host->frame_->showFullScreen();
        return host;
    }
    host->root_ = true;
    host->foreign_ = QWindow::fromWinId(static_cast<WId>(host->watch_->window()));
    if (!host->foreign_)
        return nullptr;
    host->followForeign();
    return host;
}

std::unique_ptr<HostWindow> HostWindow::openOwn(const std::string& title)
{
    Program::current().ensureGui();
    std::unique_ptr<HostWindow> host(new HostWindow);
    host->frame_ = std::make_unique<HostFrameWidget>();
    HostFrameWidget& frame = *host->frame_;
    frame.setWindowTitle(toQString(title));
    if (const QSize bound = allScreens(); !bound.isEmpty())
        frame.setMaximumSize(bound);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Half the screen's size, centred: on a screen of 1920 by 1080 the frame is 960 by 540, set in
    // by 480 and 270.
    frame.setGeometry(QRect(screen.topLeft() + QPoint(screen.width() / 4, screen.height() / 4), screen.size() / 2));
    // The callbacks keep the plain pointer, as the unique_ptr is moved out to the caller while the
    // object itself stays where it is.
    HostWindow* self = host.get();
    frame.onResize = [self] {
        const QRect g = self->frame_->geometry();
        self->follow(g.x(), g.y(), g.width(), g.height());
    };
    frame.onClose = [self] {
        if (self->onGone)
            self->onGone();
    };
    host->follow(frame.x(), frame.y(), frame.width(), frame.height());
    return host;
}

void HostWindow::followForeign()
{
    if (watch_) {
        const QRect g = toolkitRect(watch_->geometry());
        follow(g.x(), g.y(), g.width(), g.height());
        // The watch's geometry is read again at each change, and converted, so that follow gets
        // toolkit pixels on every path.
        watch_->onChange = [this] {
            const QRect now = toolkitRect(watch_->geometry());
            follow(now.x(), now.y(), now.width(), now.height());
        };
        watch_->onDestroyed = [this] {
            if (onGone)
                onGone();
        };
        return;
    }
    // Where Qt alone knows the window, it reports what it can of its size.
    auto geometryChanged = [this] {
        const QRect g = foreign_->geometry();
        follow(g.x(), g.y(), g.width(), g.height());
    };
    QObject::connect(foreign_, &QWindow::widthChanged, foreign_, geometryChanged);
    QObject::connect(foreign_, &QWindow::heightChanged, foreign_, geometryChanged);
    geometryChanged();
}

void HostWindow::follow(int x, int y, int width, int height)
{
    // The window's centre decides its screen: at x 1800 and 400 wide, the centre is at 2000, so
    // beside a first screen 1920 wide it counts as on the next one. A centre off all screens falls
    // back to the primary.
    const QScreen* screen = QGuiApplication::screenAt(QPoint(x + width / 2, y + height / 2));
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->geometry().size() : QSize(width, height);
    // Compared before the fields are overwritten. A move alone counts only if it leads to a screen
    // of another size.
    const bool changed = width != width_ || height != height_ || screenSize.width() != screenWidth_
        || screenSize.height() != screenHeight_;
    width_ = width;
    height_ = height;
    screenWidth_ = screenSize.width();
    screenHeight_ = screenSize.height();
    // Called last, so that the handler reads the new measures.
    if (changed && onResize)
        onResize();
}

void HostWindow::adopt(QWidget& widget)
{
    if (frame_) {
        widget.setParent(frame_.get());
        frame_->show();
        return;
    }
    // The host takes the input; ours only shows the scene.
    Qt::WindowFlags flags = widget.windowFlags() | Qt::WindowTransparentForInput;
    if (root_)
        flags |= Qt::BypassWindowManagerHint;
    // The flags are set before winId(), which makes Qt create the native window; until then
    // windowHandle() may be null and could not be given a parent.
    widget.setWindowFlags(flags);
    widget.winId();
    widget.windowHandle()->setParent(foreign_);
    if (root_ && watch_)
        watch_->keepAtBottom(static_cast<std::uint32_t>(widget.winId()));
}

} // namespace platform
