/*
 * Runs the saver on a desktop of two screens and checks that the second one is covered and that
 * input on its cover counts as input to the saver window. Each test builds its own SaverRun, shows
 * form1, finds the cover through covers() and sends it events directly, then reads the outcome
 * from the run's globals and program. Settings are written before the run is built.
 */
#include "SaverRun.h"

#include "support/ToolkitAccess.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QWheelEvent>

namespace {

void moveOn(QWidget* widget, QPoint at)
{
    // The global position is worked out from the local one, so both name the same point whichever
    // widget receives the move.
    QMouseEvent event(QEvent::MouseMove, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

} // namespace

class ScreensTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void everyScreenIsCovered();
    void coverMovesCountInTheSaverWindow();
    void endingInputOnTheCover_data();
    void endingInputOnTheCover();

private:
    ConfigHome settings_;
};

void ScreensTest::init()
{
    writeSettings(settings_, {});
    // The pixel and twip figures in the tests hold for this desktop alone; a mismatch here fails
    // the test before its body runs.
    QCOMPARE(QGuiApplication::screens().size(), 2);
    QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 640, 480));
}

void ScreensTest::everyScreenIsCovered()
{
    SaverRun run;
    run.form1.Show();
    QCOMPARE(widgetOf(run.form1)->geometry(), QRect(0, 0, 640, 480));
    const QList<QWidget*> shown = covers(run.form1);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0]->geometry(), QRect(640, 0, 320, 240));
    QVERIFY(shown[0]->windowFlags() & Qt::FramelessWindowHint);
    const QImage face = shown[0]->grab().toImage();
    QCOMPARE(face.pixelColor(0, 0), QColor(Qt::black));
    QCOMPARE(face.pixelColor(319, 239), QColor(Qt::black));
    // The saver window keeps the keyboard.
    QVERIFY(widgetOf(run.form1)->isActiveWindow() || QApplication::activeWindow() == nullptr);

    QTest::keyClick(widgetOf(run.form1), Qt::Key_A);
    QVERIFY(run.program.ended());
    QVERIFY(covers(run.form1).isEmpty());
}

void ScreensTest::coverMovesCountInTheSaverWindow()
{
    SaverRun run;
    run.form1.Show();
    // value(0) gives null for an empty list, so a missing cover fails the next check instead of
    // crashing.
    QWidget* cover = covers(run.form1).value(0);
    QVERIFY(cover);
    // 2 pixels into the cover is 9630 twips from the saver window's corner.
    moveOn(cover, QPoint(2, 20));
    QCOMPARE(run.globals.LastMouseX, 9630);
    QCOMPARE(run.globals.LastMouseY, 300);
    // Across the edge by one pixel at a time: 15 twips each, no ending.
    moveOn(cover, QPoint(1, 20));
    moveOn(cover, QPoint(0, 20));
    moveOn(widgetOf(run.form1), QPoint(639, 20));
    // This covers all four moves, so the first one, far from the corner, must not end the run
    // either.
    QVERIFY(!run.program.ended());
    QCOMPARE(run.globals.LastMouseX, 9585);
    // Three pixels back at once: 45 twips.
    moveOn(cover, QPoint(2, 20));
    QVERIFY(run.program.ended());
}

void ScreensTest::endingInputOnTheCover_data()
{
    QTest::addColumn<QString>("input");
    QTest::newRow("key") << "key";
    QTest::newRow("click") << "click";
    QTest::newRow("wheel") << "wheel";
}

void ScreensTest::endingInputOnTheCover()
{
    QFETCH(QString, input);

    SaverRun run;
    platform::ShowCursor(false);
    run.form1.Show();
    QWidget* cover = covers(run.form1).value(0);
    QVERIFY(cover);
    if (input == "wheel") {
        QWheelEvent wheel(QPointF(4, 4), cover->mapToGlobal(QPointF(4, 4)), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(cover, &wheel);
    } else {
        // A press alone must not end the run. In the key row the button is still held when the key
        // arrives; in the click row the release ends it.
        QTest::mousePress(cover, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
        QVERIFY(!run.program.ended());
        if (input == "key")
            QTest::keyClick(cover, Qt::Key_Q);
        else
            QTest::mouseRelease(cover, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    }
    QVERIFY(run.program.ended());
    QCOMPARE(int(run.program.cursorCounter()), 0);
}

QTEST_MAIN(ScreensTest)
#include "tst_screens.moc"
