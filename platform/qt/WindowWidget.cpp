#include "platform/qt/WindowWidget.h"

#include "platform/qt/FramePacer.h"
#include "platform/qt/InputConversions.h"
#include "platform/qt/QtConversions.h"
#include "platform/Window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>

namespace platform {

WindowWidget::WindowWidget(Window& window) : window_(window)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    new FramePacer(this);
}

void WindowWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), toQColor(window_.backColor()));
}

void WindowWidget::keyPressEvent(QKeyEvent* event)
{
    if (!window_.acceptsEvents())
        return;
    if (window_.onKeyDown)
        window_.onKeyDown(event->key(), shiftCode(event->modifiers()));
    const QString text = event->text();
    if (!text.isEmpty() && window_.acceptsEvents() && window_.onKeyPress)
        window_.onKeyPress(text.at(0).unicode());
}

void WindowWidget::mousePressEvent(QMouseEvent* event)
{
    if (!window_.acceptsEvents())
        return;
    pressed_ = true;
    if (window_.onMouseDown)
        window_.onMouseDown(buttonCode(event->button()), shiftCode(event->modifiers()), twipsX(*event), twipsY(*event));
}

void WindowWidget::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = pressed_ && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click && window_.acceptsEvents() && window_.onClick)
        window_.onClick();
}

void WindowWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (window_.acceptsEvents() && window_.onMouseMove)
        window_.onMouseMove(buttonCode(event->buttons()), shiftCode(event->modifiers()), twipsX(*event), twipsY(*event));
}

void WindowWidget::closeEvent(QCloseEvent* event)
{
    event->accept();
    // The close command of the system menu unloads the window.
    if (window_.loaded())
        window_.Unload();
}

} // namespace platform
