#include "platform/SessionLockWatch.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QObject>

#include <cstring>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {
const QString Service = QStringLiteral("org.freedesktop.login1");
const QString ManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString ManagerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString SessionInterface = QStringLiteral("org.freedesktop.login1.Session");
// A live bus answers at once; one that takes a connection and never answers would
// hold the toolkit's connect, and the start, for good.
constexpr int BusAnswerMs = 250;

struct BusSocket {
    sockaddr_un address{};
    socklen_t length = 0;
};

// The first local socket of the system bus's address, as libdbus reads it.
std::optional<BusSocket> systemBusSocket()
{
    QByteArray address = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
    if (address.isEmpty())
        address = "unix:path=/run/dbus/system_bus_socket";
    for (const QByteArray& entry : address.split(';')) {
        if (!entry.startsWith("unix:"))
            continue;
        for (const QByteArray& pair : entry.mid(5).split(',')) {
            const bool path = pair.startsWith("path=");
            if (!path && !pair.startsWith("abstract="))
                continue;
            const QByteArray name = QByteArray::fromPercentEncoding(pair.mid(pair.indexOf('=') + 1));
            BusSocket bus;
            const std::size_t offset = path ? 0 : 1; // an abstract name starts with a NUL
            if (name.isEmpty() || offset + std::size_t(name.size()) >= sizeof bus.address.sun_path)
                return std::nullopt;
            bus.address.sun_family = AF_UNIX;
            std::memcpy(bus.address.sun_path + offset, name.constData(), std::size_t(name.size()));
            bus.length =
                socklen_t(offsetof(sockaddr_un, sun_path) + offset + std::size_t(name.size()) + (path ? 1 : 0));
            return bus;
        }
    }
    return std::nullopt;
}

// Whether a bus listens there and answers the first word of a login in time.
bool busAnswers(const BusSocket& bus)
{
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket < 0)
        return false;
    static constexpr char hello[] = "\0AUTH\r\n";
    bool answered = false;
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&bus.address), bus.length) == 0
        && ::send(socket, hello, sizeof hello - 1, MSG_NOSIGNAL) == ssize_t(sizeof hello - 1)) {
        pollfd reply{socket, POLLIN, 0};
        char line[64];
        answered = ::poll(&reply, 1, BusAnswerMs) == 1 && ::recv(socket, line, sizeof line, 0) > 0;
    }
    ::close(socket);
    return answered;
}
} // namespace

class SessionLockWatch::Receiver : public QObject {
    Q_OBJECT
public:
    explicit Receiver(std::function<void()> locking) : locking_(std::move(locking)) {}

    void watch()
    {
        const std::optional<BusSocket> socket = systemBusSocket();
        if (!socket || !busAnswers(*socket))
            return;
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
