#pragma once

#include <QDBusContext>
#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform::wayland {

// GNOME Shell's hold on the saver's ordinary windows, which the project's shell extension
// keeps above everything while this process lives. The extension asks the bus which process
// asks, and lets go when the process ends.
class ShellHolder final : public QObject {
public:
    // Null, with the one line that says why, when no extension answers.
    static std::unique_ptr<ShellHolder> ask(std::string_view program, std::string& problem);

    // Where the splash goes, from the primary monitor's corner: a window cannot place itself.
    void placeSplash(QPoint at);

    // The shell took the keys (its overview, a dialog of its own) and left the window its
    // keyboard focus, or the extension stopped holding: the keyboard is lost all the same.
    std::function<void()> onKeyboardTaken;

private:
    void watchKeys();
};

} // namespace platform::wayland
