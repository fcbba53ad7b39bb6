/*
 * Checks that painting keeps to the screen's frame slots and that frames asked for during a tick
 * are sent as the tick ends. The first test feeds made-up times to the slot arithmetic alone. The
 * others put requests to a bare widget that counts the update events reaching it, first with a
 * tick opened by hand and then with a real timer. That timer runs on a virtual clock, so it ticks
 * only when the test advances the time.
 */
#include "platform/FrameSlots.h"
#include "platform/Program.h"
#include "platform/Timer.h"
#include "platform/Window.h"
#include "platform/qt/FrameRequests.h"
#include "support/TestClock.h"

#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <optional>

namespace {

using namespace std::chrono_literals;

// Counts the frames it is sent.
class FrameCounter : public QWidget {
public:
    int frames = 0;

protected:
    bool event(QEvent* event) override
    {
        // The request is counted and goes no further, so no painting follows from it.
        if (event->type() == QEvent::UpdateRequest) {
            ++frames;
            return true;
        }
        return QWidget::event(event);
    }
};

class TickingWindow : public platform::Window {
public:
    platform::Timer Timer1{*this, 20};
};

} // namespace

class FramePacingTest : public QObject {
    Q_OBJECT

private slots:
    void frameSlots_data();
    void frameSlots();
    void framesOfATick_data();
    void framesOfATick();
    void framesOfATimerTick();
};

void FramePacingTest::frameSlots_data()
{
    QTest::addColumn<QList<int>>("askedAt"); // microseconds
    QTest::addColumn<int>("periodUs");
    QTest::addColumn<QList<bool>>("painted");
    // The start of the first slot after the last paint. In the first row the slots begin at 0,
    // 16667, 33334 and 50001: 16000 is still in the first and is held, 17000 and 34000 open new
    // ones, and 50001 comes next.
    QTest::addColumn<int>("nextSlotUs");

    // clang-format off
    QTest::newRow("ticks of 1 ms paint once a frame")
        << QList<int>{0, 1000, 2000, 16000, 17000, 18000, 33000, 34000} << 16667
        << QList<bool>{true, false, false, false, true, false, false, true} << 50001;
    // The gaps vary from 15 to 25 ms, yet each time falls in a slot of its own: 36000 is past
    // 33334 and 60000 is past 50001.
    QTest::newRow("ticks of 20 ms paint every tick, early or late")
        << QList<int>{0, 20000, 36000, 60000, 75000, 100000} << 16667
        << QList<bool>{true, true, true, true, true, true} << 100002;
    QTest::newRow("a held paint waits for the next slot")
        << QList<int>{0, 10000} << 16667 << QList<bool>{true, false} << 16667;
    // The slots are counted from the first paint and not from the latest: 105000 lies in the one
    // that began at 100002, so the next is at 116669 and not at 121667.
    QTest::newRow("slots stay on their grid after a pause")
        << QList<int>{0, 105000, 110000} << 16667 << QList<bool>{true, true, false} << 116669;
    // With the period now 5 ms, the paint at 105000 is followed by a slot at 110000, so 108000 is
    // held.
    QTest::newRow("a new rate starts the slots again")
        << QList<int>{0, 105000, 108000} << 0 << QList<bool>{true, true, false} << 110000;
    // clang-format on
}

void FramePacingTest::frameSlots()
{
    QFETCH(QList<int>, askedAt);
    QFETCH(int, periodUs);
    QFETCH(QList<bool>, painted);
    QFETCH(int, nextSlotUs);

    platform::FrameSlots frameSlots;
    QList<bool> seen;
    for (int i = 0; i < askedAt.size(); ++i) {
        // Period 0 in the table: 16.667 ms, then 5 ms from the second paint on.
        const auto period = periodUs ? std::chrono::microseconds(periodUs) : (i == 0 ? 16667us : 5000us);
        // An admitted paint moves the next slot on, so the times must be asked in order, once
        // each, of the same object.
        seen.append(frameSlots.admits(std::chrono::microseconds(askedAt[i]), period));
    }
    QCOMPARE(seen, painted);
    QCOMPARE(std::chrono::duration_cast<std::chrono::microseconds>(frameSlots.nextSlot()).count(), nextSlotUs);
}

void FramePacingTest::framesOfATick_data()
{
    QTest::addColumn<bool>("inTick");
    QTest::addColumn<bool>("fromLoopOfTick");
    // Counted after the tick has ended but before the event loop has had a turn.
    QTest::addColumn<int>("framesAtTickEnd");

    QTest::newRow("asked in a tick: one frame as it ends") << true << false << 1;
    QTest::newRow("asked outside a tick: through the event loop") << false << false << 0;
    QTest::newRow("asked in a loop the tick runs: through that loop") << true << true << 1;
}

void FramePacingTest::framesOfATick()
{
    QFETCH(bool, inTick);
    QFETCH(bool, fromLoopOfTick);
    QFETCH(int, framesAtTickEnd);

    FrameCounter window;
    int framesInLoop = -1;
    {
        // Optional, so that a tick is open only in the rows that want one. It closes at the end of
        // this block, which is when the held frame goes out.
        std::optional<platform::FrameRequests::DuringTick> tick;
        if (inTick)
            tick.emplace();
        if (fromLoopOfTick) {
            // As a message box's loop would: its frames cannot wait for the tick.
            QEventLoop loop;
            QTimer::singleShot(0, &loop, [&] {
                platform::FrameRequests::request(&window);
                // The quit is queued after the request has been made, which gives the loop a turn
                // to send the frame before it ends.
                QTimer::singleShot(0, &loop, &QEventLoop::quit);
            });
            loop.exec();
            framesInLoop = window.frames;
        } else {
            platform::FrameRequests::request(&window);
            // The second request must join the first: one frame comes of both.
            platform::FrameRequests::request(&window);
            QCOMPARE(window.frames, 0);
        }
    }
    if (fromLoopOfTick)
        QCOMPARE(framesInLoop, 1);
    QCOMPARE(window.frames, framesAtTickEnd);
    // Sends the frame of the row without a tick. In the other rows it shows that no second frame
    // was left in the queue.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(window.frames, 1);
}

void FramePacingTest::framesOfATimerTick()
{
    // The clock's ticks are the ticks: a frame asked for in one is out as it returns.
    support::TestClock clock;
    platform::Program program("", false, clock);
    TickingWindow ticking;
    FrameCounter window;
    QList<int> framesAtTick;
    ticking.Timer1.onTimer = [&] {
        // The count is taken before the new request, so each tick sees the frames of the ticks
        // before it: 0, 1 and 2 at 20, 40 and 60 ms.
        framesAtTick.append(window.frames);
        platform::FrameRequests::request(&window);
    };
    ticking.Show();
    clock.advance(60);
    QCOMPARE(framesAtTick, (QList<int>{0, 1, 2}));
    QCOMPARE(window.frames, 3);
}

QTEST_MAIN(FramePacingTest)
#include "tst_frame_pacing.moc"
