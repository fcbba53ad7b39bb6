#include "SaverRun.h"

#include "support/ToolkitAccess.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QScreen>
#include <QTest>
#include <qpa/qplatformnativeinterface.h>

// Screens that come, go and change while the saver runs: every screen is covered
// in the saver window's colour as soon as the toolkit tells of the change, the
// saver window covers the whole primary, and the picture's home follows the
// primary from the next snap home on. The offscreen platform takes a new set of
// screens at run time, as plugging, unplugging or resizing monitors does.

namespace {

struct Screen {
    const char* name;
    QRect pixels;
};

// The desktop at the start: the primary 640 by 480, another screen right of it.
const Screen Primary{"left", QRect(0, 0, 640, 480)};
const Screen Other{"right", QRect(640, 0, 320, 240)};

void setScreens(const std::vector<Screen>& screens)
{
    QJsonArray list;
    for (const Screen& screen : screens) {
        list.append(QJsonObject{{"name", screen.name},
                                {"x", screen.pixels.x()},
                                {"y", screen.pixels.y()},
                                {"width", screen.pixels.width()},
                                {"height", screen.pixels.height()},
                                {"logicalDpi", 96}});
    }
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    using SetConfiguration = void (*)(const QJsonObject&, QPlatformNativeInterface*);
    const auto set = reinterpret_cast<SetConfiguration>(native->nativeResourceForIntegration("setConfiguration"));
    if (!set)
        qFatal("the offscreen platform takes no new screens");
    // Told at once, inside the call, as a change of monitors is one event.
    set(QJsonObject{{"synchronousWindowSystemEvents", true}, {"screens", list}}, native);
}

QList<QRect> coverGeometries(const vortisk::Form1& form)
{
    QList<QRect> result;
    for (const QWidget* cover : covers(form))
        result.append(cover->geometry());
    std::sort(result.begin(), result.end(), [](const QRect& a, const QRect& b) { return a.x() < b.x(); });
    return result;
}

QWidget* coverAt(const vortisk::Form1& form, const QRect& pixels)
{
    for (QWidget* cover : covers(form)) {
        if (cover->geometry() == pixels)
            return cover;
    }
    return nullptr;
}

QColor designColor(std::uint32_t color)
{
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

struct Geometry {
    float left, top, width, height;
};

Geometry pictureGeometry(const vortisk::Form1& form)
{
    return {form.Image1.left(), form.Image1.top(), form.Image1.width(), form.Image1.height()};
}

} // namespace

class ScreenChangesTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void aScreenSwitchedOnIsCoveredInTheCurrentColour();
    void aScreenThatChangesIsCoveredWhole_data();
    void aScreenThatChangesIsCoveredWhole();
    void aScreenSwitchedOffLeavesTheRunGoing();
    void aResizedPrimaryIsCoveredAtOnceAndThePictureCentredFromTheNextSnapHome_data();
    void aResizedPrimaryIsCoveredAtOnceAndThePictureCentredFromTheNextSnapHome();
    void theSaverWindowMovesWithThePrimary();
    void anotherPrimaryTakesTheSaverWindow();

private:
    ConfigHome settings_;
};

void ScreenChangesTest::init()
{
    writeSettings(settings_, {});
    setScreens({Primary, Other});
    QCOMPARE(QGuiApplication::screens().size(), 2);
    QCOMPARE(QGuiApplication::primaryScreen()->geometry(), Primary.pixels);
}

void ScreenChangesTest::aScreenSwitchedOnIsCoveredInTheCurrentColour()
{
    writeSettings(settings_, {"Extent=1.2"});
    SaverRun run;
    run.form1.Show();
    // Some cycles, each after the first creeping the colour up a little.
    run.ticks(100);
    const std::uint32_t color = run.form1.backColor();
    QVERIFY(color != 0);

    const Screen third{"third", QRect(960, 0, 200, 100)};
    setScreens({Primary, Other, third});
    QCOMPARE(coverGeometries(run.form1), QList<QRect>({Other.pixels, third.pixels}));
    QWidget* cover = coverAt(run.form1, third.pixels);
    QCOMPARE(cover->grab().toImage().pixelColor(5, 5), designColor(color));
    QVERIFY(cover->windowFlags() & Qt::WindowStaysOnTopHint);
    // It creeps on with the saver window's colour, and its keys end the run.
    run.ticks(60);
    QVERIFY(run.form1.backColor() != color);
    QCOMPARE(cover->grab().toImage().pixelColor(5, 5), designColor(run.form1.backColor()));
    QTest::keyClick(cover, Qt::Key_A);
    QVERIFY(run.program.ended());
}

void ScreenChangesTest::aScreenThatChangesIsCoveredWhole_data()
{
    QTest::addColumn<QRect>("changed");
    QTest::newRow("enlarged") << QRect(640, 0, 400, 300);
    QTest::newRow("shrunk") << QRect(640, 0, 160, 120);
    QTest::newRow("moved below the primary") << QRect(0, 480, 320, 240);
    QTest::newRow("moved left of the primary") << QRect(-320, 0, 320, 240);
}

void ScreenChangesTest::aScreenThatChangesIsCoveredWhole()
{
    QFETCH(QRect, changed);
    SaverRun run;
    run.form1.Show();
    setScreens({Primary, {Other.name, changed}});
    QCOMPARE(coverGeometries(run.form1), QList<QRect>({changed}));
    QCOMPARE(widgetOf(run.form1)->geometry(), Primary.pixels);
    QCOMPARE(covers(run.form1).first()->grab().toImage().pixelColor(changed.width() - 1, changed.height() - 1),
             QColor(Qt::black));
}

void ScreenChangesTest::aScreenSwitchedOffLeavesTheRunGoing()
{
    SaverRun run;
    run.form1.Show();
    setScreens({Primary});
    QVERIFY(covers(run.form1).isEmpty());
    QVERIFY(!run.program.ended());
    QVERIFY(run.form1.isVisible());
    QCOMPARE(widgetOf(run.form1)->geometry(), Primary.pixels);
    // Switched on again, it is covered again.
    setScreens({Primary, Other});
    QCOMPARE(coverGeometries(run.form1), QList<QRect>({Other.pixels}));
}

void ScreenChangesTest::aResizedPrimaryIsCoveredAtOnceAndThePictureCentredFromTheNextSnapHome_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<float>("homeLeft");
    QTest::addColumn<float>("homeTop");
    // The built-in picture is 4875 by 4665 twips: 3562.5 and 2167.5 round to even.
    QTest::newRow("grown") << QSize(800, 600) << 3562.0f << 2168.0f;
    // 1162.5 and 367.5.
    QTest::newRow("shrunk") << QSize(480, 360) << 1162.0f << 368.0f;
}

void ScreenChangesTest::aResizedPrimaryIsCoveredAtOnceAndThePictureCentredFromTheNextSnapHome()
{
    QFETCH(QSize, size);
    QFETCH(float, homeLeft);
    QFETCH(float, homeTop);
    // Six ticks a cycle: two growing, the turn, two shrinking, the snap home.
    writeSettings(settings_, {"Extent=1.2"});
    SaverRun run;
    run.form1.Show();
    run.ticks(3);
    QCOMPARE(int(run.globals.ZoomPhase), 1);
    const Geometry before = pictureGeometry(run.form1);

    const QRect other(size.width(), 0, 320, 240);
    setScreens({{Primary.name, QRect(QPoint(0, 0), size)}, {Other.name, other}});
    COMPARE_EXACT(run.form1.width(), size.width() * 15.0f);
    COMPARE_EXACT(run.form1.height(), size.height() * 15.0f);
    QCOMPARE(widgetOf(run.form1)->geometry(), QRect(QPoint(0, 0), size));
    QCOMPARE(coverGeometries(run.form1), QList<QRect>({other}));
    // The cycle under way goes on where it was.
    const Geometry after = pictureGeometry(run.form1);
    COMPARE_EXACT(after.left, before.left);
    COMPARE_EXACT(after.top, before.top);
    COMPARE_EXACT(after.width, before.width);
    COMPARE_EXACT(after.height, before.height);

    // The rest of the cycle, then the snap home: in the middle of the new size.
    run.ticks(3);
    QCOMPARE(int(run.globals.DriftStep), 1);
    QCOMPARE(int(run.globals.CycleBusy), 0);
    COMPARE_EXACT(run.form1.Image1.left(), homeLeft);
    COMPARE_EXACT(run.form1.Image1.top(), homeTop);
    COMPARE_EXACT(run.form1.Image1.width(), 4875);
    COMPARE_EXACT(run.form1.Image1.height(), 4665);
    // And so from then on.
    run.ticks(6);
    QCOMPARE(int(run.globals.DriftStep), 2);
    COMPARE_EXACT(run.form1.Image1.left(), homeLeft);
    COMPARE_EXACT(run.form1.Image1.top(), homeTop);
}

void ScreenChangesTest::theSaverWindowMovesWithThePrimary()
{
    SaverRun run;
    run.form1.Show();
    // A screen switched on at the desktop's left edge: the primary's corner moves.
    const Screen added{"added", QRect(0, 0, 320, 240)};
    setScreens(
        {added, {Primary.name, Primary.pixels.translated(320, 0)}, {Other.name, Other.pixels.translated(320, 0)}});
    QCOMPARE(QGuiApplication::primaryScreen()->name(), QString(Primary.name));
    QCOMPARE(widgetOf(run.form1)->geometry(), Primary.pixels.translated(320, 0));
    COMPARE_EXACT(run.form1.left(), 0);
    COMPARE_EXACT(run.form1.top(), 0);
    QCOMPARE(coverGeometries(run.form1), QList<QRect>({added.pixels, Other.pixels.translated(320, 0)}));
    // The picture stays in the middle of the primary, where it is on screen.
    const QWidget* picture = widgetOf(run.form1.Image1);
    const QPoint centre = picture->mapToGlobal(picture->rect().center());
    QVERIFY2(qAbs(centre.x() - 640) <= 1 && qAbs(centre.y() - 240) <= 1,
             qPrintable(QStringLiteral("picture centre at %1, %2").arg(centre.x()).arg(centre.y())));
}

void ScreenChangesTest::anotherPrimaryTakesTheSaverWindow()
{
    writeSettings(settings_, {"Extent=1.2"});
    SaverRun run;
    run.form1.Show();
    // The primary switched off: the other screen is the primary now, and the only one.
    setScreens({Other});
    QCOMPARE(QGuiApplication::primaryScreen()->name(), QString(Other.name));
    QCOMPARE(widgetOf(run.form1)->geometry(), Other.pixels);
    COMPARE_EXACT(run.form1.width(), 4800);
    COMPARE_EXACT(run.form1.height(), 3600);
    QVERIFY(covers(run.form1).isEmpty());
    run.ticks(6);
    // (4800 - 4875) / 2 and (3600 - 4665) / 2: -37.5 and -532.5, to even.
    COMPARE_EXACT(run.form1.Image1.left(), -38);
    COMPARE_EXACT(run.form1.Image1.top(), -532);
}

QTEST_MAIN(ScreenChangesTest)
#include "tst_screen_changes.moc"
