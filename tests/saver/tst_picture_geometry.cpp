/*
 * Checks the arithmetic that moves and resizes the picture, by calling StepPicture and
 * CenterPicture directly instead of waiting for timer ticks. StepPicture takes its directions from
 * four sign texts in the globals and its amounts from the picture's present size, so each step
 * depends on the one before. CenterPicture depends on the window's size, which is why the form is
 * shown first in that test. Positions and sizes are in twips and are compared exactly, fractions
 * included.
 */
#include "SaverRun.h"

#include <QTest>

class PictureGeometryTest : public QObject {
    Q_OBJECT

private slots:
    void stepPicture_data();
    void stepPicture();
    void growThenShrinkDoesNotRestore();
    void centerPicture_data();
    void centerPicture();

private:
    // Loading reads the settings: never the user's own.
    ConfigHome settings_;
};

void PictureGeometryTest::stepPicture_data()
{
    // Kept as text and converted with toFloat, so that a value such as 3449.55 becomes the nearest
    // float before the exact comparison.
    QTest::addColumn<QStringList>("from"); // left, top, width, height
    QTest::addColumn<QStringList>("signs"); // LeftSign, TopSign, WidthSign, HeightSign
    QTest::addColumn<QStringList>("to");

    const QStringList start{"5000", "3000", "2000", "1500"};
    // Width and height change by a tenth, left and top by a twentieth of the matching size: 2000
    // gives 200 and 100, 1500 gives 150 and 75. The centre stays at 6000, 3750.
    QTest::newRow("grow about the centre")
        << start << QStringList{"-", "-", "+", "+"} << QStringList{"4900", "2925", "2200", "1650"};
    // The amounts come from the size before the step: 2200 gives 220 and 110, so the width falls
    // to 1980 and the left edge moves to 5010.
    QTest::newRow("shrink about the centre")
        << QStringList{"4900", "2925", "2200", "1650"} << QStringList{"+", "+", "-", "-"}
        << QStringList{"5010", "3007.5", "1980", "1485"};
    // With left and width both growing, the centre drifts: from 6000 to 5100 + 1100 = 6200.
    QTest::newRow("grow towards the lower right")
        << start << QStringList{"+", "+", "+", "+"} << QStringList{"5100", "3075", "2200", "1650"};
    QTest::newRow("grow towards the right")
        << start << QStringList{"+", "-", "+", "+"} << QStringList{"5100", "2925", "2200", "1650"};
    QTest::newRow("grow downwards") << start << QStringList{"-", "+", "+", "+"}
                                    << QStringList{"4900", "3075", "2200", "1650"};
    QTest::newRow("shrink towards the upper left")
        << start << QStringList{"-", "-", "-", "-"} << QStringList{"4900", "2925", "1800", "1350"};
    // Anything but the exact text "+" subtracts. The next row shows that blanks are not trimmed
    // and a doubled sign does not count.
    QTest::newRow("empty flags subtract")
        << start << QStringList{"", "", "", ""} << QStringList{"4900", "2925", "1800", "1350"};
    QTest::newRow("other texts subtract")
        << start << QStringList{"plus", "+ ", "++", " +"} << QStringList{"4900", "2925", "1800", "1350"};
    QTest::newRow("negative position") << QStringList{"-1200", "-900", "12000", "9000"}
                                       << QStringList{"-", "-", "+", "+"}
                                       << QStringList{"-1800", "-1350", "13200", "9900"};
    QTest::newRow("half twips") << QStringList{"3299.5", "2599.5", "3001", "2001"} << QStringList{"+", "+", "+", "+"}
                                << QStringList{"3449.55", "2699.55", "3301.1", "2201.1"};
}

void PictureGeometryTest::stepPicture()
{
    QFETCH(QStringList, from);
    QFETCH(QStringList, signs);
    QFETCH(QStringList, to);

    SaverRun run;
    vortisk::Form1& form = run.form1;
    form.Image1.move(from[0].toFloat(), from[1].toFloat(), from[2].toFloat(), from[3].toFloat());
    // The signs are independent of each other; their combination alone decides between growing,
    // shrinking and drifting.
    run.globals.LeftSign = signs[0].toStdString();
    run.globals.TopSign = signs[1].toStdString();
    run.globals.WidthSign = signs[2].toStdString();
    run.globals.HeightSign = signs[3].toStdString();

    form.StepPicture();

    COMPARE_EXACT(form.Image1.left(), to[0].toFloat());
    COMPARE_EXACT(form.Image1.top(), to[1].toFloat());
    COMPARE_EXACT(form.Image1.width(), to[2].toFloat());
    COMPARE_EXACT(form.Image1.height(), to[3].toFloat());
    // The flags are only read.
    QCOMPARE(QString::fromStdString(run.globals.LeftSign), signs[0]);
    QCOMPARE(QString::fromStdString(run.globals.HeightSign), signs[3]);
}

// A tenth up and a tenth down leave 1.1 * 0.9 = 0.99 of the size, as the second step takes its
// tenth of the larger picture. Code that needs the original size back has to set it again.
void PictureGeometryTest::growThenShrinkDoesNotRestore()
{
    SaverRun run;
    vortisk::Form1& form = run.form1;
    form.Image1.move(5000, 3000, 2000, 1500);
    run.globals.LeftSign = run.globals.TopSign = "-";
    run.globals.WidthSign = run.globals.HeightSign = "+";
    form.StepPicture();
    run.globals.LeftSign = run.globals.TopSign = "+";
    run.globals.WidthSign = run.globals.HeightSign = "-";
    form.StepPicture();

    COMPARE_EXACT(form.Image1.width(), 1980.0f);
    COMPARE_EXACT(form.Image1.height(), 1485.0f);
    // 5000 - 100 + 110. The centre is still 5010 + 990 = 6000, although the edges have not
    // returned.
    COMPARE_EXACT(form.Image1.left(), 5010.0f);
    COMPARE_EXACT(form.Image1.top(), 3007.5f);
}

void PictureGeometryTest::centerPicture_data()
{
    QTest::addColumn<float>("width");
    QTest::addColumn<float>("height");
    QTest::addColumn<float>("left");
    QTest::addColumn<float>("top");

    // The window covers the 640 by 480 screen: 9600 by 7200 twips.
    QTest::newRow("smaller picture") << 3000.0f << 2000.0f << 3300.0f << 2600.0f;
    // (9600 - 3001) / 2 is 3299.5; the half is kept, not rounded as it is for the stored home.
    QTest::newRow("odd width gives a half twip") << 3001.0f << 2000.0f << 3299.5f << 2600.0f;
    QTest::newRow("odd height gives a half twip") << 3000.0f << 2001.0f << 3300.0f << 2599.5f;
    QTest::newRow("picture as large as the window") << 9600.0f << 7200.0f << 0.0f << 0.0f;
    // The position goes negative, (9600 - 12000) / 2 = -1200, and is not held at 0.
    QTest::newRow("larger picture overhangs every edge") << 12000.0f << 9000.0f << -1200.0f << -900.0f;
    QTest::newRow("built-in picture") << 4875.0f << 4665.0f << 2362.5f << 1267.5f;
    // With no size of its own, the picture's corner lands on the window's centre.
    QTest::newRow("empty picture") << 0.0f << 0.0f << 4800.0f << 3600.0f;
}

void PictureGeometryTest::centerPicture()
{
    QFETCH(float, width);
    QFETCH(float, height);
    QFETCH(float, left);
    QFETCH(float, top);

    SaverRun run;
    vortisk::Form1& form = run.form1;
    // Has to come before the move: showing gives the window its screen size, and loading sets the
    // picture's own size and position.
    form.Show();
    QCOMPARE(form.width(), 9600.0f);
    QCOMPARE(form.height(), 7200.0f);
    // An off-centre start, so that a CenterPicture that did nothing would fail every row.
    form.Image1.move(17, 23, width, height);

    form.CenterPicture();

    COMPARE_EXACT(form.Image1.left(), left);
    COMPARE_EXACT(form.Image1.top(), top);
    // Centring may change the position but must leave the size alone.
    COMPARE_EXACT(form.Image1.width(), width);
    COMPARE_EXACT(form.Image1.height(), height);
}

QTEST_MAIN(PictureGeometryTest)
#include "tst_picture_geometry.moc"
