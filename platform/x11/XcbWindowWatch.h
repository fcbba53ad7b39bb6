#pragma once

// Another X client's window, or the root, that the program draws in: where it
// lies on the root and how large it is, followed as it changes, and its end.

#include <QAbstractNativeEventFilter>
#include <QRect>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct xcb_connection_t;

namespace platform::x11 {

class XcbWindowWatch final : public QAbstractNativeEventFilter {
public:
    // Nothing when the display is not X11 or has no such window; 0 is the root
    // of the screen the program draws on. A window on another X screen of the
    // display is refused too, *refusal (if given) saying so: the toolkit draws
    // on one screen, and X keeps a window's children on its parent's screen.
    static std::unique_ptr<XcbWindowWatch> open(std::uint32_t window, std::string* refusal = nullptr);
    ~XcbWindowWatch() override;

    std::uint32_t window() const { return window_; }
    // Pixels, the position on the root window.
    QRect geometry() const { return geometry_; }

    std::function<void()> onChange;
    std::function<void()> onDestroyed;

    // A window of ours straight on the root, standing in for it: out of the
    // window manager's hands and below every other window.
    void keepAtBottom(std::uint32_t ours);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    XcbWindowWatch(xcb_connection_t* connection, std::uint32_t window, std::uint32_t root);
    bool readGeometry();

    xcb_connection_t* connection_;
    std::uint32_t window_;
    std::uint32_t root_;
    QRect geometry_;
    bool destroyed_ = false;
};

} // namespace platform::x11
