// The settings dialog as a user meets it: the window as designed, loading from
// the settings file, the views, the picture choice, mode, speed, extent, saving.

#include "DialogRun.h"
#include "support/ConfigHome.h"
#include "support/ToolkitAccess.h"
#include "support/Workspace.h"

#include "platform/CurrentDrive.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/Volume.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every control of the dialog by its design name; containers before what they hold.
std::vector<std::pair<QString, platform::Control*>> namedControls(vortisk::Form5& f)
{
    return {{"Command4", &f.Command4}, {"Command3", &f.Command3}, {"Command5", &f.Command5}, {"Command6", &f.Command6},
            {"Command1", &f.Command1}, {"Command2", &f.Command2}, {"Label1", &f.Label1},     {"Text1", &f.Text1},
            {"File1", &f.File1},       {"Dir1", &f.Dir1},         {"Combo1", &f.Combo1},     {"Drive1", &f.Drive1},
            {"Frame3", &f.Frame3},     {"Label10", &f.Label10},   {"Label11", &f.Label11},   {"Text3", &f.Text3},
            {"Frame4", &f.Frame4},     {"Label12", &f.Label12},   {"Label14", &f.Label14},   {"Label13", &f.Label13},
            {"Combo2", &f.Combo2}};
}

// Returns null for a name that is not in the table. The control belongs to the form, so the
// pointer is good only as long as the form lives.
platform::Control* controlNamed(vortisk::Form5& f, const QString& name)
{
    for (const auto& [controlName, control] : namedControls(f)) {
        if (controlName == name)
            return control;
    }
    return nullptr;
}

} // namespace

// Drives the real form against folders, drives and a settings file made for the test. QTest calls
// init() before and cleanup() after each data row, so no row sees what another one wrote. The
// tests build their DialogRun themselves, because stored settings must be in place before the form
// loads.
class TestForm5 : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windowAsDesigned();
    void controlsAsDesigned_data();
    void controlsAsDesigned();
    void captionsFitTheirLabels();
    void focusStartsOnTheModeButton();
    void tabOrderSkipsHiddenControls_data();
    void tabOrderSkipsHiddenControls();
    void noDefaultOrCancelButton_data();
    void noDefaultOrCancelButton();
    void accessKeysPressTheirButtons_data();
    void accessKeysPressTheirButtons();

    void loadWithoutSettingsFile();
    void loadStoredValues_data();
    void loadStoredValues();
    void loadStoredPath_data();
    void loadStoredPath();

    void views_data();
    void views();
    void clickComposesThePath_data();
    void clickComposesThePath();
    void pathIsSavedAndReadBackWhole_data();
    void pathIsSavedAndReadBackWhole();
    void doubleClickKeepsTheChoiceInView();
    void typedPatternShowsAllFilesAndListRestoresTheFilter();
    void typingInThePathBoxChangesNothingSaved();
    void changingTheDriveShowsItsCurrentFolder();
    void unreadableDriveGoesBack();
    void unreadableFolderStays();

    void modeToggle_data();
    void modeToggle();
    void speedEntry_data();
    void speedEntry();
    void extentCheck_data();
    void extentCheck();
    void saveWritesTheKeysInOrder_data();
    void saveWritesTheKeysInOrder();
    void exitWritesNothing_data();
    void exitWritesNothing();
    void failedSaveKeepsTheDialogOpen();

private:
    QString work(const QString& relative = QString()) const;
    QString drive(const QString& relative = QString()) const;
    QString settingsPath() const { return config_->filePath(QStringLiteral("vortisk.ini")); }
    QByteArray settingsBytes() const;
    // Kept as std::string because a QString could not carry these bytes unchanged. The escapes end
    // where they should only because "t" and "l" are no hex digits; a letter from a to f after
    // them would be read as part of the number.
    std::string latin1Folder() const { return drive().toStdString() + "/\xc9t\xe9"; }
    std::string latin1Picture() const { return latin1Folder() + "/Cam\xe9lia.bmp"; }
    void writeSettings(const QByteArray& content) const;

    std::unique_ptr<support::Workspace> workspace_;
    std::unique_ptr<ConfigHome> config_;
};

// Without an argument the result has no separator at its end, which lets it be compared directly
// with the paths the controls report.
QString TestForm5::work(const QString& relative) const
{
    const QString base = workspace_->path(QStringLiteral("work"));
    return relative.isEmpty() ? base : base + QLatin1Char('/') + relative;
}

// The folder that init() registers as the second drive, so its root plays the part of a drive's
// root.
QString TestForm5::drive(const QString& relative) const
{
    const QString base = workspace_->path(QStringLiteral("stick"));
    return relative.isEmpty() ? base : base + QLatin1Char('/') + relative;
}

// The marker for a missing file keeps "never written" apart from "written but empty", and many
// tests rely on it to show that nothing was saved.
QByteArray TestForm5::settingsBytes() const
{
    QFile file(settingsPath());
    if (!file.open(QIODevice::ReadOnly))
        return "(no file)";
    return file.readAll();
}

// Call it before building a DialogRun, which loads the settings. QVERIFY returns only from this
// helper: on a failure the test is marked as failed but its remaining lines still run.
void TestForm5::writeSettings(const QByteArray& content) const
{
    QFile file(settingsPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

void TestForm5::init()
{
    workspace_ = std::make_unique<support::Workspace>();
    config_ = std::make_unique<ConfigHome>();
    // Three of these names match "*.Bmp" when case is ignored: a.bmp, B.BMP and Zeta.Bmp. The
    // others are there to be left out: a wrong extension, no extension, and a hidden file with the
    // right one.
    for (const char* name : {"a.bmp", "B.BMP", "c.txt", "notes", ".hidden.bmp", "Zeta.Bmp"})
        workspace_->makeFile(work(QString::fromLatin1(name)), "BM");
    workspace_->makeFolder(work(QStringLiteral("sub")));
    workspace_->makeFolder(work(QStringLiteral(".secret")));
    // These files also create the stick's root, which the mkdir below needs, since it makes one
    // level only. SUN.BMP lies in two folders, so a path composed with the wrong folder is
    // noticed.
    for (const char* name : {"SUN.BMP", "PICS/SUN.BMP", "PICS/MOON.BMP", "A/B/X.BMP", "My Pics ä;=/Sönne;=1.bmp"})
        workspace_->makeFile(drive(QString::fromUtf8(name)), "BM");

    // A folder and a file as a system that wrote Latin-1 named them: bytes that are not UTF-8.
    QCOMPARE(::mkdir(latin1Folder().c_str(), 0755), 0);
    // The plain system calls take the name as bytes, so nothing re-encodes it on the way.
    const int fd = ::open(latin1Picture().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    QVERIFY(fd >= 0 && ::write(fd, "BM", 2) == 2);
    ::close(fd);

    // The dialog starts on the program's working folder, so this decides what its lists show when
    // no picture is stored.
    workspace_->enter(work());
    // Two drives: the system's root, and a stick that the tests own.
    workspace_->setDrives({{"/", ""}, {drive().toStdString(), "STICK"}});
}

// The file goes before its folder, because rmdir takes only an empty one. Both go before the
// workspace is dropped, because their paths are made from it.
void TestForm5::cleanup()
{
    // The toolkit cannot remove what it cannot name.
    ::unlink(latin1Picture().c_str());
    ::rmdir(latin1Folder().c_str());
    config_.reset();
    workspace_.reset();
}

// Checks the window that Qt really made, not the values the form was given. Only the face colour
// is read from a rendered picture.
void TestForm5::windowAsDesigned()
{
    DialogRun run;
    QWidget* window = widgetOf(run.form);
    QCOMPARE(window->windowTitle(), QStringLiteral("Screen Saver Vortisk Ver 1.2"));
    // 1125, 1545 and 7365 by 4020 twips at 15 twips a pixel.
    QCOMPARE(window->geometry(), QRect(75, 103, 491, 268));
    // Equal smallest and largest sizes are what keeps the user from resizing the window.
    QCOMPARE(window->minimumSize(), window->maximumSize());
    QVERIFY(!(window->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(window->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(window->windowFlags() & Qt::WindowCloseButtonHint);
    QCOMPARE(window->windowType(), Qt::Dialog);
    QCOMPARE(window->font().bold(), true);
    QCOMPARE(window->font().pointSizeF(), 8.25);
    QCOMPARE(window->palette().color(QPalette::WindowText), QColor(255, 255, 255));
    const QImage face = window->grab().toImage();
    // This point lies inside the rectangle of Text1, which starts at (8, 16) and is 161 by 25
    // pixels. The box is hidden at the start, so the pixel shows the form's own background.
    QCOMPARE(face.pixelColor(20, 20), QColor(128, 128, 128));
    QVERIFY(!run.program.pointerHidden());
}

// Positions are in twips and count from the container, so the rows for Label10, Label11 and Text3
// are measured from Frame3 and those for Label12, Label13, Label14 and Combo2 from Frame4.
// "visible" is the control's own setting: controls inside the two frames are true although the
// frames are hidden.
void TestForm5::controlsAsDesigned_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("twips");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("visible");
    QTest::newRow("Command4") << "Command4" << QRect(5880, 240, 1335, 375) << "&Ok" << true;
    QTest::newRow("Command3") << "Command3" << QRect(5880, 840, 1335, 375) << "Select Pictu&re" << true;
    QTest::newRow("Command5") << "Command5" << QRect(5880, 1440, 1335, 375) << "Select S&peed" << true;
    QTest::newRow("Command6") << "Command6" << QRect(5880, 2040, 1335, 375) << "&Select Extent" << true;
    QTest::newRow("Command1") << "Command1" << QRect(5880, 2640, 1335, 375) << "Expand&ing" << true;
    QTest::newRow("Command2") << "Command2" << QRect(5880, 3240, 1335, 375) << "E&xit" << true;
    QTest::newRow("Label1") << "Label1" << QRect(120, 0, 2415, 255) << "BMP File" << false;
    QTest::newRow("Text1") << "Text1" << QRect(120, 240, 2415, 375) << "" << false;
    QTest::newRow("File1") << "File1" << QRect(120, 720, 2415, 2370) << "" << false;
    QTest::newRow("Dir1") << "Dir1" << QRect(2760, 720, 2655, 2280) << "" << false;
    QTest::newRow("Combo1") << "Combo1" << QRect(120, 3360, 2415, 300) << "*.Bmp" << false;
    QTest::newRow("Drive1") << "Drive1" << QRect(2760, 3360, 2655, 315) << "/" << false;
    QTest::newRow("Frame3") << "Frame3" << QRect(360, 1200, 4935, 1455) << "" << false;
    QTest::newRow("Label10") << "Label10" << QRect(120, 360, 4470, 195)
                             << "Enter Speed : Greater the Number Slower the Speed" << true;
    QTest::newRow("Label11") << "Label11" << QRect(1080, 960, 555, 195) << "Speed" << true;
    QTest::newRow("Text3") << "Text3" << QRect(1800, 960, 1575, 285) << "20" << true;
    QTest::newRow("Frame4") << "Frame4" << QRect(240, 1200, 5055, 1455) << "" << false;
    QTest::newRow("Label12") << "Label12" << QRect(240, 120, 4575, 495)
                             << "Enter extent of the Picture movement, greater the number more the extent. " << true;
    QTest::newRow("Label14") << "Label14" << QRect(360, 600, 4335, 255) << "Enter Number between 1.2 to 6" << true;
    QTest::newRow("Label13") << "Label13" << QRect(1440, 960, 555, 195) << "Extent" << true;
    QTest::newRow("Combo2") << "Combo2" << QRect(2160, 960, 495, 300) << "4" << true;
}

void TestForm5::controlsAsDesigned()
{
    QFETCH(QString, name);
    QFETCH(QRect, twips);
    QFETCH(QString, text);
    QFETCH(bool, visible);
    DialogRun run;
    vortisk::Form5& f = run.form;
    platform::Control* control = controlNamed(f, name);
    QVERIFY(control);
    QCOMPARE(QRectF(control->left(), control->top(), control->width(), control->height()), QRectF(twips));
    // At 15 twips a pixel, Command4 at (5880, 240) with 1335 by 375 becomes (392, 16) with 89 by
    // 25. The widget's geometry also counts from its parent, so the two can be compared as they
    // are.
    const QRect pixels(qRound(twips.x() / 15.0), qRound(twips.y() / 15.0), qRound(twips.width() / 15.0),
                       qRound(twips.height() / 15.0));
    QCOMPARE(widgetOf(*control)->geometry(), pixels);
    QCOMPARE(control->visible(), visible);
    QString shown;
    // The order of the casts matters: QLabel derives from QFrame, so labels must be caught before
    // the QFrame test at the end. Frames and list views are QFrames as well and keep an empty
    // text, as their rows expect. Whatever is left must contain a line edit.
    if (auto* button = qobject_cast<QPushButton*>(widgetOf(*control)))
        shown = button->text();
    else if (auto* label = qobject_cast<QLabel*>(widgetOf(*control)))
        shown = label->text();
    else if (auto* edit = qobject_cast<QLineEdit*>(widgetOf(*control)))
        shown = edit->text();
    else if (auto* combo = qobject_cast<QComboBox*>(widgetOf(*control)))
        shown = combo->currentText();
    else if (!qobject_cast<QFrame*>(widgetOf(*control)))
        shown = widgetOf(*control)->findChild<QLineEdit*>()->text();
    QCOMPARE(shown, text);
}

// Measures each caption with the label's own font, wrapped at the label's width. A word that is
// too long makes the result too wide, and too many lines make it too high, so a changed font or
// caption that would be cut off fails here.
void TestForm5::captionsFitTheirLabels()
{
    DialogRun run;
    vortisk::Form5& f = run.form;
    for (platform::Label* label : {&f.Label1, &f.Label10, &f.Label11, &f.Label12, &f.Label13, &f.Label14}) {
        auto* widget = qobject_cast<QLabel*>(widgetOf(*label));
        const QRect needed =
            widget->fontMetrics().boundingRect(widget->contentsRect(), Qt::TextWordWrap, widget->text());
        QVERIFY2(needed.width() <= widget->width() && needed.height() <= widget->height(),
                 qPrintable(widget->text() + " needs " + QString::number(needed.width()) + "x"
                            + QString::number(needed.height())));
    }
}

// Without an active window Qt reports no focus widget, hence the wait before the comparison.
void TestForm5::focusStartsOnTheModeButton()
{
    DialogRun run;
    QVERIFY(QTest::qWaitForWindowActive(widgetOf(run.form)));
    QCOMPARE(QApplication::focusWidget(), widgetOf(run.form.Command1));
}

void TestForm5::tabOrderSkipsHiddenControls_data()
{
    // The focus passing through the file list chooses nothing: "stored" is the picture loaded, "" for none.
    QTest::addColumn<bool>("pictureView");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("order");
    // The picture view adds Dir1, Drive1, File1, Combo1 and Text1 between Command3 and Command4.
    // Both orders begin after Command1 and end on it, so they describe a full round.
    const QStringList pictureOrder{"Command2", "Command3", "Dir1",     "Drive1",   "File1",   "Combo1",
                                   "Text1",    "Command4", "Command5", "Command6", "Command1"};
    QTest::newRow("buttons only") << false << "" << QStringList{"Command2", "Command3", "Command4",
                                                                "Command5", "Command6", "Command1"};
    QTest::newRow("picture lists shown") << true << "" << pictureOrder;
    QTest::newRow("picture lists shown, stored picture") << true << "PICS/SUN.BMP" << pictureOrder;
}

void TestForm5::tabOrderSkipsHiddenControls()
{
    QFETCH(bool, pictureView);
    QFETCH(QString, stored);
    QFETCH(QStringList, order);
    const QString picture = stored.isEmpty() ? QString() : drive(stored);
    // Stored before the form exists, since the form reads the path when it loads.
    if (!picture.isEmpty())
        QVERIFY(
            platform::WritePrivateProfileString("Screensaver.vortisk", "File", picture.toStdString(), "vortisk.ini"));
    DialogRun run;
    vortisk::Form5& f = run.form;
    QVERIFY(QTest::qWaitForWindowActive(widgetOf(f)));
    if (pictureView)
        press(f.Command3);
    // Pressing Command3 moves the focus, so it is put back on Command1 to give both views the same
    // starting point.
    buttonOf(f.Command1)->setFocus();
    QStringList seen;
    // One Tab for each expected name, so the last one has to arrive at Command1 again. An extra
    // stop in the round would shift the names and fail the comparison.
    for (qsizetype i = 0; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        QString name = QStringLiteral("?");
        // Containers come before what they hold, so the innermost control names the focus.
        for (const auto& [controlName, control] : namedControls(f)) {
            // The focus may sit on a widget inside a control, such as the edit of a combo box.
            // There is no break, because a later match is the more inner one: for the speed box
            // Frame3 matches first and Text3 then replaces it.
            if (focus && (focus == widgetOf(*control) || widgetOf(*control)->isAncestorOf(focus)))
                name = controlName;
        }
        seen << name;
    }
    QCOMPARE(seen, order);
    QCOMPARE(QString::fromStdString(run.globals.PictureFile), picture);
    QCOMPARE(QString::fromStdString(f.Text1.text()), picture);
    // This holds for the stored picture too: its folder is listed, but loading does not select its
    // file. A selection here would mean that moving the focus had chosen a picture.
    QCOMPARE(f.File1.listIndex(), -1);
    QVERIFY(viewOf(f.File1)->selectionModel()->selectedIndexes().isEmpty());
}

// The rows pair each kind of control with the keys that might press a button from afar. Enter and
// Space act on the button that has the focus, while in the edits and in the file list Enter must
// not reach Ok, and Escape must not reach Exit.
void TestForm5::noDefaultOrCancelButton_data()
{
    // "focus": the control that has the focus, in the view that shows it; "does": what the key did.
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("does");
    QTest::newRow("Enter on the mode button") << "Command1" << int(Qt::Key_Return) << "Mov&ing";
    QTest::newRow("keypad Enter on the mode button") << "Command1" << int(Qt::Key_Enter) << "Mov&ing";
    QTest::newRow("Space on the mode button") << "Command1" << int(Qt::Key_Space) << "Mov&ing";
    QTest::newRow("Escape on the mode button") << "Command1" << int(Qt::Key_Escape) << "nothing";
    QTest::newRow("Enter on Ok") << "Command4" << int(Qt::Key_Return) << "saved";
    QTest::newRow("Escape on Ok") << "Command4" << int(Qt::Key_Escape) << "nothing";
    QTest::newRow("Enter on Exit") << "Command2" << int(Qt::Key_Return) << "ended";
    QTest::newRow("Enter in the speed box") << "Text3" << int(Qt::Key_Return) << "nothing";
    QTest::newRow("Enter in the extent box") << "Combo2" << int(Qt::Key_Return) << "nothing";
    QTest::newRow("Escape in the extent box") << "Combo2" << int(Qt::Key_Escape) << "nothing";
    QTest::newRow("Enter in the path box") << "Text1" << int(Qt::Key_Return) << "nothing";
    QTest::newRow("Enter in the pattern box") << "Combo1" << int(Qt::Key_Return) << "nothing";
    QTest::newRow("Enter in the file list") << "File1" << int(Qt::Key_Return) << "nothing";
    QTest::newRow("keypad Enter in the file list") << "File1" << int(Qt::Key_Enter) << "nothing";
}

void TestForm5::noDefaultOrCancelButton()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(QString, does);
    DialogRun run;
    vortisk::Form5& f = run.form;
    QVERIFY(QTest::qWaitForWindowActive(widgetOf(f)));
    for (platform::CommandButton* button :
         {&f.Command1, &f.Command2, &f.Command3, &f.Command4, &f.Command5, &f.Command6}) {
        // Qt makes push buttons in a QDialog auto-default, which lets Enter press one of them from
        // another control. Both properties must therefore be off on all six buttons.
        QVERIFY(!buttonOf(*button)->isDefault());
        QVERIFY(!buttonOf(*button)->autoDefault());
    }
    platform::Control* control = controlNamed(f, focus);
    QVERIFY(control);
    // A control in a hidden view cannot take the focus, so the view that holds it is opened first.
    // The buttons are visible from the start and need nothing.
    if (focus == "Text3")
        press(f.Command5);
    else if (focus == "Combo2")
        press(f.Command6);
    else if (focus == "Text1" || focus == "Combo1" || focus == "File1")
        press(f.Command3);
    // With an entry selected, Enter has something to act on. If it counted as a double click, the
    // list would vanish and Command3 would read "Select again".
    if (focus == "File1")
        QVERIFY(clickEntry(viewOf(f.File1), "B.BMP"));
    widgetOf(*control)->setFocus(Qt::TabFocusReason);
    QWidget* focused = QApplication::focusWidget();
    // A combo box may hand the focus on to its inner edit, so the key goes to the widget that
    // really has it.
    QVERIFY(focused == widgetOf(*control) || widgetOf(*control)->isAncestorOf(focused));
    // Taken after the view was opened and the entry clicked, so that the later comparisons show
    // only what the key did.
    const std::string picture = run.globals.PictureFile;
    const std::string caption3 = f.Command3.caption();

    // A real keypad Enter comes with the keypad modifier, so the simulated one does too.
    QTest::keyClick(focused, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    if (does == "saved") {
        QVERIFY(run.program.ended());
        // No picture was chosen, so there is no File line. The blank before 20 and 4 is part of
        // how a number that is not negative is written.
        QCOMPARE(settingsBytes(), QByteArray("[Screensaver.vortisk]\ntype=Expand&ing\nSpeed= 20\nExtent= 4\n"));
        return;
    }
    QCOMPARE(settingsBytes(), QByteArray("(no file)"));
    if (does == "ended") {
        QVERIFY(run.program.ended());
        return;
    }
    QVERIFY(!run.program.ended());
    QCOMPARE(QString::fromStdString(f.Command1.caption()), does == "nothing" ? QStringLiteral("Expand&ing") : does);
    // The view stays as it was, with the focus where it was.
    QVERIFY(widgetOf(*control)->isVisible());
    QCOMPARE(f.Command3.caption(), caption3);
    QCOMPARE(run.globals.PictureFile, picture);
    QCOMPARE(QApplication::focusWidget(), focused);
}

// The letters are those after the "&" in the captions, such as P in "Select S&peed". After Alt+S
// the next Tab enters the extent box, but after Alt+P it goes to Command6 and not to the speed
// box.
void TestForm5::accessKeysPressTheirButtons_data()
{
    // "pressed": the button that then has the focus; "then": the control one Tab further ("" when the run ended).
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("shows");
    QTest::addColumn<QString>("pressed");
    QTest::addColumn<QString>("then");
    // clang-format off
    QTest::newRow("Alt+P speed panel") << int(Qt::Key_P) << "Frame3" << "Command5" << "Command6";
    QTest::newRow("Alt+S extent panel") << int(Qt::Key_S) << "Frame4" << "Command6" << "Combo2";
    QTest::newRow("Alt+R picture lists") << int(Qt::Key_R) << "File1" << "Command3" << "Dir1";
    QTest::newRow("Alt+I mode") << int(Qt::Key_I) << "Mov&ing" << "Command1" << "Command2";
    QTest::newRow("Alt+X exit") << int(Qt::Key_X) << "ended" << "" << "";
    QTest::newRow("Alt+O save") << int(Qt::Key_O) << "saved" << "" << "";
    // clang-format on
}

void TestForm5::accessKeysPressTheirButtons()
{
    QFETCH(int, key);
    QFETCH(QString, shows);
    QFETCH(QString, pressed);
    QFETCH(QString, then);
    DialogRun run;
    vortisk::Form5& f = run.form;
    QVERIFY(QTest::qWaitForWindowActive(widgetOf(f)));
    // The key goes to the window and not to the button, so the press has to come from the access
    // key itself.
    QTest::keyClick(widgetOf(f), Qt::Key(key), Qt::AltModifier);
    // The button shows its press for a moment before it clicks.
    if (shows == "Frame3")
        QTRY_VERIFY(f.Frame3.visible() && !f.Frame4.visible());
    else if (shows == "Frame4")
        QTRY_VERIFY(f.Frame4.visible() && !f.Frame3.visible());
    else if (shows == "File1")
        QTRY_VERIFY(f.File1.visible() && f.Text1.visible());
    else if (shows == "Mov&ing")
        QTRY_COMPARE(f.Command1.caption(), std::string("Mov&ing"));
    else if (shows == "ended")
        QTRY_VERIFY(run.program.ended());
    else if (shows == "saved")
        QTRY_COMPARE(settingsBytes(), QByteArray("[Screensaver.vortisk]\ntype=Expand&ing\nSpeed= 20\nExtent= 4\n"));
    // Only Alt+O may create the settings file; the other keys must leave none behind.
    if (shows != "saved")
        QCOMPARE(settingsBytes(), QByteArray("(no file)"));
    // After a save or an exit the run has ended, and there is no focus left to follow.
    if (pressed.isEmpty())
        return;
    // The pressed button has the focus, so the next Tab goes on from there.
    QCOMPARE(QApplication::focusWidget(), widgetOf(*controlNamed(f, pressed)));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* focus = QApplication::focusWidget();
    QWidget* next = widgetOf(*controlNamed(f, then));
    // Tab may land on the edit inside a combo box, as it can with Combo2, so a descendant counts
    // as well.
    QVERIFY(focus == next || next->isAncestorOf(focus));
}

// Pins the values that hold when nothing is stored: extent 4, speed 20, mode "Expand&ing", pattern
// "*.Bmp", and the lists on the program's working folder. Other tests rely on these values when
// they compare whole settings files.
void TestForm5::loadWithoutSettingsFile()
{
    DialogRun run;
    vortisk::Form5& f = run.form;
    QCOMPARE(f.caption(), std::string("Screen Saver Vortisk Ver 1.2"));
    QCOMPARE(run.globals.Extent, 4.0f);
    // QCOMPARE wants the same type on both sides, hence the 16-bit constant.
    QCOMPARE(run.globals.Speed, std::int16_t(20));
    QCOMPARE(f.Combo2.text(), std::string("4"));
    QCOMPARE(f.Text3.text(), std::string("20"));
    QCOMPARE(f.Text1.text(), std::string());
    QCOMPARE(run.globals.PictureFile, std::string());
    QCOMPARE(f.Command1.caption(), std::string("Expand&ing"));
    QCOMPARE(f.Combo1.text(), std::string("*.Bmp"));
    QCOMPARE(f.Combo1.listCount(), 1);
    QCOMPARE(f.Combo1.list(0), std::string("*.Bmp"));
    QCOMPARE(f.File1.pattern(), std::string("*.Bmp"));
    QCOMPARE(QString::fromStdString(f.Dir1.path()), work());
    QCOMPARE(QString::fromStdString(f.File1.path()), work());
    QCOMPARE(f.Drive1.drive(), std::string("/"));
    // Nothing else is visible until a button is pressed.
    for (platform::Control* c : std::initializer_list<platform::Control*>{&f.Label1, &f.Text1, &f.File1, &f.Dir1,
                                                                          &f.Combo1, &f.Drive1, &f.Frame3, &f.Frame4})
        QVERIFY(!c->visible());
    // The picture view is opened so that the rows are read from the list as it is displayed.
    press(f.Command3);
    QListView* files = viewOf(f.File1);
    QStringList shown;
    for (int row = 0; row < files->model()->rowCount(); ++row)
        shown << files->model()->index(row, 0).data().toString();
    // The order ignores case; by bytes B.BMP would come before a.bmp. The extra parentheses keep
    // the commas in the braces from splitting the macro's arguments.
    QCOMPARE(shown, (QStringList{"a.bmp", "B.BMP", "Zeta.Bmp"}));
    // Neither loading nor opening a view may create the file.
    QCOMPARE(settingsBytes(), QByteArray("(no file)"));
}

// The rows store text that a user could have edited by hand. Section and key names match in any
// case, and a key that is missing leaves its default: the row with only Speed=21.5 still gets
// extent 4.
void TestForm5::loadStoredValues_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<float>("extent");
    QTest::addColumn<QString>("extentShown");
    QTest::addColumn<int>("speed");
    QTest::addColumn<QString>("speedShown");
    QTest::addColumn<QString>("mode");
    // clang-format off
    QTest::newRow("as saved") << QByteArray("[Screensaver.vortisk]\ntype=Mov&ing\nSpeed= 35\nExtent= 2.5\n") << 2.5f
                              << "2.5" << 35 << "35" << "Mov&ing";
    // 20.5 goes to the even 20. The extent is read as far as it is a number, so "1.25abc" gives
    // 1.25. The mode text is taken over as it stands, in its own case.
    QTest::newRow("halves to even, other caption")
        << QByteArray("[screensaver.vortisk]\nSpeed=20.5\nExtent=1.25abc\ntype=expand&ing\n") << 1.25f << "1.25"
        << 20 << "20" << "expand&ing";
    QTest::newRow("21.5 rounds up") << QByteArray("[screensaver.vortisk]\nSpeed=21.5\n") << 4.0f << "4" << 22 << "22"
                                    << "Expand&ing";
    // An extent of 10 is loaded although saving refuses more than 6: the range is checked when
    // saving, not when loading.
    QTest::newRow("names in any case") << QByteArray("[SCREENSAVER.VORTISK]\nSPEED=50\nextent=10\n") << 10.0f << "10"
                                       << 50 << "50" << "Expand&ing";
    // 1.23456789 is kept as a float and shown with seven digits, 1.234568.
    QTest::newRow("negative speed, 7 digits")
        << QByteArray("[screensaver.vortisk]\nSpeed=-5\nExtent=1.23456789\n") << 1.234568f << "1.234568" << -5
        << "-5" << "Expand&ing";
    // 40000 is more than the 32767 that a 16-bit speed can hold, so the default 20 stays.
    QTest::newRow("speed beyond 16 bits") << QByteArray("[screensaver.vortisk]\nSpeed=40000\n") << 4.0f << "4" << 20
                                          << "20" << "Expand&ing";
    // clang-format on
}

void TestForm5::loadStoredValues()
{
    QFETCH(QByteArray, file);
    QFETCH(float, extent);
    QFETCH(QString, extentShown);
    QFETCH(int, speed);
    QFETCH(QString, speedShown);
    QFETCH(QString, mode);
    writeSettings(file);
    DialogRun run;
    QCOMPARE(run.globals.Extent, extent);
    QCOMPARE(QString::fromStdString(run.form.Combo2.text()), extentShown);
    QCOMPARE(int(run.globals.Speed), speed);
    QCOMPARE(QString::fromStdString(run.form.Text3.text()), speedShown);
    // Both sides are checked: the text the platform control reports and the text in the Qt edit
    // that the user sees.
    QCOMPARE(editOf(run.form.Text3)->text(), speedShown);
    QCOMPARE(QString::fromStdString(run.form.Command1.caption()), mode);
    // Loading must not tidy the file; its bytes stay as they were, odd values included.
    QCOMPARE(settingsBytes(), file);
}

// The columns tell the folder shown from the folder that is current. For PICS/SUN.BMP the list
// shows the sub-folder while the working folder is the stick's root, because selecting the drive
// moves the working folder and opening a folder in the list does not.
void TestForm5::loadStoredPath_data()
{
    // "@stick" stands for the stick's root, "@work" for the working folder; files "*": not compared.
    // "current": the program's working folder afterwards (the current folder of the current drive).
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("driveShown");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("current");
    const QStringList working{"a.bmp", "B.BMP", "Zeta.Bmp"};
    // clang-format off
    QTest::newRow("root of a drive") << "@stick/SUN.BMP" << "@stick" << "@stick [STICK]" << QStringList{"SUN.BMP"}
                                     << "@stick";
    QTest::newRow("sub-folder") << "@stick/PICS/SUN.BMP" << "@stick/PICS" << "@stick [STICK]"
                                << QStringList{"MOON.BMP", "SUN.BMP"} << "@stick";
    QTest::newRow("several levels") << "@stick/A/B/X.BMP" << "@stick/A/B" << "@stick [STICK]" << QStringList{"X.BMP"}
                                    << "@stick";
    QTest::newRow("blanks, letters, ; and =") << "@stick/My Pics ä;=/Sönne;=1.bmp" << "@stick/My Pics ä;="
                                              << "@stick [STICK]" << QStringList{"Sönne;=1.bmp"} << "@stick";
    // When the folder cannot be opened, the drive and the lists stay where a start without a
    // picture puts them, although the stored path itself is kept.
    QTest::newRow("folder gone, other drive") << "@stick/GONE/X.BMP" << "@work" << "/" << working << "@work";
    QTest::newRow("folder gone, same drive") << "@work/gone/X.BMP" << "@work" << "/" << working << "@work";
    QTest::newRow("a file for a folder") << "@stick/SUN.BMP/X.BMP" << "@work" << "/" << working << "@work";
    QTest::newRow("no separator") << "SUN.BMP" << "@work" << "/" << working << "@work";
    // Backslashes do not separate folders here, so this path names no folder and the lists keep
    // the working folder.
    QTest::newRow("old desktop path") << "C:\\PICS\\SUN.BMP" << "@work" << "/" << working << "@work";
    // What lies in the system's root differs between machines, so its files are not compared. The
    // drive does not change in this row, which leaves the working folder at "@work".
    QTest::newRow("the real root") << "/vortisk-test-none.bmp" << "/" << "/" << QStringList{"*"} << "@work";
    // clang-format on
}

void TestForm5::loadStoredPath()
{
    QFETCH(QString, stored);
    QFETCH(QString, folder);
    QFETCH(QString, driveShown);
    QFETCH(QStringList, files);
    QFETCH(QString, current);
    // The text is taken by value because replace() changes it in place, and the fetched columns
    // must stay as they are.
    const auto place = [this](QString text) { return text.replace("@stick", drive()).replace("@work", work()); };
    const QString path = place(stored);
    QVERIFY(platform::WritePrivateProfileString("Screensaver.vortisk", "File", path.toStdString(), "vortisk.ini"));
    DialogRun run;
    vortisk::Form5& f = run.form;
    QCOMPARE(QString::fromStdString(f.Text1.text()), path);
    // The path is kept in full even when its folder is gone, so saving later does not lose it.
    QCOMPARE(QString::fromStdString(run.globals.PictureFile), path);
    QCOMPARE(QString::fromStdString(f.Dir1.path()), place(folder));
    QCOMPARE(f.File1.path(), f.Dir1.path());
    QCOMPARE(QString::fromStdString(f.Drive1.drive()), place(driveShown));
    if (files != QStringList{"*"}) {
        QStringList listed;
        for (int i = 0; i < f.File1.listCount(); ++i)
            listed << QString::fromStdString(f.File1.list(i));
        QCOMPARE(listed, files);
    }
    QCOMPARE(QDir::currentPath(), place(current));
    // A stored folder that is missing is passed over without a message to the user.
    QVERIFY(workspace_->messages.empty());
}

// "buttons" is a script: a digit presses the Command button with that number, and "d"
// double-clicks a.bmp in the file list. So "3d6" opens the picture view, chooses a file and then
// opens the extent panel.
void TestForm5::views_data()
{
    QTest::addColumn<QString>("buttons");
    QTest::addColumn<QString>("visible");
    QTest::addColumn<QString>("caption");
    // clang-format off
    QTest::newRow("speed") << "5" << "Frame3" << "Select Pictu&re";
    QTest::newRow("extent") << "6" << "Frame4" << "Select Pictu&re";
    QTest::newRow("picture") << "3" << "Label1 Text1 File1 Dir1 Drive1 Combo1" << "Select Picture";
    // Opening another view hides the lists, but the caption set by the first press of Command3
    // stays. The row "56" never presses it and keeps the designed "Select Pictu&re".
    QTest::newRow("picture, then speed") << "35" << "Frame3" << "Select Picture";
    QTest::newRow("speed, then extent") << "56" << "Frame4" << "Select Pictu&re";
    // The mode button has no view of its own; pressing it hides the one that is open.
    QTest::newRow("picture, then mode") << "31" << "" << "Select Picture";
    QTest::newRow("extent, then mode") << "61" << "" << "Select Pictu&re";
    QTest::newRow("chosen, then picture") << "3d3" << "Label1 Text1 File1 Dir1 Drive1 Combo1" << "Select Picture";
    // The double click hides the lists and leaves only the label and the path in view. The row
    // "3d3" shows that the next press brings everything back.
    QTest::newRow("chosen") << "3d" << "Label1 Text1" << "Select again";
    QTest::newRow("chosen, then extent") << "3d6" << "Frame4" << "Select again";
    // clang-format on
}

void TestForm5::views()
{
    QFETCH(QString, buttons);
    QFETCH(QString, visible);
    QFETCH(QString, caption);
    DialogRun run;
    vortisk::Form5& f = run.form;
    for (QChar step : buttons) {
        if (step == 'd') {
            QVERIFY(doubleClickEntry(viewOf(f.File1), "a.bmp"));
            continue;
        }
        // Anything but 1, 3, 5 or d counts as Command6, so a new digit in the data needs its own
        // case here.
        platform::CommandButton* button = step == '1' ? &f.Command1
            : step == '3'                             ? &f.Command3
            : step == '5'                             ? &f.Command5
                                                      : &f.Command6;
        press(*button);
    }
    const QStringList expected = visible.split(' ', Qt::SkipEmptyParts);
    for (const QString& name :
         QStringList{"Frame3", "Frame4", "Label1", "Text1", "File1", "Dir1", "Drive1", "Combo1"}) {
        platform::Control* control = controlNamed(f, name);
        QVERIFY(control);
        // The control's own flag and the widget's real state are both checked, since a widget can
        // be hidden by its parent while its own flag is still set.
        QCOMPARE(control->visible(), expected.contains(name));
        QCOMPARE(widgetOf(*control)->isVisible(), expected.contains(name));
    }
    QCOMPARE(QString::fromStdString(f.Command3.caption()), caption);
}

// An empty folder means the stick's root. The names with blanks, ";" and "=" matter because those
// characters have a meaning of their own in a settings file.
void TestForm5::clickComposesThePath_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    // clang-format off
    QTest::newRow("root of a drive") << "" << "SUN.BMP";
    QTest::newRow("sub-folder") << "PICS" << "MOON.BMP";
    QTest::newRow("several levels") << "A/B" << "X.BMP";
    QTest::newRow("blanks, letters, ; and =") << "My Pics ä;=" << "Sönne;=1.bmp";
    // clang-format on
}

void TestForm5::clickComposesThePath()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    DialogRun run;
    vortisk::Form5& f = run.form;
    press(f.Command3);
    // Changing the folder list must refill the file list by itself; the click below finds its
    // entry only if it did.
    QVERIFY(f.Dir1.setPath(drive(folder).toStdString()));
    QVERIFY(clickEntry(viewOf(f.File1), name));
    const QString expected = drive(folder) + '/' + name;
    QCOMPARE(QString::fromStdString(f.Text1.text()), expected);
    QCOMPARE(editOf(f.Text1)->text(), expected);
    // A single click is enough to set the picture that will be saved, not just the text in the
    // box.
    QCOMPARE(QString::fromStdString(run.globals.PictureFile), expected);
}

// The column holds bytes and not a QString, because the last row, the file that init() makes with
// Latin-1 names, could not pass through a QString unchanged.
void TestForm5::pathIsSavedAndReadBackWhole_data()
{
    QTest::addColumn<QByteArray>("relative");
    QTest::newRow("plain") << QByteArray("PICS/SUN.BMP");
    QTest::newRow("blanks, letters, ; and =") << QByteArray("My Pics ä;=/Sönne;=1.bmp");
    QTest::newRow("names not UTF-8") << QByteArray("\xc9t\xe9/Cam\xe9lia.bmp");
}

void TestForm5::pathIsSavedAndReadBackWhole()
{
    QFETCH(QByteArray, relative);
    const std::string path = drive().toStdString() + "/" + relative.toStdString();
    // The part before the last separator, without the separator itself, which is the form in which
    // Dir1 reports its path.
    const std::string folder = path.substr(0, path.rfind('/'));
    {
        // The block ends the first run before the second one loads, so nothing but the settings
        // file links the two.
        DialogRun run;
        press(run.form.Command3);
        QVERIFY(run.form.Dir1.setPath(folder));
        // The list shows what it can of the name; the path keeps its bytes.
        QVERIFY(clickEntry(viewOf(run.form.File1), QString::fromStdString(path.substr(folder.size() + 1))));
        press(run.form.Command4);
        QVERIFY(run.program.ended());
    }
    // The key is asked for in lower case although it is written as "File": the lookup ignores
    // case. The comparison is by bytes, so a name re-encoded on the way would fail.
    QCOMPARE(platform::GetPrivateProfileString("screensaver.vortisk", "file", "", "vortisk.ini"), path);
    // With the working folder put back, the second run can reach the picture's folder only through
    // the saved path, not because the first run left it there.
    QDir::setCurrent(work());
    DialogRun again;
    QCOMPARE(again.form.Text1.text(), path);
    QCOMPARE(again.form.Dir1.path(), folder);
    QCOMPARE(again.form.File1.path(), folder);
}

// The double click both chooses the picture and closes the lists. Pressing Command3 again must
// show them with the same drive, folder, pattern and selection.
void TestForm5::doubleClickKeepsTheChoiceInView()
{
    DialogRun run;
    vortisk::Form5& f = run.form;
    press(f.Command3);
    QVERIFY(doubleClickEntry(viewOf(f.File1), "B.BMP"));
    QCOMPARE(QString::fromStdString(run.globals.PictureFile), work("B.BMP"));
    QCOMPARE(f.Command3.caption(), std::string("Select again"));
    QVERIFY(widgetOf(f.Text1)->isVisible());
    QVERIFY(!widgetOf(f.File1)->isVisible());
    press(f.Command3);
    QCOMPARE(f.Drive1.drive(), std::string("/"));
    QCOMPARE(QString::fromStdString(f.Dir1.path()), work());
    QCOMPARE(f.Combo1.text(), std::string("*.Bmp"));
    // The index the platform control reports, the view's current row and its selection are kept
    // apart, so all three are compared. After the lists were hidden and shown again, exactly one
    // row may be selected.
    QCOMPARE(f.File1.list(f.File1.listIndex()), std::string("B.BMP"));
    QCOMPARE(viewOf(f.File1)->currentIndex().data().toString(), QStringLiteral("B.BMP"));
    QCOMPARE(viewOf(f.File1)->selectionModel()->selectedIndexes().size(), 1);
}

void TestForm5::typedPatternShowsAllFilesAndListRestoresTheFilter()
{
    DialogRun run;
    vortisk::Form5& f = run.form;
    press(f.Command3);
    QListView* files = viewOf(f.File1);
    typeInto(editOf(f.Combo1), "*.*");
    QCOMPARE(f.File1.pattern(), std::string("*.*"));
    // "*.*" also takes names without a dot, so "notes" is listed: a.bmp, B.BMP, c.txt, notes and
    // Zeta.Bmp make five. Hidden files stay out under this pattern too.
    QCOMPARE(files->model()->rowCount(), 5);
    QCOMPARE(files->model()->index(4, 0).data().toString(), QStringLiteral("Zeta.Bmp"));
    QVERIFY(!rowNamed(files, ".hidden.bmp").isValid());
    // Row 0 is the only entry in the list. Choosing it must bring the filter back although the
    // user had typed over it.
    QVERIFY(chooseEntry(qobject_cast<QComboBox*>(widgetOf(f.Combo1)), 0));
    QCOMPARE(f.Combo1.text(), std::string("*.Bmp"));
    QCOMPARE(f.File1.pattern(), std::string("*.Bmp"));
    QCOMPARE(files->model()->rowCount(), 3);
    // A typed pattern is used but not added to the list.
    QCOMPARE(f.Combo1.listCount(), 1);
}

// The box only displays the path: typing in it changes neither the chosen picture nor what Ok
// writes. Only a choice in the file list does.
void TestForm5::typingInThePathBoxChangesNothingSaved()
{
    DialogRun run;
    vortisk::Form5& f = run.form;
    press(f.Command3);
    QVERIFY(clickEntry(viewOf(f.File1), "a.bmp"));
    typeInto(editOf(f.Text1), "/somewhere/else.bmp");
    QCOMPARE(f.Text1.text(), std::string("/somewhere/else.bmp"));
    QCOMPARE(QString::fromStdString(run.globals.PictureFile), work("a.bmp"));
    // A click on the file that is still selected puts its path back.
    QVERIFY(clickEntry(viewOf(f.File1), "a.bmp"));
    QCOMPARE(QString::fromStdString(f.Text1.text()), work("a.bmp"));
    // Typed again, so that the box and the chosen picture differ at the moment of saving.
    typeInto(editOf(f.Text1), "/somewhere/else.bmp");
    press(f.Command4);
    QCOMPARE(settingsBytes(),
             "[Screensaver.vortisk]\nFile=" + work("a.bmp").toUtf8() + "\ntype=Expand&ing\nSpeed= 20\nExtent= 4\n");
}

// Each drive remembers a current folder of its own, and changing the drive goes to that folder and
// not to the drive's root as such. For the first drive it is the work folder, although the drive
// is "/".
void TestForm5::changingTheDriveShowsItsCurrentFolder()
{
    DialogRun run;
    vortisk::Form5& f = run.form;
    press(f.Command3);
    auto* drives = qobject_cast<QComboBox*>(widgetOf(f.Drive1));
    QCOMPARE(drives->count(), 2);
    QCOMPARE(drives->itemText(1), drive() + " [STICK]");
    QVERIFY(chooseEntry(drives, 1));
    QCOMPARE(QString::fromStdString(run.globals.SelectedDrive), drive() + " [STICK]");
    QCOMPARE(QString::fromStdString(f.Dir1.path()), drive());
    QCOMPARE(QString::fromStdString(f.File1.path()), drive());
    // The process's working folder moves along with the drive, which matters to code that uses
    // relative paths.
    QCOMPARE(QDir::currentPath(), drive());
    QVERIFY(clickEntry(viewOf(f.File1), "SUN.BMP"));
    QCOMPARE(QString::fromStdString(run.globals.PictureFile), drive("SUN.BMP"));
    // Back on the first drive, its own current folder comes back.
    QVERIFY(chooseEntry(drives, 0));
    QCOMPARE(run.globals.SelectedDrive, std::string("/"));
    QCOMPARE(QString::fromStdString(f.Dir1.path()), work());
    QCOMPARE(QString::fromStdString(f.File1.path()), work());
    QVERIFY(workspace_->messages.empty());
}

// Picks a drive whose folder does not exist. The dialog must report it once and then stand as if
// the drive had never been picked.
void TestForm5::unreadableDriveGoesBack()
{
    const std::string gone = workspace_->path("gone").toStdString();
    const std::string stick = drive().toStdString();
    // Replaces the two drives from init(), and must come before the DialogRun, whose drive list is
    // filled from this source. The missing drive is at index 1.
    platform::setVolumeSource([gone, stick] {
        return std::vector<platform::Volume>{{"/", ""}, {gone, "CD"}, {stick, "STICK"}};
    });
    DialogRun run;
    vortisk::Form5& f = run.form;
    press(f.Command3);
    // Moves away from the folder the dialog starts in. If a failed change reloaded that folder
    // instead of keeping the one shown, the checks below would notice.
    QVERIFY(f.Dir1.setPath(work("sub").toStdString()));
    auto* drives = qobject_cast<QComboBox*>(widgetOf(f.Drive1));
    QVERIFY(chooseEntry(drives, 1));
    QCOMPARE(workspace_->messages.size(), std::size_t(1));
    QVERIFY(QString::fromStdString(workspace_->messages[0].first).contains(QString::fromStdString(gone)));
    QCOMPARE(workspace_->messages[0].second, std::string("SCRNSAVE :vortisk"));
    QCOMPARE(f.Drive1.drive(), std::string("/"));
    QCOMPARE(drives->currentIndex(), 0);
    QCOMPARE(QString::fromStdString(f.Dir1.path()), work("sub"));
    QCOMPARE(QString::fromStdString(f.File1.path()), work("sub"));
    // Still the work folder and not "sub": opening a folder in the list does not move the working
    // folder, and the refused drive must not move it either.
    QCOMPARE(QDir::currentPath(), work());
    // A refused drive is not recorded, so the value stays empty as it was at the start.
    QCOMPARE(run.globals.SelectedDrive, std::string());
}

void TestForm5::unreadableFolderStays()
{
    DialogRun run;
    vortisk::Form5& f = run.form;
    press(f.Command3);
    auto* folders = qobject_cast<QAbstractItemView*>(widgetOf(f.Dir1));
    // Removed after the lists were filled, so the entry is still there to be double-clicked but
    // can no longer be opened.
    QVERIFY(QDir(work("sub")).removeRecursively());
    QVERIFY(doubleClickEntry(folders, "sub"));
    QCOMPARE(workspace_->messages.size(), std::size_t(1));
    QVERIFY(QString::fromStdString(workspace_->messages[0].first).contains(work("sub")));
    // The lists stay on the last folder that could be read, and the file list stays in step with
    // the folder list.
    QCOMPARE(QString::fromStdString(f.Dir1.path()), work());
    QCOMPARE(QString::fromStdString(f.File1.path()), work());
}

// An empty stored type means that no settings file is written, so the mode starts at "Expand&ing".
// The last two rows hold texts that are neither of the two captions; the button leaves them alone,
// because it compares them exactly, with case.
void TestForm5::modeToggle_data()
{
    QTest::addColumn<QByteArray>("storedType");
    QTest::addColumn<int>("presses");
    QTest::addColumn<QString>("caption");
    QTest::newRow("once") << QByteArray() << 1 << "Mov&ing";
    QTest::newRow("twice") << QByteArray() << 2 << "Expand&ing";
    QTest::newRow("stored moving, once") << QByteArray("Mov&ing") << 1 << "Expand&ing";
    QTest::newRow("other case stays") << QByteArray("expand&ing") << 1 << "expand&ing";
    QTest::newRow("other text stays") << QByteArray("Zoom") << 3 << "Zoom";
}

void TestForm5::modeToggle()
{
    QFETCH(QByteArray, storedType);
    QFETCH(int, presses);
    QFETCH(QString, caption);
    if (!storedType.isEmpty())
        writeSettings("[Screensaver.vortisk]\ntype=" + storedType + "\n");
    DialogRun run;
    for (int i = 0; i < presses; ++i)
        press(run.form.Command1);
    QCOMPARE(QString::fromStdString(run.form.Command1.caption()), caption);
    QCOMPARE(buttonOf(run.form.Command1)->text(), caption);
    press(run.form.Command4);
    // Whatever the button reads is saved, even a text the dialog does not know, such as "Zoom".
    QCOMPARE(
        QString::fromStdString(platform::GetPrivateProfileString("screensaver.vortisk", "type", "", "vortisk.ini")),
        caption);
}

// "stored" is what follows "Speed=" in the file: a blank takes the place of the sign when the
// number is not negative, so 35 gives " 35" while -5 gives "-5".
void TestForm5::speedEntry_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("speed");
    QTest::addColumn<QByteArray>("stored");
    QTest::newRow("35") << "35" << 35 << QByteArray(" 35");
    QTest::newRow("0") << "0" << 0 << QByteArray(" 0");
    QTest::newRow("-5") << "-5" << -5 << QByteArray("-5");
    QTest::newRow("12.5 to even") << "12.5" << 12 << QByteArray(" 12");
    QTest::newRow("13.5 to even") << "13.5" << 14 << QByteArray(" 14");
    QTest::newRow("blanks around") << " 40 " << 40 << QByteArray(" 40");
    QTest::newRow("abc leaves it") << "abc" << 20 << QByteArray(" 20");
    QTest::newRow("empty leaves it") << "" << 20 << QByteArray(" 20");
    QTest::newRow("3x leaves the 3") << "3x" << 3 << QByteArray(" 3");
    // The speed follows each key. It becomes 4, 40, 400 and 4000, and the last 0 would make 40000,
    // which does not fit in 16 bits, so 4000 stays. In the same way "3x" keeps the 3 from its
    // first key.
    QTest::newRow("beyond 16 bits") << "40000" << 4000 << QByteArray(" 4000");
}

void TestForm5::speedEntry()
{
    QFETCH(QString, typed);
    QFETCH(int, speed);
    QFETCH(QByteArray, stored);
    DialogRun run;
    press(run.form.Command5);
    typeInto(editOf(run.form.Text3), typed);
    // Checked before Ok is pressed: the speed is taken over while typing, unlike the extent, which
    // waits for the save.
    QCOMPARE(int(run.globals.Speed), speed);
    press(run.form.Command4);
    QVERIFY(run.program.ended());
    QCOMPARE(settingsBytes(), "[Screensaver.vortisk]\ntype=Expand&ing\nSpeed=" + stored + "\nExtent= 4\n");
}

// An empty "message" means that the save goes through, and "saved" is then the text after
// "Extent=". Both ends of the range, 1.2 and 6, are allowed. The number is read as far as it goes,
// so "7abc" counts as 7 and is too much, while "abc" and an empty box count as 0 and are too
// small.
void TestForm5::extentCheck_data()
{
    QTest::addColumn<QByteArray>("storedExtent");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("saved");
    // clang-format off
    QTest::newRow("1.2") << QByteArray() << "1.2" << "" << QByteArray(" 1.2");
    QTest::newRow("6") << QByteArray() << "6" << "" << QByteArray(" 6");
    QTest::newRow("2.25") << QByteArray() << "2.25" << "" << QByteArray(" 2.25");
    QTest::newRow("3x counts as 3") << QByteArray() << "3x" << "" << QByteArray(" 3");
    QTest::newRow("1.19") << QByteArray() << "1.19" << "Extent is Too Small" << QByteArray();
    QTest::newRow("6.01") << QByteArray() << "6.01" << "Extent is Too much" << QByteArray();
    QTest::newRow("empty") << QByteArray() << "" << "Extent is Too Small" << QByteArray();
    QTest::newRow("7abc") << QByteArray() << "7abc" << "Extent is Too much" << QByteArray();
    QTest::newRow("letters") << QByteArray() << "abc" << "Extent is Too Small" << QByteArray();
    QTest::newRow("stored 2.5, then 7") << QByteArray(" 2.5") << "7" << "Extent is Too much" << QByteArray();
    // A stored 10 is refused even when typed again unchanged; the file keeps its 10 because
    // nothing is written.
    QTest::newRow("stored 10 kept") << QByteArray("10") << "10" << "Extent is Too much" << QByteArray();
    // clang-format on
}

void TestForm5::extentCheck()
{
    QFETCH(QByteArray, storedExtent);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QByteArray, saved);
    if (!storedExtent.isEmpty())
        writeSettings("[Screensaver.vortisk]\nExtent=" + storedExtent + "\n");
    // Either the stored text or the marker for a missing file, so the comparison at the end covers
    // both cases.
    const QByteArray before = settingsBytes();
    DialogRun run;
    // Taken before typing, because a refused extent puts this text back into the box.
    const std::string loaded = run.form.Combo2.text();
    const float loadedExtent = run.globals.Extent;
    press(run.form.Command6);
    typeInto(editOf(run.form.Combo2), typed);
    press(run.form.Command4);
    if (message.isEmpty()) {
        QVERIFY(workspace_->messages.empty());
        QVERIFY(run.program.ended());
        QCOMPARE(settingsBytes(), "[Screensaver.vortisk]\ntype=Expand&ing\nSpeed= 20\nExtent=" + saved + "\n");
        return;
    }
    QCOMPARE(workspace_->messages.size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(workspace_->messages[0].first), message);
    QCOMPARE(workspace_->messages[0].second, std::string("SCRNSAVE :vortisk"));
    QVERIFY(!run.program.ended());
    QVERIFY(run.form.loaded());
    // After "7" was typed over a stored 2.5, the box reads 2.5 again. The control and its edit are
    // compared separately, as either could keep the refused text.
    QCOMPARE(run.form.Combo2.text(), loaded);
    QCOMPARE(editOf(run.form.Combo2)->text(), QString::fromStdString(loaded));
    QCOMPARE(run.globals.Extent, loadedExtent);
    // The check comes before the first write, so a refused extent leaves the other keys unsaved as
    // well.
    QCOMPARE(settingsBytes(), before);
}

// Whole files are compared, so the order of the keys counts: File, type, Speed, Extent, with File
// left out when there is no picture. "@" stands for the path of Zeta.Bmp.
void TestForm5::saveWritesTheKeysInOrder_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<bool>("choosePicture");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("no picture: three keys")
        << QByteArray() << false << QByteArray("[Screensaver.vortisk]\ntype=Mov&ing\nSpeed= 35\nExtent= 2.5\n");
    QTest::newRow("picture: four keys") << QByteArray() << true
                                        << QByteArray(
                                               "[Screensaver.vortisk]\nFile=@\ntype=Mov&ing\nSpeed= 35\nExtent= 2.5\n");
    // Keys that exist are rewritten where they stand, so File and Speed keep their places and only
    // "file" changes its spelling. The missing type and Extent are added at the end of the
    // section. The comment, the other section and the section's own spelling stay as they were.
    QTest::newRow("loaded path written back")
        << QByteArray("; mine\n[other]\nk=v\n[screensaver.vortisk]\nfile=/old/one.bmp\nSpeed= 20\n") << false
        << QByteArray("; mine\n[other]\nk=v\n[screensaver.vortisk]\nFile=/old/one.bmp\nSpeed= 35\ntype=Mov&ing\n"
                      "Extent= 2.5\n");
}

void TestForm5::saveWritesTheKeysInOrder()
{
    QFETCH(QByteArray, before);
    QFETCH(bool, choosePicture);
    QFETCH(QByteArray, after);
    if (!before.isEmpty())
        writeSettings(before);
    DialogRun run;
    vortisk::Form5& f = run.form;
    if (choosePicture) {
        press(f.Command3);
        QVERIFY(clickEntry(viewOf(f.File1), "Zeta.Bmp"));
    }
    // One press turns the default "Expand&ing" into the "Mov&ing" that all rows expect.
    press(f.Command1);
    press(f.Command5);
    typeInto(editOf(f.Text3), "35");
    press(f.Command6);
    typeInto(editOf(f.Combo2), "2.5");
    press(f.Command4);
    QVERIFY(workspace_->messages.empty());
    QVERIFY(run.program.ended());
    // The successful save is what carries the typed extent into the globals.
    QCOMPARE(run.globals.Extent, 2.5f);
    // Changes nothing in rows without "@". The path is inserted as UTF-8, the form in which it
    // stands in the file.
    QCOMPARE(settingsBytes(), after.replace("@", work("Zeta.Bmp").toUtf8()));
}

void TestForm5::exitWritesNothing_data()
{
    QTest::addColumn<bool>("closeCommand");
    QTest::newRow("E&xit") << false;
    QTest::newRow("close command") << true;
}

// Changes everything the dialog can save, then leaves without Ok, through the Exit button or
// through the window's close command. Both must end the program and drop the changes.
void TestForm5::exitWritesNothing()
{
    QFETCH(bool, closeCommand);
    QFile fixture(QFINDTESTDATA("testdata/crlf_other_sections.ini"));
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    // Opened without the text flag, so the line ends are read as they are and the comparison at
    // the end covers them too.
    const QByteArray before = fixture.readAll();
    writeSettings(before);
    DialogRun run;
    vortisk::Form5& f = run.form;
    press(f.Command3);
    QVERIFY(clickEntry(viewOf(f.File1), "a.bmp"));
    press(f.Command1);
    press(f.Command5);
    typeInto(editOf(f.Text3), "99");
    press(f.Command6);
    typeInto(editOf(f.Combo2), "5");
    if (closeCommand)
        widgetOf(f)->close();
    else
        press(f.Command2);
    QVERIFY(run.program.ended());
    QCOMPARE(settingsBytes(), before);
}

// Saving can fail after the checks have passed. The user must then be told where and why, and the
// dialog must stay open with what was typed.
void TestForm5::failedSaveKeepsTheDialogOpen()
{
    // A regular file where the settings folder should be: the folder cannot be made.
    const QString blocker = workspace_->path("not-a-folder");
    workspace_->makeFile(blocker, "BM");
    // Must come before the DialogRun, so that the run has this place for its settings from the
    // start.
    config_->pointAt(QFile::encodeName(blocker));
    DialogRun run;
    press(run.form.Command6);
    // Within the range from 1.2 to 6, so the one message that appears comes from the failed write
    // and not from the extent check.
    typeInto(editOf(run.form.Combo2), "3");
    press(run.form.Command4);
    QCOMPARE(workspace_->messages.size(), std::size_t(1));
    const QString prompt = QString::fromStdString(workspace_->messages[0].first);
    QVERIFY2(prompt.contains(blocker + "/vortisk.ini"), qPrintable(prompt));
    // The text has a second part after a line break, which must not be empty: the first part names
    // the file, the rest gives the reader more than the path.
    QVERIFY2(prompt.contains('\n') && prompt.section('\n', 1).size() > 0, qPrintable(prompt));
    QCOMPARE(workspace_->messages[0].second, std::string("SCRNSAVE :vortisk"));
    QVERIFY(!run.program.ended());
    QVERIFY(widgetOf(run.form)->isVisible());
    // The extent in use changes only when a save succeeds, so it is still 4. The box keeps the
    // typed 3, unlike after a refused extent, so the user can try again.
    QCOMPARE(run.globals.Extent, 4.0f);
    QCOMPARE(run.form.Combo2.text(), std::string("3"));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file in the way must not be replaced or overwritten by the attempt to make a folder
    // there.
    QCOMPARE(file.readAll(), QByteArray("BM"));
}

// These tests show real widgets, so they need the full QApplication that this macro creates.
QTEST_MAIN(TestForm5)
#include "tst_form5.moc"
