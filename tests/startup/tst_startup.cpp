/*
 * Runs vortisk::Main on command lines under a test clock and checks which window loads, whether
 * the pointer is hidden and when the splash gives way. A Run bundles clock, program and windows,
 * so every case starts from fresh state. Time moves only through clock.advance, which makes the
 * 1200 ms steps of the splash exact and the tests quick. Two data slots feed tables to the slots
 * of the same name; the other two tests follow a single "/s" run.
 */
#include "platform/Program.h"
#include "platform/Window.h"
#include "startup/Form2.h"
#include "startup/Main.h"
#include "startup/MousePointer.h"
#include "support/TestClock.h"
#include "support/ToolkitAccess.h"

#include <QTest>

namespace {

// Stands in for the saver window and the dialog: a window that only tells whether it loaded.
class RecordingWindow : public platform::Window {
public:
    RecordingWindow()
    {
        // Counts loads apart from loaded(), which cannot tell a second load from the first and
        // turns false again on unloading.
        onLoad = [this] { ++loads; };
    }
    int loads = 0;
};

// Members are built in the order declared: program takes clock and form2 takes form1, so each must
// stay below the one it uses.
struct Run {
    explicit Run(const std::string& command, bool previousInstance = false) : program(command, previousInstance, clock)
    {
    }
    support::TestClock clock;
    platform::Program program;
    RecordingWindow form1;
    RecordingWindow form5;
    vortisk::Form2 form2{form1};
};

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data first, to supply its rows.
class StartupTest : public QObject {
    Q_OBJECT

private slots:
    void commandLine_data();
    void commandLine();
    void pointerProcedures_data();
    void pointerProcedures();
    void splashTimeline();
    void splashDesign();
};

void StartupTest::commandLine_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("previousInstance");
    // Both flags false means that Main must load neither window, as for unknown arguments and
    // second copies.
    QTest::addColumn<bool>("settingsRun");
    QTest::addColumn<bool>("saverRun");

    QTest::newRow("saver") << "/s" << false << false << true;
    QTest::newRow("configure") << "/c" << false << true << false;
    QTest::newRow("no argument") << "" << false << true << false;
    QTest::newRow("upper-case S") << "/S" << false << false << false;
    QTest::newRow("upper-case C") << "/C" << false << false << false;
    QTest::newRow("preview with handle") << "/p 123" << false << false << false;
    QTest::newRow("configure with handle") << "/c:123" << false << false << false;
    QTest::newRow("dash") << "-s" << false << false << false;
    QTest::newRow("password") << "/a" << false << false << false;
    // The match is exact: one blank after "/s" already makes it an unknown argument.
    QTest::newRow("trailing blank") << "/s " << false << false << false;
    QTest::newRow("blank") << " " << false << false << false;
    QTest::newRow("second copy, saver") << "/s" << true << false << false;
    QTest::newRow("second copy, configure") << "/c" << true << false << false;
    QTest::newRow("second copy, no argument") << "" << true << false << false;
    QTest::newRow("second copy, unknown") << "/X" << true << false << false;
}

void StartupTest::commandLine()
{
    QFETCH(QString, command);
    QFETCH(bool, previousInstance);
    QFETCH(bool, settingsRun);
    QFETCH(bool, saverRun);

    Run run(command.toStdString(), previousInstance);
    vortisk::Main(run.form2, run.form5);

    QCOMPARE(run.form5.loaded(), settingsRun);
    QCOMPARE(run.form5.loads, settingsRun ? 1 : 0);
    QCOMPARE(run.form2.loaded(), saverRun);
    QCOMPARE(run.program.pointerHidden(), saverRun);
    QCOMPARE(run.program.hasLoadedWindows(), settingsRun || saverRun);
    // Nothing but the splash may lead on to the saver window.
    run.clock.advance(60'000);
    // 60,000 ms is far beyond the 7200 ms the splash needs, so a saver run has loaded form1 by
    // now, and just once.
    QCOMPARE(run.form1.loads, saverRun ? 1 : 0);
    QCOMPARE(run.form5.loads, settingsRun ? 1 : 0);
}

void StartupTest::pointerProcedures_data()
{
    QTest::addColumn<bool>("show");
    QTest::addColumn<int>("counterBefore");
    QTest::addColumn<int>("counterAfter");

    // At least one call is made even when the pointer is already in the wanted state: hiding from
    // -2 gives -3, while hiding from 3 takes four calls to reach -1.
    QTest::newRow("hide from visible") << false << 0 << -1;
    QTest::newRow("hide after several shows") << false << 3 << -1;
    QTest::newRow("hide when already hidden") << false << -2 << -3;
    QTest::newRow("show from hidden") << true << -1 << 0;
    QTest::newRow("show after several hides") << true << -4 << 0;
    QTest::newRow("show when already visible") << true << 2 << 3;
}

void StartupTest::pointerProcedures()
{
    QFETCH(bool, show);
    QFETCH(int, counterBefore);
    QFETCH(int, counterAfter);

    support::TestClock clock;
    platform::Program program("/s", false, clock);
    // At most one of the two loops runs, bringing the counter to the row's starting value.
    while (program.cursorCounter() < counterBefore)
        platform::ShowCursor(true);
    while (program.cursorCounter() > counterBefore)
        platform::ShowCursor(false);

    if (show)
        vortisk::ShowMousePointer();
    else
        vortisk::HideMousePointer();

    // Each call moves the counter by one, so the counter tells the number of calls.
    QCOMPARE(int(program.cursorCounter()), counterAfter);
    // The pointer counts as hidden below zero: the hide rows end at -1 or -3, the show rows at 0
    // or 3.
    QCOMPARE(program.pointerHidden(), !show);
}

void StartupTest::splashTimeline()
{
    Run run("/s");
    vortisk::Main(run.form2, run.form5);
    vortisk::Form2& splash = run.form2;

    QVERIFY(splash.isVisible());
    QCOMPARE(splash.SplashTick, std::int16_t(1));
    QVERIFY(!splash.Label(1).visible());
    QVERIFY(!splash.Image1.visible());

    // One millisecond short of the first tick, to pin the interval at exactly 1200 ms.
    run.clock.advance(1199);
    QVERIFY(!splash.Label(1).visible());

    run.clock.advance(1);
    QVERIFY(splash.Label(1).visible());
    QVERIFY(splash.Image1.visible());
    QCOMPARE(splash.SplashTick, std::int16_t(2));

    // The next four ticks only count.
    run.clock.advance(4 * 1200);
    // Four ticks take the count from 2 to 6, at 6000 ms in all.
    QCOMPARE(splash.SplashTick, std::int16_t(6));
    QCOMPARE(run.form1.loads, 0);

    run.clock.advance(1199);
    QCOMPARE(run.form1.loads, 0);
    QVERIFY(splash.loaded());

    // The sixth tick, at 7200 ms, loads form1 and unloads the splash.
    run.clock.advance(1);
    QCOMPARE(run.form1.loads, 1);
    QVERIFY(run.form1.isVisible());
    QVERIFY(!splash.loaded());
    QVERIFY(!run.clock.isRunning(splash.Timer));
    QVERIFY(!run.program.ended());
    QVERIFY(run.program.pointerHidden());

    // Any tick still to come would show up as a second load.
    run.clock.advance(60'000);
    QCOMPARE(run.form1.loads, 1);
}

void StartupTest::splashDesign()
{
    Run run("/s");
    vortisk::Main(run.form2, run.form5);
    vortisk::Form2& splash = run.form2;

    QCOMPARE(splash.Label1.caption(), std::string("Version 1.20"));
    QCOMPARE(splash.Label(0).caption(), std::string("Welcome to Screen Saver Vortisk"));
    QCOMPARE(splash.Label(2).caption(), std::string("Initializing ......"));
    QVERIFY(!splash.Label(1).caption().empty());
    // Placed where designed, without a frame: 1095, 1515, 6720, 4230 twips at 96 DPI.
    QCOMPARE(widgetOf(splash)->geometry(), QRect(73, 101, 448, 282));
    QVERIFY(widgetOf(splash)->windowFlags() & Qt::FramelessWindowHint);
    // The banner at its natural size plus the 2-pixel border on each side.
    QCOMPARE(splash.Image1.picture().width(), 287);
    QCOMPARE(splash.Image1.picture().height(), 87);
    // At 15 twips a pixel, 287 + 4 = 291 pixels make 4365 twips, and 87 + 4 = 91 make 1365.
    QCOMPARE(splash.Image1.width(), 4365.0f);
    QCOMPARE(splash.Image1.height(), 1365.0f);
}

QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
