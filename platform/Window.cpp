#include "platform/Window.h"

#include "platform/Control.h"
#include "platform/HostWindow.h"
#include "platform/Program.h"
#include "platform/Screens.h"
#include "platform/Timer.h"
#include "platform/Twips.h"
#include "platform/qt/HeldButtonMoves.h"
#include "platform/qt/QtConversions.h"
#include "platform/qt/ScreenChanges.h"
#include "platform/qt/WindowWidget.h"
#include "platform/wayland/Room.h"
#include "platform/x11/ExactPlacement.h"
#include "platform/x11/ScreenOwnership.h"

#include <algorithm>

namespace platform {

namespace {

bool unmanaged(Window::Role role)
{
    return role != Window::Role::Ordinary;
}

} // namespace

Window::Window() = default;

Window::~Window()
{
    for (Timer* timer : timers_)
        timer->detachOwner();
}

QWidget* Window::widget() const
{
    return widget_.get();
}

bool Window::acceptsEvents() const
{
    return loaded_ && !Program::current().ended();
}

bool Window::isVisible() const
{
    return widget_ && widget_->isVisible();
}

void Window::Show()
{
    Program& program = Program::current();
    if (program.ended())
        return;
    if (!loaded_)
        load();
    if (!loaded_ || program.ended())
        return;
    applyGeometry();
    prepareToOwnScreen();
    // No window manager places an unmanaged window: its geometry is all there is.
    if (windowState_ == WindowState::Maximized && !unmanaged(role_))
        widget_->showFullScreen();
    else
        widget_->show();
    // A saver leaves the focus where the user had it: its grabs carry the input.
    if (!unmanaged(role_))
        widget_->activateWindow();
    ownScreen();
}

void Window::prepareToOwnScreen()
{
    x11::ScreenOwnership* ownership = Program::current().screenOwnership();
    if (!ownership)
        return;
    // The window may be seen before it can take the input itself.
    if (role_ == Role::Splash || role_ == Role::Saver)
        ownership->holdInputFromNow();
}

void Window::ownScreen()
{
    if ((role_ == Role::Saver || role_ == Role::Cover)
        && !widget_->findChild<HeldButtonMoves*>(QString(), Qt::FindDirectChildrenOnly))
        new HeldButtonMoves(*widget_);
    if (wayland::Room* room = Program::current().waylandRoom(); room && unmanaged(role_))
        room->present(*this, *widget_, role_);
    x11::ScreenOwnership* ownership = Program::current().screenOwnership();
    if (!ownership || role_ == Role::Ordinary)
        return;
    if (unmanaged(role_))
        ownership->keepAbove(*widget_);
    if (role_ != Role::Cover)
        ownership->holdInput(*widget_);
}

void Window::hideWidget()
{
    if (!widget_)
        return;
    if (Program* program = Program::instance(); program && program->screenOwnership())
        program->screenOwnership()->forget(*widget_);
    if (Program* program = Program::instance(); program && program->waylandRoom())
        program->waylandRoom()->forget(*this);
    widget_->hide();
}

void Window::ShowIn(HostWindow& host)
{
    Program& program = Program::current();
    if (program.ended())
        return;
    host_ = &host;
    if (!loaded_)
        load();
    if (!loaded_ || program.ended())
        return;
    host.adopt(*widget_);
    applyGeometry();
    widget_->show();
}

void Window::setView(const View& view)
{
    view_ = view;
    if (!widget_)
        return;
    applyGeometry();
    for (Control* control : controls_)
        control->refreshGeometry();
}

void Window::load()
{
    Program& program = Program::current();
    // A host's window is the host's to hold.
    program.ensureGui(!host_ && role_ != Role::Ordinary);
    widget_ = std::make_unique<WindowWidget>(*this);
    if (host_ && windowState_ == WindowState::Maximized) {
        // The scene is laid out for the host's whole screen, from its own corner.
        left_ = 0;
        top_ = 0;
        width_ = twipsFromPixels(host_->screenWidth());
        height_ = twipsFromPixels(host_->screenHeight());
    } else if (windowState_ == WindowState::Maximized) {
        fillPrimaryScreen();
        screenChanges_ = std::make_unique<ScreenChanges>([this] { followPrimaryScreen(); });
    }
    applyProperties();
    for (Control* control : controls_)
        control->realize();
    // As on the old desktop, a window takes the focus only when none of its controls can.
    for (Control* control : controls_) {
        if (control->widget() && control->widget()->focusPolicy() != Qt::NoFocus) {
            widget_->setFocusPolicy(Qt::NoFocus);
            break;
        }
    }
    for (std::size_t i = 1; i < tabOrder_.size(); ++i) {
        if (tabOrder_[i - 1]->widget() && tabOrder_[i]->widget())
            QWidget::setTabOrder(tabOrder_[i - 1]->widget(), tabOrder_[i]->widget());
    }
    loaded_ = true;
    program.windowLoaded(*this);
    if (onLoad)
        onLoad();
    // Timers run from the end of Load: the first tick comes one interval later.
    for (Timer* timer : timers_)
        timer->update();
}

void Window::fillPrimaryScreen()
{
    const PixelGeometry primary = primaryScreenPixels();
    left_ = 0;
    top_ = 0;
    width_ = twipsFromDevicePixels(primary.width);
    height_ = twipsFromDevicePixels(primary.height);
}

void Window::followPrimaryScreen()
{
    if (!widget_ || !acceptsEvents())
        return;
    const float width = width_;
    const float height = height_;
    // Placed again even at the same size: the primary's corner, the origin, may have moved.
    fillPrimaryScreen();
    applyGeometry();
    if ((width_ != width || height_ != height) && onResize)
        onResize();
}

void Window::Unload()
{
    if (!loaded_)
        return;
    loaded_ = false;
    for (Timer* timer : timers_)
        timer->update();
    closeWidget();
    Program::current().windowUnloaded(*this);
}

void Window::closeAtEnd()
{
    loaded_ = false;
    hideWidget();
}

void Window::closeWidget()
{
    screenChanges_.reset();
    for (auto control = controls_.rbegin(); control != controls_.rend(); ++control)
        (*control)->unrealize();
    if (widget_) {
        hideWidget();
        // The widget may be inside one of its own events: let Qt delete it later.
        widget_.release()->deleteLater();
    }
}

void Window::setCaption(std::string caption)
{
    caption_ = std::move(caption);
    if (widget_)
        widget_->setWindowTitle(toQString(caption_));
}

void Window::setBackColor(std::uint32_t color)
{
    backColor_ = color;
    if (widget_)
        widget_->backColorChanged();
    for (Window* follower : backColorFollowers_)
        follower->setBackColor(color);
}

void Window::addBackColorFollower(Window& follower)
{
    backColorFollowers_.push_back(&follower);
    follower.setBackColor(backColor_);
}

void Window::removeBackColorFollower(Window& follower)
{
    std::erase(backColorFollowers_, &follower);
}

void Window::setForeColor(std::uint32_t color)
{
    foreColor_ = color;
    if (widget_)
        applyForeColor();
}

void Window::applyForeColor()
{
    QPalette palette = widget_->palette();
    palette.setColor(QPalette::WindowText, toQColor(foreColor_));
    widget_->setPalette(palette);
}

void Window::setFont(const Font& font)
{
    font_ = std::make_unique<Font>(font);
    if (widget_)
        widget_->setFont(toQFont(font));
}

void Window::setBorderStyle(BorderStyle style)
{
    borderStyle_ = style;
}

void Window::setWindowState(WindowState state)
{
    windowState_ = state;
}

void Window::setRole(Role role)
{
    role_ = role;
}

bool Window::isDialog() const
{
    return borderStyle_ == BorderStyle::FixedDouble && role_ == Role::Ordinary && !host_;
}

void Window::move(float left, float top, float width, float height)
{
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    if (widget_)
        applyGeometry();
}

void Window::applyProperties()
{
    Qt::WindowFlags flags;
    if (borderStyle_ == BorderStyle::None) {
        flags = (role_ == Role::Splash ? Qt::SplashScreen : Qt::Window) | Qt::FramelessWindowHint;
    } else {
        // The fixed double border is the dialog frame: window managers then offer
        // the close command alone, as the design has it.
        flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowCloseButtonHint;
    }
    if (unmanaged(role_))
        flags |= Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus;
    widget_->setWindowFlags(flags);
    widget_->setWindowTitle(toQString(caption_));
    if (font_)
        widget_->setFont(toQFont(*font_));
    applyForeColor();
    applyGeometry();
}

void Window::applyGeometry()
{
    if (host_) {
        widget_->setGeometry(0, 0, host_->drawnWidth(), host_->drawnHeight());
        return;
    }
    // Twips on the screen count from the primary screen's top-left corner, where the
    // old desktop always had its origin. Each value is held within what the toolkit can place.
    const PixelGeometry origin = primaryScreenPixels();
    const PixelGeometry desktop{origin.x + devicePixelsFromTwips(left_), origin.y + devicePixelsFromTwips(top_),
                                std::max(0, devicePixelsFromTwips(width_)),
                                std::max(0, devicePixelsFromTwips(height_))};
    const PixelGeometry toolkit = toolkitPixels(desktop);
    const QRect pixels(toolkit.x, toolkit.y, toolkit.width, toolkit.height);
    if (borderStyle_ == BorderStyle::None) {
        widget_->setGeometry(pixels);
    } else {
        widget_->setFixedSize(pixels.size());
        widget_->setGeometry(pixels);
    }
    // A saver run's windows cover their screens to the pixel, whatever the scale.
    if (unmanaged(role_))
        x11::placeExactly(*widget_, QRect(desktop.x, desktop.y, desktop.width, desktop.height));
}

void Window::addControl(Control& control)
{
    controls_.push_back(&control);
}

void Window::removeControl(Control& control)
{
    std::erase(controls_, &control);
    std::erase(tabOrder_, &control);
}

void Window::addTimer(Timer& timer)
{
    timers_.push_back(&timer);
}

void Window::removeTimer(Timer& timer)
{
    std::erase(timers_, &timer);
}

void Window::setTabOrder(const std::vector<Control*>& order)
{
    tabOrder_ = order;
}

} // namespace platform
