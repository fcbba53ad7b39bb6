/*
 * Drives the saver window on virtual time and checks its zoom cycle: the picture grows step by
 * step past the set extent, spends one tick turning, shrinks again and snaps back to its recorded
 * home rectangle. Each new cycle moves on to the next of four drift patterns and changes the
 * background colour. A test writes its settings first, then builds a SaverRun, shows the form,
 * advances whole ticks and reads the globals and the picture's geometry. Many tick counts rest on
 * the cycle lengths that cycleLength pins down: 31 ticks by default and 6 at an extent of 1.2.
 */
#include "SaverRun.h"

#include "platform/Twips.h"
#include "support/ToolkitAccess.h"

#include <QTest>

#include <vector>

namespace {

// Equality is exact on purpose: a step that changes the picture by the smallest float amount still
// counts as a change.
struct Rect {
    float left, top, width, height;
    bool operator==(const Rect&) const = default;
};

Rect geometry(const vortisk::Form1& form)
{
    return {form.Image1.left(), form.Image1.top(), form.Image1.width(), form.Image1.height()};
}

// The home is kept in whole twips, while the picture's own place may be fractional, so the two can
// differ until the first snap home.
Rect home(const vortisk::Globals& g)
{
    return {float(g.HomeLeft), float(g.HomeTop), float(g.HomeWidth), float(g.HomeHeight)};
}

// One character each for left, top, width and height: "--++" moves the left and top edges back
// while the size grows.
QString signs(const vortisk::Globals& g)
{
    return QString::fromStdString(g.LeftSign + g.TopSign + g.WidthSign + g.HeightSign);
}

} // namespace

class AnimationTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cycleLength_data();
    void cycleLength();
    void firstTickKeepsTheColour();
    void colourSequence();
    void colourStaysWithin24Bits();
    void patternsInOrder();
    void patternsDrift_data();
    void patternsDrift();
    void snapsHomeToTheRecordedRectangle();
    void pictureOfHeightZeroKeepsGrowing();
    void pictureBeyondPixelRangeComesBack_data();
    void pictureBeyondPixelRangeComesBack();
    void aDayOfTicks();

private:
    // Shared by all tests of the object, so a settings file left by one test would reach the next
    // if init() did not remove it.
    ConfigHome settings_;
};

// Runs before each test and each data row. Writing no lines deletes the file, so a test starts
// from the defaults unless it writes settings itself.
void AnimationTest::init()
{
    QVERIFY(settings_.isValid());
    writeSettings(settings_, {});
}

// Ticks are the growing and shrinking steps plus two, the turn and the snap home: 15 + 14 + 2 =
// 31. A growing step adds a tenth to the height, so after 14 steps it is about 3.80 times the home
// height and after 15 about 4.18, the first value past 4. With an extent below 1 the picture is
// past the limit from the start and does not grow at all.
void AnimationTest::cycleLength_data()
{
    QTest::addColumn<QString>("extent");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<int>("growingSteps");
    QTest::addColumn<int>("shrinkingSteps");

    QTest::newRow("default 4") << "" << 31 << 15 << 14;
    QTest::newRow("1.2") << "1.2" << 6 << 2 << 2;
    QTest::newRow("6") << "6" << 39 << 19 << 18;
    QTest::newRow("exactly 1") << "1" << 4 << 1 << 1;
    QTest::newRow("below 1") << "0.5" << 3 << 0 << 1;
    QTest::newRow("0") << "0" << 3 << 0 << 1;
    QTest::newRow("negative") << "-2" << 3 << 0 << 1;
}

void AnimationTest::cycleLength()
{
    QFETCH(QString, extent);
    QFETCH(int, ticks);
    QFETCH(int, growingSteps);
    QFETCH(int, shrinkingSteps);

    writeSettings(settings_, extent.isEmpty() ? QStringList{} : QStringList{"Extent=" + extent});
    SaverRun run;
    run.form1.Show();
    const vortisk::Globals& g = run.globals;

    for (int cycle = 0; cycle < 3; ++cycle) {
        int growing = 0;
        int shrinking = 0;
        int tick = 0;
        while (g.DriftStep == cycle % 4) {
            const Rect before = geometry(run.form1);
            // Read before the tick, because the tick may change the phase.
            const int phase = g.ZoomPhase;
            run.ticks(1);
            ++tick;
            // Turns a cycle that never ends into a failure instead of a hang.
            QVERIFY2(tick <= 100, "the cycle does not end");
            // This tick snapped the picture home. It counts towards the length of the cycle but is
            // not a shrinking step.
            if (g.DriftStep != cycle % 4)
                break;
            // The turn leaves the picture where it is, so it is counted in neither direction.
            if (!(geometry(run.form1) == before))
                ++(phase == 0 ? growing : shrinking);
        }
        QCOMPARE(tick, ticks);
        QCOMPARE(growing, growingSteps);
        QCOMPARE(shrinking, shrinkingSteps);
        QCOMPARE(geometry(run.form1), home(g));
    }
}

void AnimationTest::firstTickKeepsTheColour()
{
    // The colour step starts at 0, which adds nothing; the first tick only moves it on to 1.
    SaverRun run;
    run.form1.Show();
    QCOMPARE(run.globals.ColorStep, std::int16_t(0));
    run.ticks(1);
    QCOMPARE(run.form1.backColor(), 0u);
    QCOMPARE(run.globals.SavedBackColor, 0);
    QCOMPARE(run.globals.ColorStep, std::int16_t(1));
    QCOMPARE(run.globals.CycleBusy, std::int16_t(1));
}

void AnimationTest::colourSequence()
{
    writeSettings(settings_, {"Extent=1.2"});
    SaverRun run;
    run.form1.Show();
    const vortisk::Globals& g = run.globals;

    // The colour of each cycle, read after its first tick: the starts add 0, 1, 220, 220, 1 ...
    const std::vector<std::uint32_t> expected{0, 1, 221, 441, 442, 662, 882, 883, 1103};
    std::vector<std::uint32_t> colours;
    for (std::size_t cycle = 0; cycle < expected.size(); ++cycle) {
        run.ticks(1);
        colours.push_back(run.form1.backColor());
        QCOMPARE(std::uint32_t(g.SavedBackColor), run.form1.backColor());
        // The rest of the cycle leaves the colour alone.
        run.ticks(5);
        // With the tick above this completes the 6 ticks of a cycle, so the next pass begins on a
        // fresh start.
        QCOMPARE(run.form1.backColor(), colours.back());
        QCOMPARE(g.CycleBusy, std::int16_t(0));
    }
    QCOMPARE(colours, expected);
    // 1103 = 0x44F: the carry out of the red byte raises green.
    QCOMPARE(run.form1.backColor(), platform::rgb(0x4F, 0x04, 0));
}

void AnimationTest::colourStaysWithin24Bits()
{
    SaverRun run;
    run.form1.Show();
    // One full default cycle, so the next tick is a start and changes the colour.
    run.ticks(31);
    // The next cycle starts with the step of 220.
    run.globals.ColorStep = 2;
    run.form1.setBackColor(0xFFFFF0);
    run.ticks(1);
    // 0xFFFFF0 + 220 passes 0xFFFFFF and wraps round to 204, or 0xCC.
    QCOMPARE(run.form1.backColor(), 0xFFFFF0u + 220u - 0x1000000u);
    QCOMPARE(std::uint32_t(run.globals.SavedBackColor), run.form1.backColor());
}

void AnimationTest::patternsInOrder()
{
    writeSettings(settings_, {"Extent=1.2"});
    SaverRun run;
    run.form1.Show();
    const vortisk::Globals& g = run.globals;
    // The shrinking signs are the growing ones reversed, pattern by pattern. Nine cycles go
    // through the four patterns twice and begin a third round.
    const QStringList growing{"--++", "+-++", "++++", "-+++"};
    const QStringList shrinking{"++--", "-+--", "----", "+---"};

    for (int cycle = 0; cycle < 9; ++cycle) {
        const int pattern = cycle % 4;
        QCOMPARE(int(g.DriftStep), pattern);
        run.ticks(1);
        QCOMPARE(signs(g), growing[pattern]);
        run.ticks(2); // the second growing step, then the turn
        QCOMPARE(int(g.ZoomPhase), 1);
        run.ticks(1);
        QCOMPARE(signs(g), shrinking[pattern]);
        run.ticks(2); // the second shrinking step, then home
        QCOMPARE(int(g.ZoomPhase), 0);
    }
}

void AnimationTest::patternsDrift_data()
{
    QTest::addColumn<int>("pattern");
    QTest::addColumn<int>("centreX"); // -1 left, 0 still, 1 right
    QTest::addColumn<int>("centreY");

    QTest::newRow("0 grows about the centre") << 0 << 0 << 0;
    QTest::newRow("1 grows to the right") << 1 << 1 << 0;
    QTest::newRow("2 grows to the lower right") << 2 << 1 << 1;
    QTest::newRow("3 grows downwards") << 3 << 0 << 1;
}

void AnimationTest::patternsDrift()
{
    QFETCH(int, pattern);
    QFETCH(int, centreX);
    QFETCH(int, centreY);

    SaverRun run;
    run.form1.Show();
    // Whole cycles of 31 ticks lead to the start of the wanted pattern; the 15 ticks after that
    // are its growing steps.
    run.ticks(31 * pattern);
    QCOMPARE(int(run.globals.DriftStep), pattern);
    const Rect start = geometry(run.form1);
    run.ticks(15);
    const Rect grown = geometry(run.form1);
    QVERIFY(grown.height > 4 * start.height);
    // Centres come from float geometry, so a shift under 0.01 twips counts as standing still.
    auto direction = [](double from, double to) { return std::abs(to - from) < 0.01 ? 0 : (to > from ? 1 : -1); };
    QCOMPARE(direction(start.left + start.width / 2.0, grown.left + grown.width / 2.0), centreX);
    QCOMPARE(direction(start.top + start.height / 2.0, grown.top + grown.height / 2.0), centreY);
}

void AnimationTest::snapsHomeToTheRecordedRectangle()
{
    SaverRun run;
    run.form1.Show();
    const vortisk::Globals& g = run.globals;
    // The built-in picture is centred at 2362.5, 1267.5; its home is rounded to even.
    COMPARE_EXACT(run.form1.Image1.left(), 2362.5f);
    COMPARE_EXACT(run.form1.Image1.top(), 1267.5f);
    QCOMPARE(g.HomeLeft, 2362);
    QCOMPARE(g.HomeTop, 1268);
    QCOMPARE(g.HomeWidth, 4875);
    QCOMPARE(g.HomeHeight, 4665);

    for (int cycle = 0; cycle < 4; ++cycle) {
        // After 30 ticks the shrinking steps are done but the picture is not yet at home; only
        // tick 31 puts it there exactly.
        run.ticks(30);
        QVERIFY(!(geometry(run.form1) == home(g)));
        run.ticks(1);
        QCOMPARE(geometry(run.form1), home(g));
    }
}

// A tenth of zero is zero, so the height never passes the limit and the cycle never turns. The
// saver must go on ticking in that state and still end, with its timer stopped, on a key press.
void AnimationTest::pictureOfHeightZeroKeepsGrowing()
{
    SaverRun run;
    run.form1.Show();
    run.form1.Image1.move(100, 100, 0, 0);
    run.globals.HomeHeight = 0;
    run.ticks(1000);
    QCOMPARE(int(run.globals.ZoomPhase), 0);
    QCOMPARE(int(run.globals.DriftStep), 0);
    QCOMPARE(run.form1.Image1.height(), 0.0f);
    QVERIFY(run.clock.isRunning(run.form1.Timer1));
    QTest::keyClick(widgetOf(run.form1), Qt::Key_Return);
    QVERIFY(run.program.ended());
    QVERIFY(!run.clock.isRunning(run.form1.Timer1));
}

void AnimationTest::pictureBeyondPixelRangeComesBack_data()
{
    // At 1E30 growing alone takes 725 steps, as 1.1 to the power 725 is the first past it; the
    // limit of 2000 ticks leaves room for the way back. The height stays far below the largest
    // float.
    QTest::addColumn<QString>("extent");
    QTest::addColumn<QString>("mode");
    // clang-format off
    QTest::newRow("1E7, moving") << "1E7" << "Mov&ing";
    QTest::newRow("1E7, expanding") << "1E7" << "Expand&ing";
    QTest::newRow("1E30, moving") << "1E30" << "Mov&ing";
    // clang-format on
}

// Far past what the toolkit can place the picture is not drawn, while its twips
// go on as designed; back home it is drawn where it was.
void AnimationTest::pictureBeyondPixelRangeComesBack()
{
    QFETCH(QString, extent);
    QFETCH(QString, mode);
    writeSettings(settings_, {"Extent=" + extent, "type=" + mode});
    SaverRun run;
    run.form1.Show();
    const vortisk::Globals& g = run.globals;
    QWidget* picture = widgetOf(run.form1.Image1);
    QVERIFY(picture->isVisible());

    bool hidden = false;
    int tick = 0;
    while (g.DriftStep == 0) {
        const Rect before = geometry(run.form1);
        run.ticks(1);
        QVERIFY2(++tick <= 2000, "the cycle does not end");
        if (g.DriftStep != 0)
            break;
        // The phase is read after the tick, so the turning tick is left out. The sum is formed in
        // double and rounded to float once, and the match must be exact.
        if (g.ZoomPhase == 0 && before.height > 0)
            COMPARE_EXACT(run.form1.Image1.height(), float(double(before.height) + double(before.height) * 0.1));
        // Past 2^24 pixels, which is 16777216, the widget must be hidden.
        if (double(run.form1.Image1.width()) / platform::twipsPerPixel() > (1 << 24)) {
            QVERIFY(!picture->isVisible());
            hidden = true;
        }
    }
    QVERIFY(hidden);
    QCOMPARE(geometry(run.form1), home(g));
    QVERIFY(picture->isVisible());
    using platform::pixelsFromTwips;
    QCOMPARE(picture->geometry(),
             QRect(pixelsFromTwips(g.HomeLeft), pixelsFromTwips(g.HomeTop), pixelsFromTwips(g.HomeWidth),
                   pixelsFromTwips(g.HomeHeight)));
}

void AnimationTest::aDayOfTicks()
{
    SaverRun run;
    run.form1.Show();
    const vortisk::Globals& g = run.globals;
    // Copied before the run, to show that a whole day does not shift the recorded home.
    const Rect homeRect = home(g);
    // Nothing but the state is looked at: the window need not be drawn.
    widgetOf(run.form1)->hide();

    // 4 320 000 ticks at the default speed of 20 ms. The check of the clock below fails if that
    // speed differs.
    constexpr long long ticks = 24LL * 60 * 60 * 1000 / 20;
    run.ticks(ticks);

    QCOMPARE(run.clock.now(), 86'400'000LL);
    // Cycles of 31 ticks: the last one started at tick 4 319 975 and is shrinking.
    constexpr long long cycles = (ticks - 1) / 31 + 1;
    // There are 139355 cycles, so the last has pattern 139354 % 4 = 2. It is 26 ticks old: 15
    // growing, one turning and 10 shrinking.
    QCOMPARE(int(g.DriftStep), int((cycles - 1) % 4));
    QCOMPARE(int(g.ZoomPhase), 1);
    QCOMPARE(int(g.CycleBusy), 1);
    QVERIFY(g.ColorStep >= 1 && g.ColorStep <= 3);
    QCOMPARE(home(g), homeRect);
    QVERIFY(run.form1.Image1.height() > homeRect.height && run.form1.Image1.height() < 5 * homeRect.height);
    // Every start but the first adds 1, 220, 220 in turn, kept within 24 bits.
    long long sum = 0;
    // The 139354 later starts add 46451 * 441 + 1 = 20484892, which wraps once past 24 bits and
    // leaves 3707676.
    for (long long start = 1; start < cycles; ++start)
        sum += (start - 1) % 3 == 0 ? 1 : 220;
    QCOMPARE(run.form1.backColor(), std::uint32_t(sum % 0x1000000));
    QCOMPARE(std::uint32_t(g.SavedBackColor), run.form1.backColor());
}

QTEST_MAIN(AnimationTest)
#include "tst_animation.moc"
