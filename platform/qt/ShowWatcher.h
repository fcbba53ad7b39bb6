#pragma once

// Tells when a widget is about to be shown, so
// that a list can fill itself only once somebody can see it.

#include <QObject>

#include <functional>

namespace platform {

class ShowWatcher final : public QObject {
public:
    ShowWatcher(QWidget* widget, std::function<void()> onShow);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> onShow_;
};

} // namespace platform
