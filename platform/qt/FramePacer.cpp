#include "platform/qt/FramePacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>

namespace platform {

namespace {

// Where the screen does not say its rate.
constexpr double usualFramesPerSecond = 60;

} // namespace

FramePacer::FramePacer(QWidget* window) : QObject(window), window_(window)
{
    resume_.setSingleShot(true);
    resume_.setTimerType(Qt::PreciseTimer);
    connect(&resume_, &QTimer::timeout, this,
            [this] { QCoreApplication::postEvent(window_, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority); });
    window->installEventFilter(this);
}

std::chrono::steady_clock::duration FramePacer::framePeriod() const
{
    const QScreen* screen = window_->screen();
    const double rate = screen && screen->refreshRate() >= 1 ? screen->refreshRate() : usualFramesPerSecond;
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(1 / rate));
}

bool FramePacer::eventFilter(QObject* watched, QEvent* event)
{
    // Qt asks for no other repaint until this one is delivered, so holding it
    // back gathers every change made meanwhile.
    if (watched != window_ || event->type() != QEvent::UpdateRequest)
        return false;
    const auto now = std::chrono::steady_clock::now();
    if (frameSlots_.admits(now.time_since_epoch(), framePeriod()))
        return false;
    if (!resume_.isActive())
        resume_.start(std::chrono::ceil<std::chrono::milliseconds>(frameSlots_.nextSlot() - now.time_since_epoch()));
    return true;
}

} // namespace platform
