/*
 * Checks how a scene the size of the screen is fitted into a window: one scale for both directions
 * and a margin on each axis. The rows give window and screen sizes with the expected result, and
 * the test adds a general check that the scaled scene stays inside the window.
 */
#include "hack/SceneFit.h"

#include <QTest>

class SceneFitTest : public QObject {
    Q_OBJECT

private slots:
    void fit_data();
    void fit();
};

void SceneFitTest::fit_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("offsetX");
    QTest::addColumn<int>("offsetY");

    QTest::newRow("the host's full screen") << QSize(1920, 1080) << QSize(1920, 1080) << 1.0 << 0 << 0;
    QTest::newRow("half the screen") << QSize(512, 384) << QSize(1024, 768) << 0.5 << 0 << 0;
    // The smaller ratio wins: 320 / 1920 = 1/6 against 200 / 1080. The scene is 180 high, which
    // leaves 20 / 2 = 10.
    QTest::newRow("a preview, wider than the screen's shape")
        << QSize(320, 200) << QSize(1920, 1080) << 1.0 / 6 << 0 << 10;
    // 768 * 300 / 1024 = 225, so the margin is 175 / 2 = 87.5, rounded to 88.
    QTest::newRow("a preview, taller than the screen's shape")
        << QSize(300, 400) << QSize(1024, 768) << 300.0 / 1024 << 0 << 88;
    QTest::newRow("a preview, wide") << QSize(400, 120) << QSize(1024, 768) << 120.0 / 768 << 120 << 0;
    QTest::newRow("an odd margin rounds half up") << QSize(101, 50) << QSize(200, 100) << 0.5 << 1 << 0;
    QTest::newRow("a root over two screens side by side") << QSize(3840, 1080) << QSize(1920, 1080) << 1.0 << 960 << 0;
    QTest::newRow("larger in both grows the scene") << QSize(2048, 1536) << QSize(1024, 768) << 2.0 << 0 << 0;
    // Without a usable size there is no ratio to form, so the scale stays 1 with no margins.
    QTest::newRow("no screen known") << QSize(320, 200) << QSize(0, 0) << 1.0 << 0 << 0;
    QTest::newRow("a window of no size") << QSize(0, 0) << QSize(1024, 768) << 1.0 << 0 << 0;
}

void SceneFitTest::fit()
{
    QFETCH(QSize, window);
    QFETCH(QSize, screen);
    QFETCH(double, scale);
    QFETCH(int, offsetX);
    QFETCH(int, offsetY);

    const platform::Window::View fit =
        vortisk::FitScene(window.width(), window.height(), screen.width(), screen.height());
    // QCOMPARE allows doubles a tiny relative difference, so 1/6 need not match to the last bit.
    QCOMPARE(fit.scale, scale);
    QCOMPARE(fit.offsetX, offsetX);
    QCOMPARE(fit.offsetY, offsetY);
    // The scaled scene never spills out of a window that it fits.
    if (scale <= 1.0 && !window.isEmpty() && !screen.isEmpty()) {
        QVERIFY(fit.offsetX >= 0 && fit.offsetY >= 0);
        // Rounding can add up to half a pixel to the margin, hence the 0.5.
        QVERIFY(fit.offsetX + screen.width() * fit.scale <= window.width() + 0.5);
        QVERIFY(fit.offsetY + screen.height() * fit.scale <= window.height() + 0.5);
    }
}

QTEST_APPLESS_MAIN(SceneFitTest)
#include "tst_scene_fit.moc"
