/*
 * Checks what showing the form makes of the settings: timer interval, extent, stretch mode,
 * picture and the picture's home position. Each test writes a settings file first, then builds a
 * SaverRun and calls Show, which does the loading; settings written later would come too late.
 * Results are read from the globals, the form and its controls. Further tests cover speeds at
 * which the timer stays off and picture files that cannot be read. Test pictures are made on
 * demand in a temporary folder shared by the whole class.
 */
#include "SaverRun.h"

#include "platform/qt/PictureData.h"
#include "support/ToolkitAccess.h"

#include <QTest>

namespace {

// Whole twips, as the Home values in the globals are, while the picture's own position keeps its
// fraction.
struct Home {
    int left, top, width, height;
};

} // namespace

// Lets Home be used as a test data column. The macro specialises a Qt template, so it has to stand
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Home)

class LoadingTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void load_data();
    void load();
    void stillWithoutTimer_data();
    void stillWithoutTimer();
    void badPictureKeepsTheBuiltIn_data();
    void badPictureKeepsTheBuiltIn();

private:
    QString picture(int width, int height, const char* format = "BMP");

    QTemporaryDir dir_;
};

void LoadingTest::initTestCase()
{
    // A failure here keeps the other tests from running, as their picture files would have nowhere
    // to go.
    QVERIFY(dir_.isValid());
}

// A picture of one colour, written once into the test's folder.
QString LoadingTest::picture(int width, int height, const char* format)
{
    // Size and format make up the name, so rows asking for the same picture, such as the two of
    // 640 by 480, share one file.
    const QString path = dir_.filePath(QStringLiteral("%1x%2.%3").arg(width).arg(height).arg(format));
    if (!QFile::exists(path)) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(qRgb(200, 40, 90));
        // qFatal stops the whole run on failure. QVERIFY cannot be used here, since it returns
        // without a value and this function returns a string.
        if (!image.save(path, format))
            qFatal("cannot write %s", qPrintable(path));
    }
    return path;
}

void LoadingTest::load_data()
{
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<int>("speed");
    QTest::addColumn<float>("extent");
    QTest::addColumn<bool>("stretch");
    QTest::addColumn<QSize>("pictureSize");
    QTest::addColumn<Home>("home");

    // The built-in picture, 325 by 311 pixels, centred at 2362.5, 1267.5 on the 640 by 480 screen.
    const QSize builtIn(325, 311);
    // 325 and 311 pixels at 15 twips give 4875 and 4665. The halves go to the even neighbour:
    // 2362.5 down to 2362, 1267.5 up to 1268.
    const Home builtInHome{2362, 1268, 4875, 4665};
    QTest::newRow("no settings file") << QStringList{} << 20 << 4.0f << false << builtIn << builtInHome;
    // A key with nothing after the equals sign counts as not set and leaves the default.
    QTest::newRow("empty values") << QStringList{"Speed=", "Extent=", "file=", "type="} << 20 << 4.0f << false
                                  << builtIn << builtInHome;
    // The blank before the number is skipped.
    QTest::newRow("speed 35 as the dialog writes it")
        << QStringList{"Speed= 35"} << 35 << 4.0f << false << builtIn << builtInHome;
    QTest::newRow("speed 20.5 rounds to even")
        << QStringList{"speed=20.5"} << 20 << 4.0f << false << builtIn << builtInHome;
    QTest::newRow("speed 21.5 rounds to even")
        << QStringList{"speed=21.5"} << 22 << 4.0f << false << builtIn << builtInHome;
    // 40000 is more than a signed 16-bit number holds; the default of 20 stays, with no wrapping
    // or clamping.
    QTest::newRow("speed out of range") << QStringList{"speed=40000"} << 20 << 4.0f << false << builtIn << builtInHome;
    QTest::newRow("extent 2.5") << QStringList{"Extent= 2.5"} << 20 << 2.5f << false << builtIn << builtInHome;
    QTest::newRow("extent 10, used unchecked")
        << QStringList{"Extent=10"} << 20 << 10.0f << false << builtIn << builtInHome;
    // Text that is no number reads as 0 and replaces the default, unlike an empty value or one
    // that overflows.
    QTest::newRow("extent not a number") << QStringList{"Extent=big"} << 20 << 0.0f << false << builtIn << builtInHome;
    // The largest float is about 3.4e38, so 1e39 overflows and the default of 4 stays.
    QTest::newRow("extent beyond single precision")
        << QStringList{"Extent=1e39"} << 20 << 4.0f << false << builtIn << builtInHome;
    QTest::newRow("Expand&ing") << QStringList{"type=Expand&ing"} << 20 << 4.0f << true << builtIn << builtInHome;
    QTest::newRow("Mov&ing") << QStringList{"type=Mov&ing"} << 20 << 4.0f << false << builtIn << builtInHome;
    // Only the exact text with its capital and ampersand switches stretching on; this row and the
    // next leave it off without an error.
    QTest::newRow("expanding in other letter case")
        << QStringList{"type=expand&ing"} << 20 << 4.0f << false << builtIn << builtInHome;
    QTest::newRow("expanding without the ampersand")
        << QStringList{"type=Expanding"} << 20 << 4.0f << false << builtIn << builtInHome;
    QTest::newRow("picture as large as the screen")
        << QStringList{"file=" + picture(640, 480)} << 20 << 4.0f << false << QSize(640, 480) << Home{0, 0, 9600, 7200};
    // Stretching changes how the picture is drawn in its frame; the frame still starts at the
    // natural size.
    QTest::newRow("expanding picture") << QStringList{"file=" + picture(640, 480), "type=Expand&ing"} << 20 << 4.0f
                                       << true << QSize(640, 480) << Home{0, 0, 9600, 7200};
    // 101 pixels are 1515 twips: centred at 4042.5 and 2842.5, which round down to even.
    QTest::newRow("half twips round down to even") << QStringList{"file=" + picture(101, 101)} << 20 << 4.0f << false
                                                   << QSize(101, 101) << Home{4042, 2842, 1515, 1515};
    // 103 pixels are 1545 twips: centred at 4027.5 and 2827.5, which round up to even.
    QTest::newRow("half twips round up to even") << QStringList{"file=" + picture(103, 103)} << 20 << 4.0f << false
                                                 << QSize(103, 103) << Home{4028, 2828, 1545, 1545};
    // 36000 by 27000 twips: more than 16 bits would hold.
    QTest::newRow("picture larger than the screen") << QStringList{"file=" + picture(2400, 1800, "PNG")} << 20 << 4.0f
                                                    << false << QSize(2400, 1800) << Home{-13200, -9900, 36000, 27000};
}

void LoadingTest::load()
{
    QFETCH(QStringList, settings);
    QFETCH(int, speed);
    QFETCH(float, extent);
    QFETCH(bool, stretch);
    QFETCH(QSize, pictureSize);
    QFETCH(Home, home);

    ConfigHome config;
    writeSettings(config, settings);
    SaverRun run;
    // Values other than 0, so that the zeros checked below can only come from loading.
    run.globals.ZoomPhase = 1;
    run.globals.DriftStep = 3;
    run.form1.Show();
    vortisk::Form1& form = run.form1;
    const vortisk::Globals& g = run.globals;

    QCOMPARE(int(g.ZoomPhase), 0);
    QCOMPARE(int(g.DriftStep), 0);
    QCOMPARE(int(g.Speed), speed);
    QCOMPARE(g.Extent, extent);
    QCOMPARE(form.Timer1.interval(), speed);
    QVERIFY(run.clock.isRunning(form.Timer1));
    QCOMPARE(form.Image1.stretch(), stretch);
    QCOMPARE(QSize(form.Image1.picture().width(), form.Image1.picture().height()), pictureSize);
    // The picture keeps its natural size, centred in the window.
    const float width = float(pictureSize.width() * 15);
    const float height = float(pictureSize.height() * 15);
    // QCOMPARE accepts floats that are merely close; size and position have to match to the last
    // bit.
    COMPARE_EXACT(form.Image1.width(), width);
    COMPARE_EXACT(form.Image1.height(), height);
    // Negative for a picture wider than the screen: 2400 pixels are 36000 twips, and (9600 -
    // 36000) / 2 is -13200.
    COMPARE_EXACT(form.Image1.left(), (9600 - width) / 2);
    COMPARE_EXACT(form.Image1.top(), (7200 - height) / 2);
    // The home is rounded while the control is not: the built-in picture stands at 2362.5 with a
    // home of 2362.
    QCOMPARE(g.HomeLeft, home.left);
    QCOMPARE(g.HomeTop, home.top);
    QCOMPARE(g.HomeWidth, home.width);
    QCOMPARE(g.HomeHeight, home.height);
    QCOMPARE(form.backColor(), 0u);
    QVERIFY(form.isVisible());
    QCOMPARE(widgetOf(form)->geometry(), QRect(0, 0, 640, 480));
}

void LoadingTest::stillWithoutTimer_data()
{
    QTest::addColumn<QString>("speed");
    QTest::addColumn<int>("expected");
    QTest::newRow("0") << "0" << 0;
    // A negative speed is kept as read, not replaced by 0 or the default; it merely leaves the
    // timer off.
    QTest::newRow("negative") << "-5" << -5;
    QTest::newRow("not a number") << "fast" << 0;
}

void LoadingTest::stillWithoutTimer()
{
    QFETCH(QString, speed);
    QFETCH(int, expected);

    ConfigHome config;
    writeSettings(config, {"speed=" + speed});
    SaverRun run;
    run.form1.Show();
    QCOMPARE(int(run.globals.Speed), expected);
    QVERIFY(!run.clock.isRunning(run.form1.Timer1));
    // Long enough for 3000 intervals at the default speed of 20. Position, height and colour step
    // must all be as loading left them.
    run.clock.advance(60'000);
    COMPARE_EXACT(run.form1.Image1.left(), 2362.5f);
    COMPARE_EXACT(run.form1.Image1.height(), 4665.0f);
    QCOMPARE(int(run.globals.ColorStep), 0);
    QVERIFY(!run.program.ended());
}

void LoadingTest::badPictureKeepsTheBuiltIn_data()
{
    QTest::addColumn<QString>("file");

    QTest::newRow("missing file") << dir_.filePath("missing.bmp");
    QTest::newRow("folder") << dir_.path();
    // The name says bitmap but the content is text, so loading has to fail on the content.
    const QString text = dir_.filePath("notes.bmp");
    QFile notes(text);
    notes.open(QIODevice::WriteOnly);
    notes.write("not a picture\n");
    notes.close();
    QTest::newRow("not a picture") << text;
    const QString cut = dir_.filePath("cut.bmp");
    // Cut from a copy, so that the shared 64 by 64 picture stays whole.
    QFile::copy(picture(64, 64), cut);
    // The header at the start is kept and the last 100 bytes of pixel data go: the file opens as a
    // bitmap but ends too early.
    QFile(cut).resize(QFileInfo(cut).size() - 100);
    QTest::newRow("truncated bitmap") << cut;
}

void LoadingTest::badPictureKeepsTheBuiltIn()
{
    QFETCH(QString, file);

    ConfigHome config;
    // The type is set along with the bad file to show that a failed picture does not stop the
    // other settings from taking effect.
    writeSettings(config, {"file=" + file, "type=Expand&ing"});
    SaverRun run;
    // Taken before Show, when the built-in picture is already in place. Comparing pointers proves
    // that the same data is kept, not an equal copy.
    const platform::PictureData* builtIn = platform::testing::Access::data(run.form1.Image1.picture());
    run.form1.Show();
    QCOMPARE(platform::testing::Access::data(run.form1.Image1.picture()), builtIn);
    QCOMPARE(run.globals.HomeWidth, 4875);
    QCOMPARE(run.globals.HomeHeight, 4665);
    QVERIFY(run.form1.Image1.stretch());
    // The run must also go on animating with the kept picture instead of ending on the failed
    // load.
    run.ticks(100);
    QVERIFY(!run.program.ended());
}

QTEST_MAIN(LoadingTest)
#include "tst_loading.moc"
