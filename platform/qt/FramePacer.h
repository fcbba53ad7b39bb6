#pragma once

// Holds a window's repaints to the screen's frame rate. A timer that ticks every
// millisecond moves a picture far more often than any screen shows a frame, and
// painting every move would leave the ticks no time of their own: moves in
// between are gathered into the next frame's paint, one paint a frame.

#include "platform/FrameSlots.h"

#include <QObject>
#include <QTimer>

#include <chrono>

class QWidget;

namespace platform {

class FramePacer final : public QObject {
public:
    explicit FramePacer(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::chrono::steady_clock::duration framePeriod() const;

    QWidget* window_;
    QTimer resume_;
    FrameSlots frameSlots_;
};

} // namespace platform
