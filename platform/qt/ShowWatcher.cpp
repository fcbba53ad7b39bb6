/*
 * Filters the events of its parent widget and runs the callback at each Show event, before the
 * widget itself handles it.
 */
#include "platform/qt/ShowWatcher.h"

#include <QEvent>
#include <QWidget>

namespace platform {

ShowWatcher::ShowWatcher(QWidget* widget, std::function<void()> onShow) : QObject(widget), onShow_(std::move(onShow))
{
    widget->installEventFilter(this);
}

bool ShowWatcher::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && onShow_)
        onShow_();
    return QObject::eventFilter(watched, event);
}

} // namespace platform
