#include "platform/wayland/ShellHolder.h"

#include "platform/x11/ScreenHoldCheck.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

#include <limits>

namespace platform::wayland {

namespace {

const QString Service = QStringLiteral("org.vortisk.Vortisk.Holder");
const QString Path = QStringLiteral("/org/vortisk/Vortisk/Holder");
// The extension answers at once; a shell that hangs is no holder.
constexpr int AnswerMilliseconds = 3000;

QDBusMessage call(const QString& method)
{
    return QDBusMessage::createMethodCall(Service, Path, Service, method);
}

} // namespace

std::unique_ptr<ShellHolder> ShellHolder::ask(std::string_view program, std::string& problem)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusMessage answer = bus.call(call(QStringLiteral("Hold")), QDBus::Block, AnswerMilliseconds);
    if (answer.type() == QDBusMessage::ReplyMessage) {
        auto holder = std::make_unique<ShellHolder>();
        holder->watchKeys();
        return holder;
    }
    if (bus.isConnected() && bus.interface()->isServiceRegistered(QStringLiteral("org.gnome.Shell")))
        problem = std::string(program)
            + ": the saver cannot hold the screen in GNOME Shell without its extension: enable it with"
              " \"gnome-extensions enable vortisk@vortisk.org\" (or in the Extensions app), then log out and in";
    else
        problem = x11::waylandRefusal(program);
    return nullptr;
}

void ShellHolder::placeSplash(QPoint at)
{
    QDBusMessage message = call(QStringLiteral("PlaceSplash"));
    message << at.x() << at.y();
    QDBusConnection::sessionBus().send(message);
}

void ShellHolder::watchKeys()
{
    // The extension answers when the shell takes the keys, however late: no time limit. An
    // error (the extension disabled, the shell gone) leaves the windows unheld all the same.
    const QDBusPendingCall pending =
        QDBusConnection::sessionBus().asyncCall(call(QStringLiteral("WatchKeys")), std::numeric_limits<int>::max());
    auto* watcher = new QDBusPendingCallWatcher(pending, this);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        if (onKeyboardTaken)
            onKeyboardTaken();
    });
}

} // namespace platform::wayland
