/*
 * Feeds mouse, wheel and key input to a shown saver window and checks which input ends the run and
 * which only updates the recorded pointer position. Tests either call the form's and picture's
 * move handlers directly, in twips, or send Qt events to the widgets, in pixels, with 15 twips to
 * a pixel. The outcome is read from the program's ended state, its cursor counter and the last
 * mouse position in the globals. Each test builds its own run, so no position or counter carries
 * over from one to the next.
 */
#include "SaverRun.h"

#include "startup/MousePointer.h"
#include "support/ToolkitAccess.h"

#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

namespace {

// A saver run as the start-up path leaves it: pointer hidden, window shown.
struct ShownSaver : SaverRun {
    // The SaverRun base is complete before this body runs, so the program and its cursor counter
    // exist when the pointer is hidden. The counter is then below -1, which endingInput checks
    // before it sends anything.
    ShownSaver()
    {
        vortisk::HideMousePointer();
        platform::ShowCursor(false);
        form1.Show();
    }
    QWidget* window() const { return widgetOf(form1); }
    QWidget* picture() const { return widgetOf(form1.Image1); }
    // The frame grown past the picture, which keeps its natural size in its
    // corner, as the zoom leaves it in Mov&ing: a point of the frame beyond it.
    QPoint frameBeyondThePicture()
    {
        // This changes the run: each call grows the frame by another fifth, so call it once and
        // keep the point. The built-in picture, 4875 by 4665 twips, is 325 by 311 pixels and its
        // frame becomes 390 by 373.
        platform::PictureControl& image = form1.Image1;
        image.move(image.left(), image.top(), image.width() * 1.2f, image.height() * 1.2f);
        const QRect frame(qRound(image.left() / 15), qRound(image.top() / 15), qRound(image.width() / 15),
                          qRound(image.height() / 15));
        // bottomRight() is the last pixel inside the frame. Five pixels back from it is 384 by 367
        // from the frame's corner, clear of rounding at the edge yet still past the picture's 325
        // by 311.
        return frame.bottomRight() - QPoint(5, 5);
    }
};

// The position is in the widget's own pixels. sendEvent delivers before it returns, so callers can
// check the result on the next line.
void sendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::NoButton)
{
    // Qt reports the buttons held after the event: a release leaves none, a press includes its own
    // button.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// One notch of a wheel, as the toolkit reports X's buttons 4 and 5.
void sendWheel(QWidget* widget, QPoint at, int notches)
{
    // Qt counts wheel angles in eighths of a degree, 120 to a usual notch. Positive notches turn
    // the wheel up, negative ones down.
    QWheelEvent event(QPointF(at), widget->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, notches * 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(widget, &event);
}

} // namespace

class InputTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void movementTest_data();
    void movementTest();
    void firstMoveOnlyRecords();
    void windowAndPictureShareThePosition_data();
    void windowAndPictureShareThePosition();
    void endingInput_data();
    void endingInput();
    void pressOnTheWindowWaitsForTheClick();
    void realMovesOnTheWidgets();
    void movesOverTheFrameAreThePictures();
    void nothingRunsAfterTheEnd();

private:
    ConfigHome settings_;
};

// Qt Test calls this before every test function and every data row. An empty list removes the
// settings file, and it must be gone before a test builds its run.
void InputTest::init()
{
    writeSettings(settings_, {});
}

// A move of more than 30 on either axis ends the run and leaves the recorded position as it was; a
// smaller one replaces it.
void InputTest::movementTest_data()
{
    QTest::addColumn<int>("lastX");
    QTest::addColumn<int>("lastY");
    QTest::addColumn<float>("x");
    QTest::addColumn<float>("y");
    QTest::addColumn<bool>("ends");
    QTest::addColumn<int>("recordedX");
    QTest::addColumn<int>("recordedY");

    QTest::newRow("30 to the right stays") << 100 << 100 << 130.0f << 100.0f << false << 130 << 100;
    QTest::newRow("31 to the right ends") << 100 << 100 << 131.0f << 100.0f << true << 100 << 100;
    QTest::newRow("31 up ends") << 100 << 100 << 100.0f << 69.0f << true << 100 << 100;
    QTest::newRow("31 down ends") << 100 << 100 << 100.0f << 131.0f << true << 100 << 100;
    QTest::newRow("31 to the left ends") << 100 << 100 << 69.0f << 100.0f << true << 100 << 100;
    // The axes are judged separately: the straight distance here is about 42, yet neither axis
    // exceeds 30.
    QTest::newRow("30 on both axes stays") << 100 << 100 << 70.0f << 130.0f << false << 70 << 130;
    // The comparison uses the unrounded position; rounded to 130 first, this move would stay.
    QTest::newRow("30.25 is beyond") << 100 << 100 << 130.25f << 100.0f << true << 100 << 100;
    QTest::newRow("no move stays") << 100 << 100 << 100.0f << 100.0f << false << 100 << 100;
    // Rounding halves up would give 121 and 122 here.
    QTest::newRow("recorded halves go to even") << 100 << 100 << 120.5f << 121.5f << false << 120 << 122;
    // A recorded 0 on either axis counts as no position yet, so even a huge move cannot end the
    // run.
    QTest::newRow("recorded 0 on X only records") << 0 << 100 << 5000.0f << 6000.0f << false << 5000 << 6000;
    QTest::newRow("recorded 0 on Y only records") << 100 << 0 << 5000.0f << 6000.0f << false << 5000 << 6000;
    // Both X values exceed 32767, the largest signed 16-bit number, and must be kept whole.
    QTest::newRow("beyond 16 bits") << 40000 << 30000 << 40020.0f << 30020.0f << false << 40020 << 30020;
    QTest::newRow("negative coordinates") << -100 << -100 << -131.0f << -100.0f << true << -100 << -100;
}

void InputTest::movementTest()
{
    QFETCH(int, lastX);
    QFETCH(int, lastY);
    QFETCH(float, x);
    QFETCH(float, y);
    QFETCH(bool, ends);
    QFETCH(int, recordedX);
    QFETCH(int, recordedY);

    ShownSaver run;
    run.globals.LastMouseX = lastX;
    run.globals.LastMouseY = lastY;
    run.form1.onMouseMove(0, 0, x, y);

    QCOMPARE(run.program.ended(), ends);
    QCOMPARE(run.globals.LastMouseX, recordedX);
    QCOMPARE(run.globals.LastMouseY, recordedY);
    // The pointer is shown again exactly when the run ends.
    QCOMPARE(run.program.cursorCounter() >= 0, ends);
}

void InputTest::firstMoveOnlyRecords()
{
    ShownSaver run;
    QCOMPARE(run.globals.LastMouseX, 0);
    run.form1.onMouseMove(0, 0, 20, 3000);
    QVERIFY(!run.program.ended());
    QCOMPARE(run.globals.LastMouseX, 20);
    QCOMPARE(run.globals.LastMouseY, 3000);
    // On the edge the position records as 0: the next move, however far, records again.
    run.form1.onMouseMove(0, 0, 0.4f, 3000);
    QVERIFY(!run.program.ended());
    QCOMPARE(run.globals.LastMouseX, 0);
    run.form1.onMouseMove(0, 0, 8000, 500);
    QVERIFY(!run.program.ended());
    QCOMPARE(run.globals.LastMouseX, 8000);
    // Neither recorded value is 0 now, so the 45 on X counts and ends the run.
    run.form1.onMouseMove(0, 0, 8045, 500);
    QVERIFY(run.program.ended());
}

// The two reports differ by the picture's offset. Centred, X goes from 3000 to 637.5, a jump of
// 2362.5; an offset of 30 is just within the limit, 45 on one axis is past it.
void InputTest::windowAndPictureShareThePosition_data()
{
    QTest::addColumn<float>("pictureLeft");
    QTest::addColumn<float>("pictureTop");
    QTest::addColumn<bool>("ends");

    // The move from the window onto the picture compares window and picture coordinates.
    QTest::newRow("centred picture") << 2362.5f << 1267.5f << true;
    QTest::newRow("picture at the window's corner") << 0.0f << 0.0f << false;
    QTest::newRow("picture 30 twips off the corner") << 30.0f << 30.0f << false;
    QTest::newRow("picture 45 twips off the corner") << 45.0f << 0.0f << true;
}

void InputTest::windowAndPictureShareThePosition()
{
    QFETCH(float, pictureLeft);
    QFETCH(float, pictureTop);
    QFETCH(bool, ends);

    ShownSaver run;
    run.form1.Image1.move(pictureLeft, pictureTop);
    // The pointer stands still at 3000, 3000 on the window; over the picture
    // it is reported from the picture's corner.
    run.form1.onMouseMove(0, 0, 3000, 3000);
    run.form1.Image1.onMouseMove(0, 0, 3000 - pictureLeft, 3000 - pictureTop);
    QCOMPARE(run.program.ended(), ends);
}

// Each string must match a branch in endingInput; one without a branch sends nothing, and the row
// fails because the run never ends.
void InputTest::endingInput_data()
{
    QTest::addColumn<QString>("input");

    QTest::newRow("letter key") << "key a";
    QTest::newRow("shift alone") << "key shift";
    QTest::newRow("escape") << "key escape";
    QTest::newRow("click on the window") << "click window";
    QTest::newRow("right click on the window") << "right click window";
    QTest::newRow("press on the picture") << "press picture";
    QTest::newRow("click on the picture") << "click picture";
    QTest::newRow("press on the frame beyond the picture") << "press frame";
    QTest::newRow("wheel up on the window") << "wheel up window";
    QTest::newRow("wheel down on the window") << "wheel down window";
    QTest::newRow("wheel on the picture") << "wheel picture";
    QTest::newRow("wheel on the frame beyond the picture") << "wheel frame";
}

void InputTest::endingInput()
{
    QFETCH(QString, input);

    ShownSaver run;
    // Starting below -1 means that a final 0 takes more than a single raise of the counter.
    QVERIFY(run.program.cursorCounter() < -1);
    // This point is in window pixels, up and left of the centred picture; the next one is measured
    // from the picture's own corner.
    const QPoint outside(5, 5);
    const QPoint inside(20, 20);
    if (input == "key a")
        QTest::keyClick(run.window(), Qt::Key_A);
    else if (input == "key shift")
        QTest::keyPress(run.window(), Qt::Key_Shift);
    else if (input == "key escape")
        QTest::keyClick(run.window(), Qt::Key_Escape);
    else if (input == "click window")
        QTest::mouseClick(run.window(), Qt::LeftButton, Qt::NoModifier, outside);
    else if (input == "right click window")
        QTest::mouseClick(run.window(), Qt::RightButton, Qt::NoModifier, outside);
    else if (input == "press picture")
        QTest::mousePress(run.picture(), Qt::LeftButton, Qt::NoModifier, inside);
    else if (input == "click picture")
        QTest::mouseClick(run.picture(), Qt::LeftButton, Qt::NoModifier, inside);
    else if (input == "press frame")
        sendMouse(run.window(), QEvent::MouseButtonPress, run.frameBeyondThePicture(), Qt::LeftButton);
    else if (input == "wheel up window")
        sendWheel(run.window(), outside, 1);
    else if (input == "wheel down window")
        sendWheel(run.window(), outside, -1);
    else if (input == "wheel picture")
        sendWheel(run.picture(), inside, -1);
    else if (input == "wheel frame")
        sendWheel(run.window(), run.frameBeyondThePicture(), 1);

    QVERIFY(run.program.ended());
    // Shown once: a key's KeyPress after its KeyDown, or a click after the
    // press on the picture, would have raised the counter past 0.
    QCOMPARE(int(run.program.cursorCounter()), 0);
    QVERIFY(!run.program.pointerHidden());
    QVERIFY(!run.form1.isVisible());
}

// Unlike the picture, where a press alone ends the run, the window reacts only once the button is
// released.
void InputTest::pressOnTheWindowWaitsForTheClick()
{
    ShownSaver run;
    sendMouse(run.window(), QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton);
    QVERIFY(!run.program.ended());
    sendMouse(run.window(), QEvent::MouseButtonRelease, QPoint(5, 5), Qt::LeftButton);
    QVERIFY(run.program.ended());
}

void InputTest::realMovesOnTheWidgets()
{
    ShownSaver run;
    // 1 pixel is 15 twips: one pixel on each axis stays, three end.
    sendMouse(run.window(), QEvent::MouseMove, QPoint(10, 10));
    QCOMPARE(run.globals.LastMouseX, 150);
    sendMouse(run.window(), QEvent::MouseMove, QPoint(11, 11));
    // Each move is measured from the one before, not from the start: 165 to 195 twips is exactly
    // 30 and stays, though the pointer is now 45 from its first position. The last move, 195 to
    // 240, ends the run.
    sendMouse(run.window(), QEvent::MouseMove, QPoint(13, 13));
    QVERIFY(!run.program.ended());
    QCOMPARE(run.globals.LastMouseX, 195);
    sendMouse(run.window(), QEvent::MouseMove, QPoint(16, 13));
    QVERIFY(run.program.ended());
}

void InputTest::movesOverTheFrameAreThePictures()
{
    ShownSaver run;
    const QPoint beyond = run.frameBeyondThePicture();
    // The point must miss the picture's widget, otherwise the window would not be the one to
    // receive the move.
    QVERIFY(!run.picture()->geometry().contains(beyond));
    sendMouse(run.window(), QEvent::MouseMove, beyond);
    // The window gets the event, but the position is recorded from the picture's corner, as for a
    // move on the picture itself.
    const QPoint inFrame = beyond - run.picture()->pos();
    QCOMPARE(run.globals.LastMouseX, inFrame.x() * 15);
    QCOMPARE(run.globals.LastMouseY, inFrame.y() * 15);
    QVERIFY(!run.program.ended());
}

void InputTest::nothingRunsAfterTheEnd()
{
    ShownSaver run;
    QTest::keyClick(run.window(), Qt::Key_Space);
    QVERIFY(run.program.ended());
    // Taken after the end, so any zoom step during the clock's advance would show as a changed
    // height.
    const float height = run.form1.Image1.height();
    run.clock.advance(10'000);
    sendMouse(run.window(), QEvent::MouseMove, QPoint(300, 300));
    sendMouse(run.picture(), QEvent::MouseButtonPress, QPoint(3, 3), Qt::LeftButton);
    QTest::keyClick(run.window(), Qt::Key_B);
    // Still 0, so the late move was not even recorded. The counter below stays at 0 because the
    // late press and key, each enough to end a run, do not end it twice.
    QCOMPARE(run.globals.LastMouseX, 0);
    QCOMPARE(run.form1.Image1.height(), height);
    QCOMPARE(int(run.globals.ColorStep), 0);
    QCOMPARE(int(run.program.cursorCounter()), 0);
}

// The moc output is included after this because the Q_OBJECT class is defined in this source file,
// not in a header.
QTEST_MAIN(InputTest)
#include "tst_input.moc"
