#include "platform/SessionLockWatch.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QObject>

#include <unistd.h>

namespace platform {

namespace {
const QString Service = QStringLiteral("org.freedesktop.login1");
const QString ManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString ManagerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString SessionInterface = QStringLiteral("org.freedesktop.login1.Session");
} // namespace

class SessionLockWatch::Receiver : public QObject {
    Q_OBJECT
public:
    explicit Receiver(std::function<void()> locking) : locking_(std::move(locking)) {}

    void watch()
    {
        QDBusConnection bus = QDBusConnection::systemBus();
        if (!bus.isConnected())
            return;
        bus.connect(Service, ManagerPath, ManagerInterface, QStringLiteral("PrepareForSleep"), this,
                    SLOT(prepareForSleep(bool)));
        // Our session: the one the login named, else the one this process belongs to.
        const QByteArray id = qgetenv("XDG_SESSION_ID");
        QDBusMessage ask = id.isEmpty()
            ? QDBusMessage::createMethodCall(Service, ManagerPath, ManagerInterface, QStringLiteral("GetSessionByPID"))
                << static_cast<quint32>(::getpid())
            : QDBusMessage::createMethodCall(Service, ManagerPath, ManagerInterface, QStringLiteral("GetSession"))
                << QString::fromLocal8Bit(id);
        // Asked without waiting: a bus without logind costs the start nothing.
        auto* answer = new QDBusPendingCallWatcher(bus.asyncCall(ask), this);
        connect(answer, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
            const QDBusPendingReply<QDBusObjectPath> reply = *call;
            call->deleteLater();
            if (reply.isError())
                return;
            QDBusConnection::systemBus().connect(Service, reply.value().path(), SessionInterface,
                                                 QStringLiteral("Lock"), this, SLOT(lock()));
        });
    }

public Q_SLOTS:
    void lock() { tell(); }
    void prepareForSleep(bool sleeping)
    {
        if (sleeping)
            tell();
    }

private:
    void tell()
    {
        if (!locking_)
            return;
        // Once: the run ends at the first.
        auto locking = std::move(locking_);
        locking_ = nullptr;
        locking();
    }

    std::function<void()> locking_;
};

SessionLockWatch::SessionLockWatch(std::function<void()> locking)
    : receiver_(std::make_unique<Receiver>(std::move(locking)))
{
    receiver_->watch();
}

SessionLockWatch::~SessionLockWatch() = default;

} // namespace platform

#include "SessionLockWatch.moc"
