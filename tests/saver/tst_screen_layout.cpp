#include "SaverRun.h"
#include "startup/Form2.h"
#include "support/ToolkitAccess.h"

#include <QApplication>
#include <QScreen>
#include <QTest>

// Screen positions count from the primary screen's top-left corner, wherever the
// primary lies on the desktop; the covers of the other screens follow the saver
// window's colour. Built for each layout of the desktop, and again on a desktop
// scaled twice (QT_SCALE_FACTOR=2), where a twip keeps its inch: 7.5 to a pixel
// of the desktop, 15 to one of the toolkit's.

namespace {

#if defined(SCALE)
constexpr int Scale = SCALE;
#else
constexpr int Scale = 1;
#endif

// The toolkit keeps a scaled screen's corner where the desktop has it and counts
// its own pixels from there.
QRect toolkitPixels(const QRect& desktop)
{
    return QRect(desktop.topLeft(), desktop.size() / Scale);
}

struct Cover {
    QRect pixels; // the desktop's
    float left, top, width, height;
};

struct Layout {
    QRect primary; // the desktop's
    std::vector<Cover> covers;
};

Layout expectedLayout()
{
    constexpr float t = 15.0f / Scale;
#if defined(PRIMARY_RIGHT)
    return {QRect(320, 240, 640, 480),
            {{QRect(0, 240, 320, 240), -320 * t, 0, 320 * t, 240 * t},
             {QRect(320, 0, 320, 240), 0, -240 * t, 320 * t, 240 * t}}};
#else
    return {QRect(0, 0, 640, 480), {{QRect(640, 0, 320, 240), 640 * t, 0, 320 * t, 240 * t}}};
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

QWidget* coverAt(const QRect& pixels)
{
    for (QWidget* widget : shownTopLevels()) {
        if (widget->geometry() == toolkitPixels(pixels))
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

void ScreenLayoutTest::init()
{
    writeSettings(settings_, {});
    const Layout layout = expectedLayout();
    QCOMPARE(QGuiApplication::primaryScreen()->geometry(), toolkitPixels(layout.primary));
    QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), qreal(Scale));
    QCOMPARE(QGuiApplication::screens().size(), qsizetype(layout.covers.size() + 1));
}

void ScreenLayoutTest::splashOpensAtItsPlaceOnThePrimary()
{
    FullRun run;
    // Shown without start(), because after the six ticks the splash is no longer loaded.
    run.form2.Show();
    // 1095, 1515 twips from the primary's corner, at 15 twips to the toolkit's pixel.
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
    COMPARE_EXACT(run.form1.width(), 9600.0f / Scale);
    COMPARE_EXACT(run.form1.height(), 7200.0f / Scale);
    QCOMPARE(widgetOf(run.form1)->geometry(), toolkitPixels(expectedLayout().primary));
}

void ScreenLayoutTest::pictureIsCentredOnThePrimary()
{
    FullRun run;
    run.start();
    // The built-in picture, 4875 by 4665 twips (its pixels the toolkit's, so it
    // grows with the scale), in a window of 9600 by 7200 (4800 by 3600 scaled).
    COMPARE_EXACT(run.form1.Image1.width(), 4875);
    COMPARE_EXACT(run.form1.Image1.left(), (9600.0f / Scale - 4875) / 2);
    COMPARE_EXACT(run.form1.Image1.top(), (7200.0f / Scale - 4665) / 2);
    const QWidget* picture = widgetOf(run.form1.Image1);
    QVERIFY(picture);
    const QPoint centre = picture->mapToGlobal(picture->rect().center());
    const QPoint expected = toolkitPixels(expectedLayout().primary).center();
    QVERIFY2(qAbs(centre.x() - expected.x()) <= 1 && qAbs(centre.y() - expected.y()) <= 1,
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
