#pragma once

// Tells whenever the screens change: one comes or goes, one moves or changes
// its size, or another becomes the primary. Told as the toolkit notices, and on X
// also as soon as the server reports it (once for a batch of its reports), so
// that what covers the screens follows before the next frame.

#include "platform/x11/RandrMonitors.h"

#include <QObject>

#include <functional>

class QScreen;

namespace platform {

class ScreenChanges final : public QObject {
public:
    explicit ScreenChanges(std::function<void()> changed);

private:
    void watch(QScreen* screen);

    std::function<void()> changed_;
    bool serverChangePending_ = false;
    x11::MonitorChanges serverChanges_;
};

} // namespace platform
