#include "platform/RaisePacer.h"
#include "support/TestClock.h"

#include <QTest>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using platform::RaisePacer;

// Our side of the desktop on virtual time: each time another window comes up we
// ask the pacer, raise when it says so, and wake when it asks to.
class Desktop {
public:
    // The other window raises itself at these times.
    std::vector<std::int64_t> otherRaises;
    // And, while fighting, that long after each of our raises covers it.
    std::int64_t reaction = -1;
    std::int64_t fightsUntil = 0;

    std::vector<std::int64_t> ourRaises;
    std::int64_t lastOtherRaise = -1;

    void runFor(std::int64_t ms)
    {
        const std::int64_t end = clock.now() + ms;
        // Bounded, so that an unpaced fight fails rather than runs for ever.
        for (int step = 0; step < 100'000; ++step) {
            std::sort(otherRaises.begin(), otherRaises.end());
            const auto wake = pacer.wakeAt();
            const std::int64_t nextOther = otherRaises.empty() ? end + 1 : otherRaises.front();
            const std::int64_t nextWake = wake ? wake->count() : end + 1;
            const std::int64_t next = std::min(nextOther, nextWake);
            if (next > end)
                break;
            clock.advance(next - clock.now());
            if (nextOther <= nextWake) {
                otherRaises.erase(otherRaises.begin());
                lastOtherRaise = clock.now();
                if (pacer.restacked(now()))
                    raise();
            } else if (pacer.wake(now())) {
                raise();
            }
        }
        clock.advance(end - clock.now());
    }

    int raisesBetween(std::int64_t from, std::int64_t to) const
    {
        return static_cast<int>(
            std::count_if(ourRaises.begin(), ourRaises.end(), [&](std::int64_t t) { return t >= from && t < to; }));
    }

    // Our raises came at once, each at the other window's raise it answered.
    bool answeredAtOnce(const std::vector<std::int64_t>& raises) const { return ourRaises == raises; }

private:
    RaisePacer::Time now() const { return RaisePacer::Time(clock.now()); }
    void raise()
    {
        ourRaises.push_back(clock.now());
        if (reaction >= 0 && clock.now() < fightsUntil)
            otherRaises.push_back(clock.now() + reaction);
    }

    support::TestClock clock;
    RaisePacer pacer;
};

std::vector<std::int64_t> every(std::int64_t periodMs, std::int64_t untilMs, std::int64_t fromMs = 0)
{
    std::vector<std::int64_t> times;
    for (std::int64_t t = fromMs; t < untilMs; t += periodMs)
        times.push_back(t);
    return times;
}

} // namespace

class RaisePacerTest : public QObject {
    Q_OBJECT

private slots:
    void aWindowComingUpNowAndThenIsCoveredAtOnce_data();
    void aWindowComingUpNowAndThenIsCoveredAtOnce();
    void aFightIsPacedAndOursEndsOnTop_data();
    void aFightIsPacedAndOursEndsOnTop();
    void aFloodOfRestacksLeavesOneRaiseHeld();
};

void RaisePacerTest::aWindowComingUpNowAndThenIsCoveredAtOnce_data()
{
    QTest::addColumn<std::vector<std::int64_t>>("raises");
    QTest::newRow("a notification once a second") << every(1000, 60'000, 500);
    QTest::newRow("one at the very start of the clock") << every(1000, 10'000);
    QTest::newRow("four times a second") << every(250, 20'000, 7);
    QTest::newRow("every 50 ms, on a clock of its own") << every(50, 10'000, 3);
    QTest::newRow("every 25 ms") << every(25, 5000, 11);
    QTest::newRow("a burst of four, then a quiet second, again")
        << std::vector<std::int64_t>{100, 101, 102, 103, 1200, 1200, 1200, 1200, 2300};
    QTest::newRow("a window that comes up twice in a row, each second")
        << std::vector<std::int64_t>{1000, 1002, 2000, 2002, 3000, 3002, 4000, 4002};
}

void RaisePacerTest::aWindowComingUpNowAndThenIsCoveredAtOnce()
{
    QFETCH(std::vector<std::int64_t>, raises);
    Desktop desktop;
    desktop.otherRaises = raises;
    desktop.runFor(raises.back() + 5000);
    QVERIFY(desktop.answeredAtOnce(raises));
}

void RaisePacerTest::aFightIsPacedAndOursEndsOnTop_data()
{
    QTest::addColumn<std::int64_t>("reaction");
    QTest::newRow("raises itself in the same moment") << std::int64_t(0);
    QTest::newRow("within a millisecond") << std::int64_t(1);
    QTest::newRow("after a frame") << std::int64_t(17);
    QTest::newRow("after 50 ms") << std::int64_t(50);
    QTest::newRow("after a quarter of a second") << std::int64_t(250);
}

void RaisePacerTest::aFightIsPacedAndOursEndsOnTop()
{
    QFETCH(std::int64_t, reaction);
    Desktop desktop;
    desktop.reaction = reaction;
    desktop.fightsUntil = 30'000;
    desktop.otherRaises = {5000};
    desktop.runFor(40'000);

    const int period = static_cast<int>(RaisePacer::Period.count());
    // The first answers come at once; then no more than one raise a period (or one
    // for each of the other's, that come a quiet time after ours), yet at least one
    // every period the fight leaves us (we never give up).
    const std::int64_t pace = reaction < RaisePacer::Quiet.count() ? period : reaction;
    for (std::int64_t second = 6000; second < 30'000; second += 1000) {
        const int raises = desktop.raisesBetween(second, second + 1000);
        QVERIFY2(raises <= 1000 / pace + 1, qPrintable(QString::number(raises)));
        QVERIFY2(raises >= 1000 / std::max<std::int64_t>(period, reaction) - 1, qPrintable(QString::number(raises)));
    }
    for (int i = 0; i < RaisePacer::Burst; ++i)
        QCOMPARE(desktop.ourRaises[i], 5000 + i * reaction);
    // Ours answers the other window's last raise, within a period.
    QVERIFY(desktop.lastOtherRaise >= 29'000);
    QVERIFY(desktop.ourRaises.back() >= desktop.lastOtherRaise);
    QVERIFY(desktop.ourRaises.back() <= desktop.lastOtherRaise + period);
}

void RaisePacerTest::aFloodOfRestacksLeavesOneRaiseHeld()
{
    // A thousand restacks in one moment: the burst at once, one more a period later.
    Desktop desktop;
    desktop.otherRaises = std::vector<std::int64_t>(1000, 3000);
    desktop.runFor(10'000);
    const int period = static_cast<int>(RaisePacer::Period.count());
    QCOMPARE(desktop.raisesBetween(3000, 3001), RaisePacer::Burst);
    QCOMPARE(desktop.ourRaises.size(), std::size_t(RaisePacer::Burst + 1));
    QCOMPARE(desktop.ourRaises.back(), std::int64_t(3000 + period));
}

QTEST_GUILESS_MAIN(RaisePacerTest)
#include "tst_raise_pacer.moc"
