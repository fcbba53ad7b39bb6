#pragma once

#include "platform/RaisePacer.h"

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

struct xcb_connection_t;

namespace platform::x11 {

// A saver run owns the screen as an X screen saver does: its windows stand above
// every other window and it holds the keyboard and the pointer, so all input
// reaches it whatever the window manager or another program does. Off X it does
// nothing; the window flags alone then keep the saver on top where they can.
//
// A screen locker always wins: when another program maps a window over a whole
// screen or monitor (as i3lock and xsecurelock do before they take the keyboard),
// or the keyboard is lost to another program, the run is told to yield and lets go
// at once. It never covers a screen without holding its keyboard.
class ScreenOwnership final : public QAbstractNativeEventFilter {
public:
    // yield: told once when another program takes, or is about to take, the screen.
    explicit ScreenOwnership(std::function<void()> yield = {});
    ~ScreenOwnership() override;
    ScreenOwnership(const ScreenOwnership&) = delete;
    ScreenOwnership& operator=(const ScreenOwnership&) = delete;

    // Before a saver run shows anything: false when another program holds the
    // keyboard (a locker) and does not let go within a moment.
    bool keyboardAvailable();
    // Before a window that will hold the input is first shown: unless the input is
    // held already, the root holds it meanwhile, so nothing typed goes elsewhere.
    void holdInputFromNow();
    // After the window is shown: the keyboard and the pointer go to it from now on.
    void holdInput(QWidget& window);
    // After the window is shown: raised again whenever another window comes above it.
    void keepAbove(QWidget& window);
    // Before the window hides: it neither holds the input nor stays above any more.
    void forget(QWidget& window);
    // Lets go of the keyboard and the pointer and stops raising, for good.
    void release();

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct GrabStatus {
        std::uint8_t keyboard = 0xff;
        std::uint8_t pointer = 0xff;
    };
    void grab();
    GrabStatus grabOn(std::uint32_t window);
    void ungrab();
    void watchRoots();
    enum class Raise { Always, WhenCovered };
    void raiseKept(Raise when);
    void restacked();
    void armPacedRaise();
    bool isKept(std::uint32_t window) const;
    bool isOurs(std::uint32_t window) const;
    bool coversAScreen(std::uint32_t window) const;
    void yieldScreen();

    xcb_connection_t* connection_;
    std::vector<std::uint32_t> roots_;
    std::vector<std::uint32_t> rootMasks_;
    bool watching_ = false;
    bool released_ = false;
    // Set once the input is held for a saver run: only then does another program's
    // claim on the screen end the run.
    bool holding_ = false;
    std::function<void()> yield_;
    QPointer<QWidget> inputWindow_;
    std::vector<QPointer<QWidget>> kept_;
    int retries_ = 0;
    QTimer retry_;
    RaisePacer pacer_;
    QTimer pacedRaise_;
};

} // namespace platform::x11
