#include "platform/wayland/LayerRoom.h"

#include "platform/Program.h"
#include "platform/Twips.h"
#include "platform/qt/InputConversions.h"
#include "platform/qt/QtConversions.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWidget>
#include <qpa/qplatformnativeinterface.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace platform::wayland {

namespace {

// The kernel's button codes.
constexpr std::uint32_t ButtonLeft = 0x110;
constexpr std::uint32_t ButtonRight = 0x111;
constexpr std::uint32_t ButtonMiddle = 0x112;
// The kernel's key codes are 8 below the keyboard map's.
constexpr std::uint32_t KeymapOffset = 8;
// A frame at 60 Hz.
constexpr std::chrono::milliseconds RestackInterval{16};
// Where the keyboard left a surface of ours already let go (its output gone), the compositor's
// time to give it to the one replacing it: sway lays its outputs out again first.
constexpr std::chrono::milliseconds ReplacedSurfaceGrace{1500};

// The toolkit's one screen, as its off-screen platform reads screens: the primary output's size
// in the compositor's space, and the output's own pixels to each of those.
QJsonObject toolkitScreens(QSize size, double scale)
{
    const QJsonObject screen{{"name", "wayland"},
                             {"x", 0},
                             {"y", 0},
                             {"width", size.width()},
                             {"height", size.height()},
                             {"logicalDpi", 96},
                             {"logicalBaseDpi", 96},
                             {"dpr", scale}};
    return QJsonObject{{"screens", QJsonArray{screen}}};
}

// Codes other than the three named become ExtraButton1, so those buttons share one bit in
// buttons_: 0x113 and 0x114 set the same flag.
Qt::MouseButton qtButton(std::uint32_t button)
{
    switch (button) {
    case ButtonLeft:
        return Qt::LeftButton;
    case ButtonRight:
        return Qt::RightButton;
    case ButtonMiddle:
        return Qt::MiddleButton;
    default:
        return Qt::ExtraButton1;
    }
}

} // namespace

// A failed connect() returns before it sets QT_QPA_PLATFORM, so a null room leaves the toolkit's
// choice of platform as it was.
std::unique_ptr<Room> Room::open()
{
    auto room = std::make_unique<LayerRoom>();
    if (!room->connect())
        return nullptr;
    return room;
}

LayerRoom::LayerRoom() = default;

LayerRoom::~LayerRoom()
{
    // The application may already be gone. The surfaces destroy their protocol objects over the
    // display's connection, so both lists are emptied before display_ goes.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    retiring_.clear();
    shown_.clear();
    display_.reset();
}

bool LayerRoom::connect()
{
    display_ = Display::connect(*this);
    if (!display_)
        return false;
    // The toolkit's one screen is the primary output: the saver window is laid out for it.
    int width = 640, height = 480;
    primaryName_ = choosePrimary(nullptr);
    if (const Output* home = primary(); home && home->width() > 0 && home->height() > 0) {
        width = home->width();
        height = home->height();
        primaryScale_ = home->scale();
    }
    primarySize_ = QSize(width, height);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const QString folder = runtime && *runtime ? QString::fromLocal8Bit(runtime) : QDir::tempPath();
    screenConfiguration_.setFileTemplate(folder + QStringLiteral("/vortisk-screens-XXXXXX.json"));
    if (!screenConfiguration_.open())
        return false;
    screenConfiguration_.write(
        QJsonDocument(toolkitScreens(primarySize_, primaryScale_)).toJson(QJsonDocument::Compact));
    screenConfiguration_.flush();
    // Whatever the user chose for the toolkit: it draws, the room shows.
    const QByteArray platform = "offscreen:configfile=" + QFile::encodeName(screenConfiguration_.fileName());
    setenv("QT_QPA_PLATFORM", platform.constData(), 1);
    return true;
}

void LayerRoom::start()
{
    if (display_->windowManager()) {
        std::string problem;
        holder_ = ShellHolder::ask(Program::current().executableName(), problem);
        if (!holder_) {
            std::fprintf(stderr, "%s\n", problem.c_str());
            std::exit(1);
        }
        holder_->onKeyboardTaken = [this] { endRun(); };
    }
    screenConfiguration_.remove();
    display_->beforeWaiting = [this] { beforeWaiting(); };
    display_->onOutputChanged = [this](Output& output) {
        for (auto& shown : shown_) {
            for (auto& surface : shown->surfaces) {
                if (&surface->output() == &output)
                    surface->outputChanged();
            }
        }
        followPrimary(nullptr);
        if (Shown* shown = saver())
            cover(*shown, output);
    };
    display_->onOutputGone = [this](Output& output) { outputGone(output); };
    display_->onLost = [this] { endRun(); };
    QCoreApplication::instance()->installEventFilter(this);
    display_->start();
    // Nothing tells a program that another's surface opened above its own: the room's go on
    // top again each frame, which costs the compositor nothing while they are there already.
    if (display_->newestOverlayOnTop()) {
        restacking_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&restacking_, &QTimer::timeout, this, [this] {
            if (keyboardInDoubt_)
                return;
            for (auto& shown : shown_) {
                for (auto& surface : shown->surfaces)
                    surface->restack();
            }
        });
        restacking_.start(RestackInterval);
    }
}

std::uint32_t LayerRoom::choosePrimary(const Output* leaving) const
{
    // The primary output lies at the origin of the desktop; the order the compositor names
    // its outputs in is no guide (sway 1.10 names the second one first), but with none at
    // the origin the first named is it.
    const Output* home = nullptr;
    for (const auto& output : display_->outputs()) {
        if (output.get() == leaving)
            continue;
        if (!home || (output->x() == 0 && output->y() == 0 && (home->x() != 0 || home->y() != 0)))
            home = output.get();
    }
    return home ? home->name() : 0;
}

void LayerRoom::followPrimary(const Output* leaving)
{
    const std::uint32_t chosen = choosePrimary(leaving);
    const Output* home = nullptr;
    for (const auto& output : display_->outputs()) {
        if (output->name() == chosen)
            home = output.get();
    }
    const QSize size = home && home->ready() ? QSize(home->width(), home->height()) : QSize();
    const double scale = home && home->ready() ? home->scale() : primaryScale_;
    if (chosen == primaryName_ && size == primarySize_ && scale == primaryScale_)
        return;
    const bool moved = chosen != primaryName_;
    primaryName_ = chosen;
    if (!size.isEmpty() && (size != primarySize_ || scale != primaryScale_)) {
        primarySize_ = size;
        primaryScale_ = scale;
        resizeToolkitScreen(size, scale);
    }
    if (!moved)
        return;
    // The saver window now shows on another output, the colour on the one before.
    for (auto& shown : shown_) {
        if (shown->role != Window::Role::Saver)
            continue;
        for (auto& surface : shown->surfaces) {
            if (surface->output().name() == primaryName_) {
                surface->paintPiece = [this, &shown = *shown](QImage& picture, QRect part) {
                    paintPiece(shown, picture, part);
                };
            } else {
                surface->setPiece({});
            }
            surface->invalidateAll();
        }
    }
}

void LayerRoom::resizeToolkitScreen(QSize size, double scale)
{
    // The toolkit's off-screen platform takes a new description of its screens; the windows
    // laid out for the screen follow its new size as on any other platform.
    using SetConfiguration = void (*)(const QJsonObject&, QPlatformNativeInterface*);
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (!native)
        return;
    const auto set = reinterpret_cast<SetConfiguration>(native->nativeResourceForIntegration("setConfiguration"));
    if (!set)
        return;
    set(toolkitScreens(size, scale), native);
}

// Looked up by name each time, so no pointer is kept to an output that may go. Null once the
// primary output is gone.
Output* LayerRoom::primary() const
{
    for (const auto& output : display_->outputs()) {
        if (output->name() == primaryName_)
            return output.get();
    }
    return nullptr;
}

LayerRoom::Shown* LayerRoom::saver()
{
    for (auto& shown : shown_) {
        if (shown->role == Window::Role::Saver)
            return shown.get();
    }
    return nullptr;
}

void LayerRoom::present(Window& window, QWidget& widget, Window::Role role)
{
    // Covers stand for screens the toolkit knows; here the room covers every output itself.
    if (role != Window::Role::Splash && role != Window::Role::Saver)
        return;
    forget(window);
    auto shown = std::make_unique<Shown>();
    shown->window = &window;
    shown->widget = &widget;
    shown->role = role;
    shown->color = window.backColor();
    shown->drawing = std::make_unique<WindowDrawing>(widget);
    Shown& added = *shown;
    shown_.push_back(std::move(shown));
    if (role == Window::Role::Splash) {
        if (holder_)
            holder_->placeSplash(widget.geometry().topLeft());
        if (Output* output = primary()) {
            added.surfaces.push_back(std::make_unique<LayerSurface>(*display_, *output, widget.geometry()));
            LayerSurface& surface = *added.surfaces.back();
            surface.paint = [this, &added, &surface](QImage& picture, const QRegion& region) {
                paint(added, surface, picture, region);
            };
            surface.paintPiece = [this, &added](QImage& picture, QRect part) { paintPiece(added, picture, part); };
        }
        return;
    }
    for (const auto& output : display_->outputs())
        cover(added, *output);
}

void LayerRoom::cover(Shown& shown, Output& output)
{
    if (!output.ready())
        return;
    for (const auto& surface : shown.surfaces) {
        if (&surface->output() == &output)
            return;
    }
    shown.surfaces.push_back(std::make_unique<LayerSurface>(*display_, output, QRect()));
    LayerSurface& surface = *shown.surfaces.back();
    surface.paint = [this, &shown, &surface](QImage& picture, const QRegion& region) {
        paint(shown, surface, picture, region);
    };
    if (output.name() == primaryName_)
        surface.paintPiece = [this, &shown](QImage& picture, QRect part) { paintPiece(shown, picture, part); };
}

void LayerRoom::paint(Shown& shown, LayerSurface& surface, QImage& picture, const QRegion& region)
{
    const bool showsWindow = shown.role == Window::Role::Splash || surface.output().name() == primaryName_;
    if (showsWindow && shown.widget) {
        shown.drawing->draw(picture, region, shown.color);
        if (!surface.scaleIsWhole() && !shown.drawing->drawnByToolkit())
            paintScaledPicture(shown, picture, region);
        return;
    }
    QPainter painter(&picture);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const QColor color = toQColor(shown.color);
    for (const QRect& rect : region)
        painter.fillRect(rect, color);
}

void LayerRoom::paintPiece(Shown& shown, QImage& picture, QRect part)
{
    if (picture.devicePixelRatio() == 1.0) {
        shown.drawing->drawPicture(picture, part);
        return;
    }
    // Grown as the toolkit grows a picture into a scaled window.
    if (pictureCopy_.width() < part.width() || pictureCopy_.height() < part.height())
        pictureCopy_ = QImage(std::max(part.width(), pictureCopy_.width()),
                              std::max(part.height(), pictureCopy_.height()), QImage::Format_RGB32);
    shown.drawing->drawPicture(pictureCopy_, part);
    QPainter painter(&picture);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(0, 0), pictureCopy_, QRect(QPoint(0, 0), part.size()));
}

void LayerRoom::paintScaledPicture(Shown& shown, QImage& picture, const QRegion& region)
{
    // A subsurface between whole pixels of the output would be resampled: there the picture's
    // own pixels are grown into the surface's buffer as the toolkit grows them into a scaled
    // window, each one painted over as many of the output's as it covers.
    const WindowDrawing::Layer layer = shown.drawing->pictureLayer();
    const QRect drawn = region.boundingRect() & layer.place;
    if (drawn.isEmpty())
        return;
    if (pictureCopy_.width() < drawn.width() || pictureCopy_.height() < drawn.height())
        pictureCopy_ = QImage(std::max(drawn.width(), pictureCopy_.width()),
                              std::max(drawn.height(), pictureCopy_.height()), QImage::Format_RGB32);
    shown.drawing->drawPicture(pictureCopy_,
                               QRect(layer.part.topLeft() + (drawn.topLeft() - layer.place.topLeft()), drawn.size()));
    QPainter painter(&picture);
    painter.setClipRegion(region);
    painter.drawImage(drawn.topLeft(), pictureCopy_, QRect(QPoint(0, 0), drawn.size()));
}

void LayerRoom::forget(Window& window)
{
    const auto it =
        std::find_if(shown_.begin(), shown_.end(), [&window](const auto& s) { return s->window == &window; });
    if (it == shown_.end())
        return;
    // Taken out of shown_ first, so that shown_.empty() below tells whether another window
    // remains. If the splash goes while the saver is up, its surfaces move to retiring_; if it was
    // the last window, they die with this entry.
    std::unique_ptr<Shown> gone = std::move(*it);
    shown_.erase(it);
    for (auto& surface : gone->surfaces) {
        if (coverPressed_ == surface.get())
            coverPressed_ = nullptr;
        if (!shown_.empty() && !Program::current().ended()) {
            // The callback refers to the entry that is about to die. Without it draw() returns at
            // once and the last frame stays.
            surface->paint = nullptr;
            retiring_.push_back(std::move(surface));
        }
    }
    if (shown_.empty())
        retiring_.clear();
}

bool LayerRoom::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // The filter sits on the application and sees events of objects of every kind, so those that
    // cannot change a picture are turned away first.
    if (!watched->isWidgetType()
        || (type != QEvent::Paint && type != QEvent::Move && type != QEvent::Resize && type != QEvent::Show
            && type != QEvent::Hide))
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    QWidget* top = widget->window();
    Shown* shown = nullptr;
    for (auto& candidate : shown_) {
        if (candidate->widget == top)
            shown = candidate.get();
    }
    // While the room draws the window itself, it sees what changed on its own.
    if (!shown || shown->drawing->rendering() || !shown->drawing->drawnByToolkit())
        return false;
    // The toolkit moves a control by copying its pixels off screen, without painting it:
    // where it was and where it is both change on the surface.
    QRegion region;
    if (type == QEvent::Paint) {
        // A paint region counts from the widget's own corner, a surface from the window's: an area
        // at (0,0) in a control at (100,50) is marked at (100,50).
        region = static_cast<QPaintEvent*>(event)->region().translated(widget->mapTo(top, QPoint(0, 0)));
    } else if (widget != top) {
        // A control's position counts from its parent. A 20 by 20 control moved from (10,10) to
        // (30,10) in a parent at (100,0) marks squares at (130,10) and (110,10). Show and Hide
        // mark the present geometry alone.
        const QPoint parent = widget->parentWidget()->mapTo(top, QPoint(0, 0));
        region = widget->geometry().translated(parent);
        if (type == QEvent::Move)
            region += QRect(static_cast<QMoveEvent*>(event)->oldPos() + parent, widget->size());
        else if (type == QEvent::Resize)
            region += QRect(widget->pos() + parent, static_cast<QResizeEvent*>(event)->oldSize());
    }
    for (auto& surface : shown->surfaces) {
        if (shown->role == Window::Role::Splash || surface->output().name() == primaryName_)
            surface->invalidate(region);
    }
    // The event is just watched; the toolkit must still handle it.
    return false;
}

void LayerRoom::beforeWaiting()
{
    for (auto& shown : shown_) {
        std::erase_if(shown->surfaces, [this](const auto& s) {
            if (coverPressed_ == s.get() && s->closed())
                coverPressed_ = nullptr;
            return s->closed();
        });
        const std::uint32_t color = shown->window->backColor();
        const bool recolored = color != shown->color;
        shown->color = color;
        const bool changedHands = shown->drawing->look();
        const WindowDrawing::Layer layer = shown->drawing->pictureLayer();
        const bool layerChanged = layer.place != shown->layer.place || layer.part != shown->layer.part
            || layer.size != shown->layer.size || layer.pixels != shown->layer.pixels;
        const QRegion layerPlaces = QRegion(shown->layer.place) + layer.place;
        shown->layer = layer;
        const bool drawnByToolkit = shown->drawing->drawnByToolkit();
        for (auto& surface : shown->surfaces) {
            const bool showsWindow = shown->role == Window::Role::Splash || surface->output().name() == primaryName_;
            if (recolored || (showsWindow && changedHands))
                surface->invalidateAll();
            const bool apart = surface->scaleIsWhole();
            // The colour alone: the window's, or a cover's, with the picture above it apart.
            const bool plain = !showsWindow || (!drawnByToolkit && apart);
            surface->setPlainColor(plain ? std::optional<QRgb>(toQColor(color).rgb()) : std::nullopt);
            if (showsWindow && !apart) {
                surface->setPiece({});
                if (layerChanged && !drawnByToolkit)
                    surface->invalidate(layerPlaces);
            } else if (showsWindow) {
                const QRect place = layer.place & QRect(QPoint(0, 0), surface->size());
                surface->setPiece(
                    {place, QRect(layer.part.topLeft() + (place.topLeft() - layer.place.topLeft()), place.size()),
                     layer.size, layer.pixels});
            }
            surface->draw();
        }
    }
    if (!retiring_.empty()) {
        const Shown* s = saver();
        const bool covered = s && !s->surfaces.empty()
            && std::all_of(s->surfaces.begin(), s->surfaces.end(),
                           [](const auto& surface) { return surface->shown(); });
        if (covered || !s)
            retiring_.clear();
    }
}

void LayerRoom::outputGone(Output& output)
{
    for (auto& shown : shown_) {
        std::erase_if(shown->surfaces, [this, &output](const auto& s) {
            if (&s->output() != &output)
                return false;
            if (coverPressed_ == s.get())
                coverPressed_ = nullptr;
            return true;
        });
    }
    std::erase_if(retiring_, [&output](const auto& s) { return &s->output() == &output; });
    followPrimary(&output);
}

// Searches shown_ alone, so input on a retiring surface gives an empty hit and is ignored.
LayerRoom::Hit LayerRoom::find(wl_surface* surface)
{
    if (!surface)
        return {};
    for (auto& shown : shown_) {
        for (auto& candidate : shown->surfaces) {
            if (candidate->surface() == surface)
                return {shown.get(), candidate.get()};
        }
    }
    return {};
}

void LayerRoom::sendMouse(Shown& shown, QEvent::Type type, QPointF position, Qt::MouseButton button)
{
    QWidget* top = shown.widget;
    if (!top)
        return;
    // As the toolkit delivers: to the control under the pointer, or to the one pressed on
    // while a button is down.
    QPointer<QWidget> target = pressTarget_;
    if (!target) {
        target = top->childAt(position.toPoint());
        if (!target)
            target = top;
    }
    // buttons_ is already up to date here: with two buttons down, the first release keeps the
    // target and the second lets it go.
    if (type == QEvent::MouseButtonPress)
        pressTarget_ = target;
    else if (type == QEvent::MouseButtonRelease && !buttons_)
        pressTarget_ = nullptr;
    const QPointF local = target->mapFrom(top, position);
    QMouseEvent event(type, local, local, position, button, buttons_, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

// With the primary output at (0,0) and this one at (1920,0), a pointer at (5,5) gives (1925,5). If
// the primary output is gone, its corner counts as (0,0).
QPointF LayerRoom::fromSaverCorner(const LayerSurface& surface, QPointF position) const
{
    const Output* home = primary();
    return position
        + QPointF(surface.output().x() - (home ? home->x() : 0), surface.output().y() - (home ? home->y() : 0));
}

void LayerRoom::pointerMoved(wl_surface* surface, double x, double y)
{
    // Kept even when the move is ignored: button events carry no position and use this one.
    lastPosition_ = QPointF(x, y);
    const Hit hit = find(surface);
    if (!hit.shown || hit.shown->role != Window::Role::Saver || Program::current().ended())
        return;
    Window& window = *hit.shown->window;
    if (hit.surface->output().name() == primaryName_) {
        sendMouse(*hit.shown, QEvent::MouseMove, lastPosition_, Qt::NoButton);
        return;
    }
    // Another output: positions as from the saver window's corner, as a cover gives them.
    const QPointF at = fromSaverCorner(*hit.surface, lastPosition_);
    window.raise(window.onMouseMove, buttonCode(buttons_), 0, twipsFromPixels(at.x()), twipsFromPixels(at.y()));
}

void LayerRoom::buttonChanged(wl_surface* surface, std::uint32_t button, bool pressed)
{
    const Qt::MouseButton qt = qtButton(button);
    // Recorded before any return, so a release over the splash does not leave the button marked as
    // held.
    if (pressed)
        buttons_ |= qt;
    else
        buttons_ &= ~qt;
    const Hit hit = find(surface);
    if (!hit.shown || hit.shown->role != Window::Role::Saver || Program::current().ended())
        return;
    Window& window = *hit.shown->window;
    if (hit.surface->output().name() == primaryName_) {
        sendMouse(*hit.shown, pressed ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, lastPosition_, qt);
        return;
    }
    if (pressed) {
        // Remembered so that a release on the same surface, whichever the button, becomes a click.
        coverPressed_ = hit.surface;
        const QPointF at = fromSaverCorner(*hit.surface, lastPosition_);
        window.raise(window.onMouseDown, buttonCode(qt), 0, twipsFromPixels(at.x()), twipsFromPixels(at.y()));
    } else if (coverPressed_ == hit.surface) {
        coverPressed_ = nullptr;
        window.raise(window.onClick);
    }
}

void LayerRoom::keyPressed(std::uint32_t key)
{
    if (Program::current().ended() || shown_.empty())
        return;
    // The saver once it shows, the splash before: it has no keys of its own.
    Shown* to = saver();
    if (!to)
        to = shown_.back().get();
    if (!to->widget)
        return;
    // The key itself stays unknown and just the native scan code tells which it was: key 30
    // arrives as 38.
    QKeyEvent event(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, key + KeymapOffset, 0, 0);
    QCoreApplication::sendEvent(to->widget, &event);
}

void LayerRoom::keyboardEntered(wl_surface* surface)
{
    // Only a surface of ours is ever entered: none named is one we have just destroyed (its
    // output gone), and the surface replacing it takes the keyboard as it maps.
    keyboardOnOurs_ = true;
    // Back on the surface it left: not handed on between ours, but taken by another window and
    // taken back by a restacking under way. Without restacking it is the compositor that kept
    // it with us (sway does so as a new window maps).
    if (keyboardInDoubt_ && surface && surface == keyboardLeftFrom_ && restacking_.isActive())
        keyboardTakenBack_ = true;
}

void LayerRoom::keyboardLeft(wl_surface* surface)
{
    keyboardOnOurs_ = false;
    keyboardLeftFrom_ = surface;
    // No restacking meanwhile: it would take the keyboard back from the window that has it.
    keyboardInDoubt_ = true;
    // From one surface of ours to the next is no loss: asked again once the compositor has
    // said where the keyboard went; later where the surface left went with its output.
    const bool retiring = std::any_of(retiring_.begin(), retiring_.end(),
                                      [surface](const auto& s) { return surface && s->surface() == surface; });
    if (find(surface).surface || retiring)
        display_->sync([this] { checkKeyboard(); });
    else
        QTimer::singleShot(ReplacedSurfaceGrace, this, [this] { checkKeyboard(); });
}

void LayerRoom::checkKeyboard()
{
    const bool takenBack = keyboardTakenBack_;
    keyboardInDoubt_ = false;
    keyboardTakenBack_ = false;
    keyboardLeftFrom_ = nullptr;
    const Seat* seat = display_->seat();
    if ((keyboardOnOurs_ && !takenBack) || !seat || !seat->hasKeyboard() || shown_.empty())
        return;
    endRun();
}

// Reached when the keyboard went elsewhere and when the connection broke. The saver gets its key
// event first and may end the program itself; otherwise end() is called here.
void LayerRoom::endRun()
{
    Program& program = Program::current();
    if (program.ended())
        return;
    // As if a key had been pressed: the user then sees where the keys go.
    if (Shown* shown = saver(); shown && shown->widget && shown->window->acceptsEvents()) {
        QKeyEvent event(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier);
        QCoreApplication::sendEvent(shown->widget, &event);
        if (program.ended())
            return;
    }
    // One call may not bring the cursor back, so it is repeated until the answer is zero or more.
    while (program.showCursor(true) < 0) {
    }
    program.end();
}

} // namespace platform::wayland
