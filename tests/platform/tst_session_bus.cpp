/*
 * Checks what SessionBus::neverLaunch() leaves in DBUS_SESSION_BUS_ADDRESS for a table of starting
 * environments. Each row gives the address set beforehand and what lies at "bus" in a fresh
 * runtime folder. The test builds both, makes the call and compares the variable, so the
 * environment has to be complete before the call.
 */
#include "platform/SessionBus.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

class SessionBusTest : public QObject {
    Q_OBJECT

private slots:
    void aBusIsUsedNeverMade_data();
    void aBusIsUsedNeverMade();
};

void SessionBusTest::aBusIsUsedNeverMade_data()
{
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<QString>("runtimeBus");
    // Null means the variable must end up unset; otherwise it must hold exactly these bytes.
    QTest::addColumn<QByteArray>("expected");

    const QByteArray none = "disabled:";
    QTest::newRow("named bus") << QByteArray("unix:path=/run/user/1000/bus") << ""
                               << QByteArray("unix:path=/run/user/1000/bus");
    QTest::newRow("nothing") << QByteArray() << "" << none;
    // Empty but not null, so the variable is set to nothing here, where the row above unsets it.
    QTest::newRow("empty address") << QByteArray("") << "" << none;
    QTest::newRow("the runtime folder's bus") << QByteArray() << "socket" << QByteArray();
    QTest::newRow("a file where the bus would be") << QByteArray() << "file" << none;
}

void SessionBusTest::aBusIsUsedNeverMade()
{
    QFETCH(QByteArray, address);
    QFETCH(QString, runtimeBus);
    QFETCH(QByteArray, expected);

    QTemporaryDir runtime;
    const QString bus = runtime.filePath("bus");
    int socketFd = -1;
    if (runtimeBus == "file") {
        QFile file(bus);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (runtimeBus == "socket") {
        // Binding is what creates the socket file; nothing listens on it.
        socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un name{};
        name.sun_family = AF_UNIX;
        qstrncpy(name.sun_path, QFile::encodeName(bus).constData(), sizeof name.sun_path);
        QCOMPARE(::bind(socketFd, reinterpret_cast<const sockaddr*>(&name), sizeof name), 0);
    }
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    if (address.isNull())
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    else
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);

    platform::SessionBus::neverLaunch();

    // A null and an empty QByteArray compare equal, so being unset needs a check of its own.
    QCOMPARE(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"), !expected.isNull());
    QCOMPARE(qgetenv("DBUS_SESSION_BUS_ADDRESS"), expected.isNull() ? QByteArray() : expected);
    if (socketFd >= 0)
        ::close(socketFd);
}

QTEST_GUILESS_MAIN(SessionBusTest)
#include "tst_session_bus.moc"
