#pragma once

// The plain window that vortisk-hack opens for itself when no host lends one.

#include <QWidget>

#include <functional>

namespace platform {

class HostFrameWidget final : public QWidget {
public:
    HostFrameWidget();

    std::function<void()> onResize;
    std::function<void()> onClose;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};

} // namespace platform
