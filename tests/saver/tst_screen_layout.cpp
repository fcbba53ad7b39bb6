/*
 * Shows the saver's windows on a desktop of at least two screens and checks that they land where
 * the layout chosen at build time puts them. The expected geometry comes from one table, kept both
 * in desktop pixels, by which windows are looked up, and in twips, by which the saver's own
 * coordinates are compared, at 15 twips to the pixel. Each test builds its own run and shows the
 * splash; where it needs the saver window, it moves the clock past the splash first.
 */
#include "SaverRun.h"
#include "startup/Form2.h"
#include "support/ToolkitAccess.h"

#include <QApplication>
#include <QScreen>
#include <QTest>

// Screen positions count from the primary screen's top-left corner, wherever the
// primary lies on the desktop; the covers of the other screens follow the saver
// window's colour. Built twice, once for each layout of the desktop.

namespace {

// One other screen, held twice: as a rectangle in desktop pixels and as twips counted from the
// primary's corner. The two forms must agree.
struct Cover {
    QRect pixels;
    float left, top, width, height;
};

struct Layout {
    QRect primary;
    std::vector<Cover> covers;
};

Layout expectedLayout()
{
#if defined(PRIMARY_RIGHT)
    // With the primary at (320, 240), the screen at (0, 240) starts (0 - 320) * 15 = -4800 twips
    // across and 0 down; the one at (320, 0) starts 0 across and (0 - 240) * 15 = -3600 down.
    return {QRect(320, 240, 640, 480),
            {{QRect(0, 240, 320, 240), -4800, 0, 4800, 3600}, {QRect(320, 0, 320, 240), 0, -3600, 4800, 3600}}};
#else
    return {QRect(0, 0, 640, 480), {{QRect(640, 0, 320, 240), 9600, 0, 4800, 3600}}};
#endif
}

QList<QWidget*> shownTopLevels()
{
    QList<QWidget*> shown;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible())
            shown.append(widget);
    }
    return shown;
}

// Finds a window by its exact desktop rectangle, or gives null. Hidden windows are left out, so
// one that was built but not shown does not count as covering a screen.
QWidget* coverAt(const QRect& pixels)
{
    for (QWidget* widget : shownTopLevels()) {
        if (widget->geometry() == pixels)
            return widget;
    }
    return nullptr;
}

// Red sits in the lowest byte: 0x010203 gives red 3, green 2 and blue 1. Bits above the third byte
// are dropped.
QColor designColor(std::uint32_t color)
{
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

// The splash, then the saver window after its six ticks.
struct FullRun : SaverRun {
    // Takes form1 from the base, which is built before this member and destroyed after it.
    vortisk::Form2 form2{form1};

    void start()
    {
        form2.Show();
        clock.advance(6 * 1200);
    }
};

} // namespace

class ScreenLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void splashOpensAtItsPlaceOnThePrimary();
    void saverWindowIsAtTheOriginOnThePrimary();
    void pictureIsCentredOnThePrimary();
    void coversSitRelativeToThePrimary_data();
    void coversSitRelativeToThePrimary();
    void coversTakeTheSaverColourAsItCreeps();

private:
    ConfigHome settings_;
};

// Runs before each test function and stops it if the desktop is not the layout compiled in, since
// the expected numbers rest on that.
void ScreenLayoutTest::init()
{
    writeSettings(settings_, {});
    const Layout layout = expectedLayout();
    QCOMPARE(QGuiApplication::primaryScreen()->geometry(), layout.primary);
    QCOMPARE(QGuiApplication::screens().size(), qsizetype(layout.covers.size() + 1));
}

void ScreenLayoutTest::splashOpensAtItsPlaceOnThePrimary()
{
    FullRun run;
    // Shown without start(), because after the six ticks the splash is no longer loaded.
    run.form2.Show();
    // 1095, 1515 twips from the primary's corner.
    QCOMPARE(widgetOf(run.form2)->geometry(),
             QRect(expectedLayout().primary.topLeft() + QPoint(73, 101), QSize(448, 282)));
}

void ScreenLayoutTest::saverWindowIsAtTheOriginOnThePrimary()
{
    FullRun run;
    run.start();
    QVERIFY(run.form1.isVisible());
    QVERIFY(!run.form2.loaded());
    COMPARE_EXACT(run.form1.left(), 0);
    COMPARE_EXACT(run.form1.top(), 0);
    COMPARE_EXACT(run.form1.width(), 9600);
    COMPARE_EXACT(run.form1.height(), 7200);
    QCOMPARE(widgetOf(run.form1)->geometry(), expectedLayout().primary);
}

void ScreenLayoutTest::pictureIsCentredOnThePrimary()
{
    FullRun run;
    run.start();
    // The built-in picture, 4875 by 4665 twips, in a window of 9600 by 7200.
    COMPARE_EXACT(run.form1.Image1.left(), 2362.5f);
    // Half of what the window leaves over: (9600 - 4875) / 2 across and (7200 - 4665) / 2 down.
    COMPARE_EXACT(run.form1.Image1.top(), 1267.5f);
    const QWidget* picture = widgetOf(run.form1.Image1);
    QVERIFY(picture);
    const QPoint centre = picture->mapToGlobal(picture->rect().center());
    // 2362.5 twips are 157.5 pixels, and QRect::center() gives whole pixels, so each axis may be
    // off by one.
    QVERIFY2(qAbs(centre.x() - expectedLayout().primary.center().x()) <= 1
                 && qAbs(centre.y() - expectedLayout().primary.center().y()) <= 1,
             qPrintable(QStringLiteral("picture centre at %1, %2").arg(centre.x()).arg(centre.y())));
}

void ScreenLayoutTest::coversSitRelativeToThePrimary_data()
{
    QTest::addColumn<int>("index");
    const Layout layout = expectedLayout();
    // A row carries only an index; the test builds the same table again and picks its cover there.
    for (std::size_t i = 0; i < layout.covers.size(); ++i)
        QTest::addRow("screen at %d, %d", layout.covers[i].pixels.x(), layout.covers[i].pixels.y()) << int(i);
}

void ScreenLayoutTest::coversSitRelativeToThePrimary()
{
    QFETCH(int, index);
    const Cover expected = expectedLayout().covers[std::size_t(index)];
    const std::vector<platform::ScreenArea> areas = platform::otherScreens();
    // Looked up by position, so the order in which the screens are reported does not matter.
    const auto area = std::find_if(areas.begin(), areas.end(), [&](const platform::ScreenArea& a) {
        return a.left == expected.left && a.top == expected.top;
    });
    QVERIFY2(area != areas.end(), "no screen at the expected twips");
    COMPARE_EXACT(area->width, expected.width);
    COMPARE_EXACT(area->height, expected.height);

    FullRun run;
    run.start();
    QWidget* cover = coverAt(expected.pixels);
    QVERIFY2(cover, "no window covers the screen");
    QVERIFY(cover != widgetOf(run.form1));
}

void ScreenLayoutTest::coversTakeTheSaverColourAsItCreeps()
{
    FullRun run;
    run.start();
    const Layout layout = expectedLayout();
    for (const Cover& expected : layout.covers)
        QCOMPARE(coverAt(expected.pixels)->grab().toImage().pixelColor(5, 5), QColor(Qt::black));
    // Some cycles, each after the first creeping the colour up a little.
    run.ticks(400);
    const std::uint32_t color = run.form1.backColor();
    // The covers start black, so with a colour still at 0 a cover that never changes would pass
    // below.
    QVERIFY(color != 0);
    for (const Cover& expected : layout.covers) {
        QWidget* cover = coverAt(expected.pixels);
        QVERIFY(cover);
        QCOMPARE(cover->grab().toImage().pixelColor(5, 5), designColor(color));
    }
}

QTEST_MAIN(ScreenLayoutTest)
#include "tst_screen_layout.moc"
