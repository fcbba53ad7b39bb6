/*
 * A widget that hands its resize and close events to callbacks, either of which may be unset.
 */
#include "platform/qt/HostFrameWidget.h"

#include <QCloseEvent>

namespace platform {

HostFrameWidget::HostFrameWidget()
{
    // Qt then skips erasing the background before a paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void HostFrameWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (onResize)
        onResize();
}

void HostFrameWidget::closeEvent(QCloseEvent* event)
{
    event->accept();
    if (onClose)
        onClose();
}

} // namespace platform
