#include "platform/Program.h"
#include "platform/Timer.h"
#include "platform/Window.h"
#include "platform/qt/FrameRequests.h"
#include "support/TestClock.h"

#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace {

// Counts the frames it is sent.
class FrameCounter : public QWidget {
public:
    int frames = 0;

protected:
    bool event(QEvent* event) override
    {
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
    void framesOfATick_data();
    void framesOfATick();
    void framesOfATimerTick();
};

void FramePacingTest::framesOfATick_data()
{
    QTest::addColumn<bool>("inTick");
    QTest::addColumn<bool>("fromLoopOfTick");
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
        std::optional<platform::FrameRequests::DuringTick> tick;
        if (inTick)
            tick.emplace();
        if (fromLoopOfTick) {
            // As a message box's loop would: its frames cannot wait for the tick.
            QEventLoop loop;
            QTimer::singleShot(0, &loop, [&] {
                platform::FrameRequests::request(&window);
                QTimer::singleShot(0, &loop, &QEventLoop::quit);
            });
            loop.exec();
            framesInLoop = window.frames;
        } else {
            platform::FrameRequests::request(&window);
            platform::FrameRequests::request(&window);
            QCOMPARE(window.frames, 0);
        }
    }
    if (fromLoopOfTick)
        QCOMPARE(framesInLoop, 1);
    QCOMPARE(window.frames, framesAtTickEnd);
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
