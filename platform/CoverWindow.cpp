/*
 * Covers one screen with a borderless window and passes its input to the window it stands for,
 * through that window's own raise. That window must outlive the cover, which keeps a reference to
 * it and unregisters from it on destruction.
 */
#include "platform/CoverWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace platform {

CoverWindow::CoverWindow(Window& standsFor, const ScreenArea& area) : standsFor_(standsFor)
{
    setBorderStyle(BorderStyle::None);
    setRole(Role::Cover);
    standsFor_.addBackColorFollower(*this);
    move(area.left, area.top, area.width, area.height);

    // The handler is looked up at each event, so one assigned to the other window later is used
    // too.
    onClick = [this] { standsFor_.raise(standsFor_.onClick); };
    onKeyDown = [this](int keyCode, int shift) { standsFor_.raise(standsFor_.onKeyDown, keyCode, shift); };
    onKeyPress = [this](int keyAscii) { standsFor_.raise(standsFor_.onKeyPress, keyAscii); };
    onMouseDown = [this](int button, int shift, float x, float y) {
        standsFor_.raise(standsFor_.onMouseDown, button, shift, x + offsetX(), y + offsetY());
    };
    onMouseMove = [this](int button, int shift, float x, float y) {
        standsFor_.raise(standsFor_.onMouseMove, button, shift, x + offsetX(), y + offsetY());
    };
}

CoverWindow::~CoverWindow()
{
    standsFor_.removeBackColorFollower(*this);
}

float CoverWindow::offsetX() const
{
    // A cover at left 28800 for a window at 0 turns x 150 into 28950; a cover further left gives a
    // negative offset.
    return left() - standsFor_.left();
}

float CoverWindow::offsetY() const
{
    return top() - standsFor_.top();
}

void CoverWindow::Show()
{
    Window::Show();
    QWidget* w = widget();
    if (!w || !loaded())
        return;
    // On its own screen, not the one a new window starts on. Its geometry alone
    // covers the screen: the screens' changes move and resize it.
    if (QScreen* screen = QGuiApplication::screenAt(w->geometry().center()))
        w->setScreen(screen);
}

} // namespace platform
