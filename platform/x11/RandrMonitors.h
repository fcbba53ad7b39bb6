#pragma once

// The monitors as the X server has them this moment. The toolkit's own list of
// screens may lag behind it, or miss a change of size altogether (a monitor whose
// output it takes for disconnected), so whatever covers the screens asks the
// server itself.

#include <QAbstractNativeEventFilter>
#include <QRect>

#include <functional>
#include <optional>
#include <vector>

namespace platform::x11 {

// The active monitors in root pixels, the primary one first; nothing when the
// program is not on X or the server keeps no list of monitors.
std::optional<std::vector<QRect>> randrMonitors();

// Tells whenever the X server reports a change of its outputs, their modes or
// the screen's size; the toolkit asks for these reports on every root already.
class MonitorChanges final : public QAbstractNativeEventFilter {
public:
    explicit MonitorChanges(std::function<void()> changed);
    ~MonitorChanges() override;
    MonitorChanges(const MonitorChanges&) = delete;
    MonitorChanges& operator=(const MonitorChanges&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    std::function<void()> changed_;
    int firstEvent_ = -1;
};

} // namespace platform::x11
