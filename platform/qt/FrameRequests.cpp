#include "platform/qt/FrameRequests.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QWidget>

namespace platform {

FrameRequests::DuringTick* FrameRequests::current_ = nullptr;

FrameRequests::DuringTick::DuringTick() : outer_(current_), loopLevel_(QThread::currentThread()->loopLevel())
{
    current_ = this;
}

FrameRequests::DuringTick::~DuringTick()
{
    current_ = outer_;
    // A frame sent here may start a tick of its own, which gathers its own frames.
    const QList<QPointer<QWidget>> windows = std::move(windows_);
    for (const QPointer<QWidget>& window : windows) {
        if (window) {
            QEvent frame(QEvent::UpdateRequest);
            QCoreApplication::sendEvent(window, &frame);
        }
    }
}

void FrameRequests::request(QWidget* window)
{
    // A message box the tick opens runs a loop of its own, whose frames cannot
    // wait for the tick to end.
    if (current_ && current_->loopLevel_ == QThread::currentThread()->loopLevel()) {
        if (!current_->windows_.contains(window))
            current_->windows_.append(window);
        return;
    }
    QCoreApplication::postEvent(window, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}

} // namespace platform
