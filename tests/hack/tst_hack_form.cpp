/*
 * Runs the hack form against a small settings file and picture, then compares what the Qt widgets
 * show with the scene's own numbers. The scene is measured in twips as if it filled the 640 by 480
 * screen, while the widgets hold the pixels of a window that may be smaller. A run object ties
 * clock, window and form together: its constructor parses the options and shows the form, a test
 * then resizes the window, sends input or advances the clock, and its destructor clears the
 * setting overrides so that they cannot reach the next run.
 */
#include "hack/HackForm.h"
#include "hack/HackOptions.h"
#include "platform/HostWindow.h"
#include "platform/Program.h"
#include "saver/SaverRun.h"
#include "settings/SettingsFile.h"
#include "support/TestClock.h"
#include "support/ToolkitAccess.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>

#include <memory>

namespace {

// One hack run in a window of its own on the 640 by 480 screen: 320 by 240
// pixels to begin with, so the scene shows at half its size.
struct HackRun {
    // Stands before program, which takes it by reference: members are built in the order of
    // declaration and destroyed in reverse, so the clock outlives its user.
    support::TestClock clock;
    platform::Program program{"", false, clock};
    vortisk::Globals globals;
    std::unique_ptr<platform::HostWindow> host;
    std::unique_ptr<vortisk::HackForm> form;
    bool gone = false;

    explicit HackRun(const QStringList& arguments = {})
    {
        std::vector<std::string> words;
        for (const QString& argument : arguments)
            words.push_back(argument.toStdString());
        host = platform::HostWindow::openOwn("vortisk-hack");
        // The callback holds a pointer to this run, so a run has to stay where it was built. It is
        // set before the form is shown, so a window that goes away early is noted too.
        host->onGone = [this] { gone = true; };
        form = std::make_unique<vortisk::HackForm>(globals, vortisk::ParseHackOptions(words));
        form->ShowIn(*host);
    }
    ~HackRun()
    {
        // The form is shown in the host, so it goes first. Both are reset by hand because members
        // are otherwise destroyed after this body, and the overrides would then be cleared while
        // the form still lived. Left in place, a speed of 7 from one data row could turn up in the
        // next, which expects the file's 50.
        form.reset();
        host.reset();
        vortisk::ClearSettingOverrides();
    }

    vortisk::Form1& form1() { return form->form1(); }
    // Climbs from the form's widget to the top-level window around it, the one a user would resize
    // or close.
    QWidget* frame() { return widgetOf(form1())->window(); }
    QRect picture() { return widgetOf(form1().Image1)->geometry(); }
    void resizeHost(int width, int height)
    {
        frame()->resize(width, height);
        // Delivers what the resize has queued, so that a test reads the geometry after it and not
        // before.
        QCoreApplication::processEvents();
    }
    // One tick is Speed milliseconds: ticks(2) at speed 10 moves the clock by 20. At speed 0 the
    // clock does not move at all.
    void ticks(long long count) { clock.advance(count * globals.Speed); }
};

// Where a rectangle of the full-screen scene (twips, 15 to the pixel) lands in
// a window that shows the scene at the given scale, moved by the margins: each
// value to the nearest pixel, as every control is placed.
QRect scaled(float left, float top, float width, float height, double scale, int offsetX = 0, int offsetY = 0)
{
    // Halves go away from zero. The flower's home at scale 0.5: left 2362 gives 78.73, so 79;
    // width 4875 gives 162.5, so 163; height 4665 gives 155.5, so 156. The margins are whole
    // pixels and are added after the rounding.
    auto pixel = [scale](double twips) { return int(std::round(twips * scale / 15)); };
    return QRect(pixel(left) + offsetX, pixel(top) + offsetY, pixel(width), pixel(height));
}

} // namespace

class HackFormTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void optionsOverrideTheFile_data();
    void optionsOverrideTheFile();
    void sceneIsTheFullScreens();
    void miniatureFitsAndFollowsTheHost_data();
    void miniatureFitsAndFollowsTheHost();
    void noLargerThanTheScreens();
    void naturalSizeShrinksWithTheScene();
    void animatesInTheMiniature();
    void inputEndsNothing();
    void closingItsOwnWindowIsTheEnd();

private:
    ConfigHome settings_;
    QString picture_;
};

// Qt Test calls this before each test function and each data row, so every run starts from the
// same file and picture.
void HackFormTest::init()
{
    QVERIFY(settings_.isValid());
    picture_ = settings_.filePath(QStringLiteral("small.bmp"));
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(qRgb(0, 255, 0));
    QVERIFY(image.save(picture_, "BMP"));
    // These values differ from the ones the rows below pass as options, so a test can tell which
    // source won. The type is written with its ampersand, the same text that the parser makes of
    // "moving".
    writeSettings(settings_, {"speed=50", "Extent=2", "type=Mov&ing", "file=" + picture_});
}

void HackFormTest::optionsOverrideTheFile_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("speed");
    QTest::addColumn<float>("extent");
    QTest::addColumn<bool>("stretch");
    QTest::addColumn<QSize>("pictureSize");

    // Size of the built-in picture in pixels. The 40 by 30 bitmap from init() cannot be mistaken
    // for it.
    const QSize flower(325, 311);
    QTest::newRow("the file alone") << QStringList{} << 50 << 2.0f << false << QSize(40, 30);
    QTest::newRow("speed and extent") << QStringList{"-speed", "7", "-extent", "1.5"} << 7 << 1.5f << false
                                      << QSize(40, 30);
    QTest::newRow("mode expanding") << QStringList{"--mode", "expanding"} << 50 << 2.0f << true << QSize(40, 30);
    QTest::newRow("mode moving") << QStringList{"-mode", "moving"} << 50 << 2.0f << false << QSize(40, 30);
    QTest::newRow("an empty file: the built-in picture") << QStringList{"-file="} << 50 << 2.0f << false << flower;
    QTest::newRow("a missing file: the built-in picture")
        << QStringList{"-file", "/nonexistent/picture.bmp"} << 50 << 2.0f << false << flower;
    QTest::newRow("a speed of 12.5 rounds to even")
        << QStringList{"-speed", "12.5"} << 12 << 2.0f << false << QSize(40, 30);
    QTest::newRow("speed 0 keeps the picture still, as in the file")
        << QStringList{"-speed", "0"} << 0 << 2.0f << false << QSize(40, 30);
}

void HackFormTest::optionsOverrideTheFile()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, speed);
    QFETCH(float, extent);
    QFETCH(bool, stretch);
    QFETCH(QSize, pictureSize);

    HackRun run(arguments);
    QCOMPARE(int(run.globals.Speed), speed);
    QCOMPARE(run.globals.Extent, extent);
    QCOMPARE(run.form1().Image1.stretch(), stretch);
    QCOMPARE(QSize(run.form1().Image1.picture().width(), run.form1().Image1.picture().height()), pictureSize);
    // The timer takes the speed unchanged as its interval, which is what lets ticks() count in
    // units of Speed.
    QCOMPARE(run.form1().Timer1.interval(), speed);
}

void HackFormTest::sceneIsTheFullScreens()
{
    // The window is a quarter of the screen, the scene is the screen's.
    HackRun run({"-file="});
    QCOMPARE(run.frame()->size(), QSize(320, 240));
    QCOMPARE(run.form1().left(), 0.0f);
    QCOMPARE(run.form1().top(), 0.0f);
    // 640 pixels at 15 twips each; the height is 480 times 15. Home centres the flower in that:
    // its width is 325 * 15 = 4875, and (9600 - 4875) / 2 = 2362.5.
    QCOMPARE(run.form1().width(), 9600.0f);
    QCOMPARE(run.form1().height(), 7200.0f);
    QCOMPARE(run.globals.HomeLeft, 2362); // 2362.5, halves to even
    QCOMPARE(run.globals.HomeTop, 1268); // 1267.5
    QCOMPARE(run.globals.HomeWidth, 4875);
    QCOMPARE(run.globals.HomeHeight, 4665);
}

void HackFormTest::miniatureFitsAndFollowsTheHost_data()
{
    QTest::addColumn<QSize>("host");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("offsetX");
    QTest::addColumn<int>("offsetY");

    QTest::newRow("as opened") << QSize(320, 240) << 0.5 << 0 << 0;
    // The height limits the scale, 240 / 480 = 0.5. The scene is then 320 wide and leaves (640 -
    // 320) / 2 = 160 on each side.
    QTest::newRow("wider") << QSize(640, 240) << 0.5 << 160 << 0;
    // Here the width limits it, 160 / 640 = 0.25. The scene is 120 high and leaves (400 - 120) / 2
    // = 140 above and below.
    QTest::newRow("taller") << QSize(160, 400) << 0.25 << 0 << 140;
    QTest::newRow("the screen's size") << QSize(640, 480) << 1.0 << 0 << 0;
}

void HackFormTest::miniatureFitsAndFollowsTheHost()
{
    QFETCH(QSize, host);
    QFETCH(double, scale);
    QFETCH(int, offsetX);
    QFETCH(int, offsetY);

    HackRun run({"-file=", "-mode", "expanding"});
    run.resizeHost(host.width(), host.height());
    // The form's widget covers the whole host, margins included; the offsets show up in the
    // position of the picture inside it.
    QCOMPARE(widgetOf(run.form1())->geometry(), QRect(QPoint(0, 0), host));
    const vortisk::Form1& form1 = run.form1();
    QCOMPARE(run.picture(),
             scaled(form1.Image1.left(), form1.Image1.top(), form1.Image1.width(), form1.Image1.height(), scale,
                    offsetX, offsetY));
    // Centred in the window, whatever its shape.
    const QPoint middle = run.picture().center();
    // QRect::center() yields whole pixels and the edges were rounded before, so the centre may be
    // one pixel off.
    QVERIFY2(qAbs(middle.x() - host.width() / 2) <= 1 && qAbs(middle.y() - host.height() / 2) <= 1,
             qPrintable(QStringLiteral("picture centre at %1,%2").arg(middle.x()).arg(middle.y())));
}

void HackFormTest::noLargerThanTheScreens()
{
    // Pixels beyond every screen can never be seen: they would only cost memory.
    HackRun run({"-file=", "-mode", "expanding"});
    run.resizeHost(8000, 6000);
    QCOMPARE(run.frame()->size(), QSize(640, 480));
    QCOMPARE(widgetOf(run.form1())->geometry(), QRect(0, 0, 640, 480));
}

void HackFormTest::naturalSizeShrinksWithTheScene()
{
    // Moving: the picture keeps its natural size, which in a half-size scene is half as large.
    HackRun run({"-file=", "-mode", "moving"});
    QWidget* picture = widgetOf(run.form1().Image1);
    const QImage shown = picture->grab().toImage();
    // Stay at -1 when no lit pixel is found, so a blank picture fails the check below instead of
    // passing as a small one.
    int right = -1, bottom = -1;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            if (qAlpha(shown.pixel(x, y)) != 0 && (shown.pixel(x, y) & 0xffffff) != 0) {
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
        }
    }
    // The flower's drawn pixels end within its scaled size, not at its natural 325 by 311.
    QVERIFY2(right >= 0 && right < 163 && bottom < 156,
             qPrintable(QStringLiteral("drawn up to %1,%2").arg(right).arg(bottom)));
    // A lower bound as well: at a quarter of its size the flower would end by pixel 81 and still
    // pass the check above.
    QVERIFY(right > 120);
}

void HackFormTest::animatesInTheMiniature()
{
    HackRun run({"-file=", "-mode", "expanding", "-speed", "10", "-extent", "1.2"});
    const QRect home = run.picture();
    // Two steps into the cycle the picture has grown about its centre but has not yet returned
    // home.
    run.ticks(2);
    const vortisk::Form1& form1 = run.form1();
    QCOMPARE(run.picture(),
             scaled(form1.Image1.left(), form1.Image1.top(), form1.Image1.width(), form1.Image1.height(), 0.5));
    QVERIFY(run.picture().width() > home.width());
    QCOMPARE(run.picture().center(), home.center());
    // A cycle of extent 1.2 takes 6 ticks; the next begins at home, with the colour crept.
    run.ticks(4);
    QCOMPARE(run.picture(), home);
    run.ticks(1);
    QCOMPARE(run.form1().backColor(), 1u);
}

void HackFormTest::inputEndsNothing()
{
    HackRun run({"-file="});
    QWidget* window = widgetOf(run.form1());
    QWidget* picture = widgetOf(run.form1().Image1);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(window, &key);
    for (QWidget* widget : {window, picture}) {
        // The two moves lie 195 pixels apart in each direction, far more than a jitter of the
        // mouse.
        for (QPoint at : {QPoint(5, 5), QPoint(200, 200)}) {
            QMouseEvent move(QEvent::MouseMove, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(widget, &move);
        }
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(10, 10));
    }
    QVERIFY(!run.program.ended());
    QVERIFY(run.form1().loaded());
}

void HackFormTest::closingItsOwnWindowIsTheEnd()
{
    HackRun run({"-file="});
    QVERIFY(!run.gone);
    run.frame()->close();
    QVERIFY(run.gone);
}

// Widgets need an application object, which this macro creates before the tests run.
QTEST_MAIN(HackFormTest)
#include "tst_hack_form.moc"
