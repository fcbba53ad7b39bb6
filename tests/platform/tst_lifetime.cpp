/*
 * Checks what starts and stops with a window and with the program: timer ticks, queued events, the
 * end of the run, the hidden pointer and the watch for termination signals. Most tests build a
 * virtual clock, a program on that clock and then their windows, and advance the clock by hand, so
 * ticks fall on exact milliseconds. The windows record their ticks and keys for the test to
 * compare. The signal test needs no program and works on file descriptors directly.
 */
#include "platform/PictureControl.h"
#include "platform/Program.h"
#include "platform/TerminationSignals.h"
#include "platform/Timer.h"
#include "platform/Window.h"
#include "support/TestClock.h"
#include "support/ToolkitAccess.h"

#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class TickingWindow : public platform::Window {
public:
    // The clock is captured by reference and must outlive the window, so the tests declare it
    // first.
    explicit TickingWindow(support::TestClock& clock)
    {
        setBorderStyle(BorderStyle::None);
        move(0, 0, 3000, 3000);
        Timer1.onTimer = [this, &clock] { ticks.push_back(clock.now()); };
        onKeyDown = [this](int, int) { ++keys; };
        // Reads intervalInLoad when the window loads, so a test can still set it between building
        // the window and calling Show().
        onLoad = [this] {
            if (intervalInLoad > 0)
                Timer1.setInterval(intervalInLoad);
        };
    }
    platform::Timer Timer1{*this, 100};
    std::vector<std::int64_t> ticks;
    int keys = 0;
    // Above zero it is written to the timer in Load; otherwise the 100 ms of the timer's
    // declaration stay.
    int intervalInLoad = 0;
};

} // namespace

class LifetimeTest : public QObject {
    Q_OBJECT

private slots:
    void timerTicks_data();
    void timerTicks();
    void timerStopsWithUnload();
    void endDropsQueuedEvents();
    void lastWindowEndsProgram();
    void pointerCounterDrivesBlankCursor();
    void strayBytesAreNoSignal();
};

void LifetimeTest::timerTicks_data()
{
    QTest::addColumn<int>("intervalInLoad");
    // The time at which the interval is written again, or -1 for no such write.
    QTest::addColumn<int>("restartAt");
    QTest::addColumn<QList<qint64>>("expected");

    QTest::newRow("design interval") << 0 << -1 << QList<qint64>{100, 200, 300};
    QTest::newRow("interval set in Load") << 70 << -1 << QList<qint64>{70, 140, 210, 280};
    // The write at 150 throws away the 50 ms already counted since the tick at 100, so the next
    // tick is at 250 and the one after, at 350, is past the end.
    QTest::newRow("interval write restarts counting") << 0 << 150 << QList<qint64>{100, 250};
    // A negative value makes the test set the interval to 0 before the window is shown.
    QTest::newRow("interval 0 never ticks") << -1 << -1 << QList<qint64>{};
}

void LifetimeTest::timerTicks()
{
    QFETCH(int, intervalInLoad);
    QFETCH(int, restartAt);
    QFETCH(QList<qint64>, expected);

    support::TestClock clock;
    platform::Program program("", false, clock);
    TickingWindow window(clock);
    if (intervalInLoad < 0)
        window.Timer1.setInterval(0);
    window.intervalInLoad = intervalInLoad;
    window.Show();
    if (restartAt >= 0) {
        clock.advance(restartAt);
        // The same value is written back: the write alone must restart the count, even though
        // nothing changes.
        window.Timer1.setInterval(window.Timer1.interval());
        clock.advance(300 - restartAt);
    } else {
        clock.advance(300);
    }
    QCOMPARE(QList<qint64>(window.ticks.begin(), window.ticks.end()), expected);
}

void LifetimeTest::timerStopsWithUnload()
{
    support::TestClock clock;
    platform::Program program("", false, clock);
    TickingWindow first(clock);
    TickingWindow second(clock);
    first.Show();
    second.Show();
    clock.advance(250);
    first.Unload();
    clock.advance(1000);
    QCOMPARE(first.ticks.size(), std::size_t(2));
    // The second window ticks on to 1250 ms, which makes 12 ticks, while the first stays at its
    // two from 100 and 200.
    QCOMPARE(second.ticks.size(), std::size_t(12));
    QVERIFY(!program.ended());
}

void LifetimeTest::endDropsQueuedEvents()
{
    support::TestClock clock;
    platform::Program program("", false, clock);
    TickingWindow window(clock);
    window.Show();
    // Posted and not sent, so the key is still waiting when the program ends. Qt's queue owns the
    // event and deletes it.
    QCoreApplication::postEvent(widgetOf(window), new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
    program.end();
    QCoreApplication::processEvents();
    // Time enough for ten ticks, had the timer survived the end.
    clock.advance(1000);
    QCOMPARE(window.keys, 0);
    QVERIFY(window.ticks.empty());
    QVERIFY(!window.isVisible());
    QVERIFY(program.ended());
}

void LifetimeTest::lastWindowEndsProgram()
{
    support::TestClock clock;
    platform::Program program("", false, clock);
    int ends = 0;
    program.onEnd = [&] { ++ends; };
    TickingWindow first(clock);
    TickingWindow second(clock);
    first.Show();
    second.Show();
    first.Unload();
    QCOMPARE(ends, 0);
    second.Unload();
    QCOMPARE(ends, 1);
    QVERIFY(program.ended());
    // Ending a program that has already ended must not report the end again.
    program.end();
    QCOMPARE(ends, 1);
}

void LifetimeTest::pointerCounterDrivesBlankCursor()
{
    support::TestClock clock;
    {
        platform::Program program("/s", false, clock);
        // The result is a counter that starts at 0: hiding takes one off, showing adds one, and
        // the pointer is hidden while it is below 0. After two hides, one show is not enough.
        QCOMPARE(platform::ShowCursor(false), std::int16_t(-1));
        QVERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
        QCOMPARE(platform::ShowCursor(false), std::int16_t(-2));
        QCOMPARE(platform::ShowCursor(true), std::int16_t(-1));
        QVERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(platform::ShowCursor(true), std::int16_t(0));
        QVERIFY(!QGuiApplication::overrideCursor());
        // Leaves the counter at -1 when the program is destroyed at the end of the block.
        platform::ShowCursor(false);
    }
    // A run that ends with the pointer hidden gives it back.
    QVERIFY(!QGuiApplication::overrideCursor());
}

void LifetimeTest::strayBytesAreNoSignal()
{
    // The signal pipe takes the two lowest free numbers, as it did standard
    // output and error when a desktop had closed them: learn which they are.
    const int first = ::open("/dev/null", O_RDONLY);
    const int second = ::open("/dev/null", O_RDONLY);
    // The system hands out the lowest free number, so once both are closed the next two
    // descriptors opened get the same pair.
    QVERIFY(first >= 0 && second > first);
    ::close(first);
    ::close(second);
    platform::TerminationSignals::install();
    int arrivals = 0;
    platform::TerminationSignals::watch([&arrivals] { ++arrivals; });
    struct stat writeEnd {};
    // Makes sure that the second number now belongs to a pipe. Without this the writes below could
    // go elsewhere and the test would prove nothing.
    QVERIFY(::fstat(second, &writeEnd) == 0 && S_ISFIFO(writeEnd.st_mode));

    const char warning[] = "QStandardPaths: XDG_RUNTIME_DIR not set\n";
    // The size less one leaves out the closing null byte.
    QCOMPARE(::write(second, warning, sizeof warning - 1), qint64(sizeof warning - 1));
    QCoreApplication::processEvents();
    QCOMPARE(arrivals, 0);

    ::raise(SIGTERM);
    // The handler has run by the time raise() returns; the event loop then needs a turn before the
    // arrival is counted.
    QCoreApplication::processEvents();
    QCOMPARE(arrivals, 1);

    QCOMPARE(::write(second, warning, sizeof warning - 1), qint64(sizeof warning - 1));
    QCoreApplication::processEvents();
    QCOMPARE(arrivals, 1);
}

QTEST_MAIN(LifetimeTest)
#include "tst_lifetime.moc"
