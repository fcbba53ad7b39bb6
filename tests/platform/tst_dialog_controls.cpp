// The dialog controls: text box, command button, frame, combo box, the three
// lists and the message box, each as its events reach a window's procedures,
// and as screen readers hear them.

#include "platform/ComboBox.h"
#include "platform/CommandButton.h"
#include "platform/DirListBox.h"
#include "platform/DriveListBox.h"
#include "platform/FileListBox.h"
#include "platform/Frame.h"
#include "platform/Label.h"
#include "platform/MessageBox.h"
#include "platform/Program.h"
#include "platform/TextBox.h"
#include "platform/Volume.h"
#include "platform/Window.h"
#include "support/RowNamed.h"
#include "support/TestClock.h"
#include "support/ToolkitAccess.h"
#include "support/Workspace.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Drives a window holding one or more of the dialog controls and checks both what the widgets show
// and which events reach the window's handlers. The handlers append a line to one shared log, so a
// test clears the log, acts through Qt's simulated mouse and keys or through the control's own
// setters, and compares the whole log, which proves order as well as content. A fresh folder tree
// with a fixed set of files, volumes and collected messages stands behind each test. The window
// must be shown before handlers are expected to run, since events stay silent until Load.
class ControlsWindow : public platform::Window {
public:
    ControlsWindow()
    {
        move(1125, 1545, 7365, 4020);
        // Positions and sizes are in fifteenths of a pixel, relative to the parent: Inside, at
        // 150, 300 with size 1500 by 300, is expected at pixel 10, 20 with size 100 by 20 inside
        // Panel.
        Panel.move(300, 600, 3000, 1500);
        Inside.move(150, 300, 1500, 300);
        Button.move(4000, 100, 1300, 375);
        Files.move(4000, 600, 2400, 2400);
        Folders.move(100, 2200, 2600, 1500);
        Drives.move(2800, 3500, 2600, 315);
        Dropdown.move(4000, 3100, 2400, 300);
        Simple.setStyle(platform::ComboBox::Style::Simple);
        // Only 300 high, which is 20 pixels, so the edit line takes all of it and the list below
        // stays hidden. Tall has 1200, or 80 pixels, and shows its list.
        Simple.move(100, 100, 1000, 300);
        Tall.setStyle(platform::ComboBox::Style::Simple);
        Tall.move(1200, 100, 1200, 1200);
        Edit.onChange = [this] { log.push_back("Edit " + Edit.text()); };
        Button.onClick = [this] { log.push_back("Click"); };
        Dropdown.onChange = [this] { log.push_back("Change " + Dropdown.text()); };
        Dropdown.onClick = [this] { log.push_back("ComboClick " + Dropdown.text()); };
        // Reads the entry back through listIndex, so the log also proves that the index has
        // already moved when Click runs.
        Files.onClick = [this] { log.push_back("FileClick " + Files.list(Files.listIndex())); };
        Files.onDblClick = [this] { log.push_back("FileDblClick"); };
        Folders.onChange = [this] { log.push_back("Folder " + Folders.path()); };
        Drives.onChange = [this] { log.push_back("Drive " + Drives.drive()); };
        // Writes to Edit before logging its own end, so the order of the two entries tells whether
        // Change runs inside the write or after Load.
        onLoad = [this] {
            Edit.setText("loaded");
            log.push_back("Load ends");
        };
    }

    // Must stay declared before Inside, which takes it as its parent in its initialiser.
    platform::Frame Panel{*this};
    platform::TextBox Inside{*this, Panel};
    platform::TextBox Edit{*this};
    platform::CommandButton Button{*this};
    platform::ComboBox Dropdown{*this};
    platform::ComboBox Simple{*this};
    platform::ComboBox Tall{*this};
    platform::FileListBox Files{*this};
    platform::DirListBox Folders{*this};
    platform::DriveListBox Drives{*this};
    platform::Label Caption{*this};
    std::vector<std::string> log;
};

// Members are built in this order and destroyed in reverse: the program takes a reference to the
// clock, and the window goes before both.
struct ControlsRun {
    support::TestClock clock;
    platform::Program program{"/c", false, clock};
    ControlsWindow window;
};

// What a screen reader is told of the widget.
QString nameHeard(QWidget* widget)
{
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

QAccessible::Role roleHeard(QWidget* widget)
{
    return QAccessible::queryAccessibleInterface(widget)->role();
}

// Reads the rows from the view's model and not from the control, so a test can tell what is shown
// from what the control answers.
QStringList rows(QAbstractItemView* view)
{
    QStringList result;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        result << view->model()->index(row, 0).data().toString();
    return result;
}

} // namespace

// Qt Test runs each slot as a test, except init and cleanup, which it calls around each test and
// each data row, and the slots ending in _data, which fill the table for the test of the same
// name.
class DialogControlsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void textBoxChangeFollowsEditsAndWrites();
    void noEventsBeforeLoad();
    void buttonCaptionAndClick_data();
    void buttonCaptionAndClick();
    void keysOnTheFocusedButton_data();
    void keysOnTheFocusedButton();
    void frameHoldsItsChildren();
    void comboChangeAndClick();
    void simpleComboHasNoButton();
    void fileListFillsWhenShown();
    void fileListClickAndDoubleClick();
    void fileListFocusChoosesNothing_data();
    void fileListFocusChoosesNothing();
    void fileListRefusesMissingFolder();
    void bigFolderFillsInOneGo();
    void folderListShowsAncestorsThenSubfolders();
    void folderListOpensOnDoubleClick();
    void driveListShowsVolumes();
    void workingFolderDeeperThanThePathLimit();
    void messageBoxGoesToTheHandler();
    void messageBoxFitsItsTitleAndGivesTheFocusBack();
    void labelNamesItsControls();
    void rolesAndTheFolderListsName();

private:
    // One test object serves all the tests, so this is built anew in init and dropped in cleanup
    // to keep files and messages from leaking into the next test.
    std::unique_ptr<support::Workspace> workspace_;
};

// The names are chosen for the lists: upper and lower case mixed for matching and sorting, a dot
// file and a dot folder that must not be listed, and folders beside files.
void DialogControlsTest::init()
{
    workspace_ = std::make_unique<support::Workspace>();
    for (const char* name : {"work/b.bmp", "work/A.BMP", "work/x.txt", "work/.h.bmp", "work/Sub/y.bmp", "work/.git/z",
                             "work/alpha/z", "other/q.bmp"})
        workspace_->makeFile(QString::fromLatin1(name));
    workspace_->enter("work");
    // The first volume has no label, the second has one, so the drive list shows both forms. The
    // work folder lies outside the second and so belongs to "/".
    workspace_->setDrives({{"/", ""}, {workspace_->path("other").toStdString(), "OTHER"}});
}

// Runs after a failed test too. The windows are locals of the test functions, so they are gone
// before their folders are dropped.
void DialogControlsTest::cleanup()
{
    workspace_.reset();
}

void DialogControlsTest::textBoxChangeFollowsEditsAndWrites()
{
    ControlsRun run;
    run.window.Show();
    auto& log = run.window.log;
    // The write inside Load ran its Change before Load went on.
    QCOMPARE(log, (std::vector<std::string>{"Edit loaded", "Load ends"}));
    // Drops the entries made by Load, so that the comparison at the end holds only what the test
    // itself causes.
    log.clear();
    auto* edit = qobject_cast<QLineEdit*>(widgetOf(run.window.Edit));
    QCOMPARE(edit->text(), QStringLiteral("loaded"));
    // Writing the text that is already there is no change and must log nothing.
    run.window.Edit.setText("loaded");
    QVERIFY(log.empty());
    run.window.Edit.setText("new");
    QCOMPARE(edit->text(), QStringLiteral("new"));
    // Puts the caret at the end so the keys append: "new" becomes "newe", then "newer", and
    // Backspace takes it back to "newe", with one Change for each step.
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClicks(edit, "er");
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(log, (std::vector<std::string>{"Edit new", "Edit newe", "Edit newer", "Edit newe"}));
    QCOMPARE(run.window.Edit.text(), std::string("newe"));
}

// Values set before Show raise no events, yet must survive until the widgets are there. Edit is
// left out of the checks after Show because Load overwrites it with "loaded".
void DialogControlsTest::noEventsBeforeLoad()
{
    ControlsRun run;
    run.window.Edit.setText("early");
    run.window.Dropdown.setText("early");
    run.window.Folders.setPath(workspace_->path("work/Sub").toStdString());
    QVERIFY(run.window.log.empty());
    run.window.Show();
    QCOMPARE(qobject_cast<QComboBox*>(widgetOf(run.window.Dropdown))->currentText(), QStringLiteral("early"));
    QCOMPARE(QString::fromStdString(run.window.Folders.path()), workspace_->path("work/Sub"));
}

// A key of 0 marks a caption without an ampersand, for which no shortcut is expected.
void DialogControlsTest::buttonCaptionAndClick_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("key");
    QTest::newRow("access key O") << "&Ok" << int(Qt::Key_O);
    QTest::newRow("access key inside") << "Select Pictu&re" << int(Qt::Key_R);
    QTest::newRow("none") << "Select again" << 0;
}

void DialogControlsTest::buttonCaptionAndClick()
{
    QFETCH(QString, caption);
    QFETCH(int, key);
    ControlsRun run;
    run.window.Button.setCaption(caption.toStdString());
    run.window.Show();
    // Shortcuts and focus work only in the active window, so the access key below would be lost
    // without this wait.
    QVERIFY(QTest::qWaitForWindowActive(widgetOf(run.window)));
    auto* button = qobject_cast<QPushButton*>(widgetOf(run.window.Button));
    QCOMPARE(button->text(), caption);
    // A default button would be pressed by Enter from another control of a dialog; here only the
    // focused button may answer it.
    QVERIFY(!button->autoDefault() && !button->isDefault());
    run.window.log.clear();
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(run.window.log, std::vector<std::string>{"Click"});
    // Qt derives the shortcut from the letter after the ampersand: "Select Pictu&re" gives Alt+R,
    // and a caption without one gives an empty sequence.
    QCOMPARE(QKeySequence::mnemonic(button->text()), key ? QKeySequence(Qt::ALT | Qt::Key(key)) : QKeySequence());
    if (key) {
        // The access key presses the button, and the button takes the focus from the text box.
        widgetOf(run.window.Edit)->setFocus();
        QTest::keyClick(widgetOf(run.window), Qt::Key(key), Qt::AltModifier);
        // The log still holds the mouse click, so the access key's click makes two entries. The
        // check retries while events run, as the click need not have arrived when the key call
        // returns.
        QTRY_COMPARE(run.window.log.size(), std::size_t(2));
        QCOMPARE(QApplication::focusWidget(), button);
    }
}

// The clicks column is the number of Click entries expected when the button has the focus. Qt
// tells the main Enter key (Key_Return) from the keypad's (Key_Enter), so each has its row.
void DialogControlsTest::keysOnTheFocusedButton_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("clicks");
    QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier) << 1;
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier) << 1;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 1;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier) << 0;
    QTest::newRow("Ctrl+Enter") << int(Qt::Key_Return) << int(Qt::ControlModifier) << 0;
}

void DialogControlsTest::keysOnTheFocusedButton()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, clicks);
    ControlsRun run;
    run.window.Show();
    QVERIFY(QTest::qWaitForWindowActive(widgetOf(run.window)));
    auto* button = qobject_cast<QPushButton*>(widgetOf(run.window.Button));
    auto* edit = qobject_cast<QLineEdit*>(widgetOf(run.window.Edit));
    run.window.log.clear();
    // In a text box the key presses no button.
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // Counts only Click entries, because Space typed into the text box rightly logs a change of
    // its text.
    QCOMPARE(std::count(run.window.log.begin(), run.window.log.end(), "Click"), 0);
    run.window.log.clear();
    button->setFocus();
    QTest::keyClick(button, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // Builds a vector of that many "Click" entries: with 0 it is empty, so the Escape and
    // Ctrl+Enter rows also prove that nothing else was logged.
    QCOMPARE(run.window.log, std::vector<std::string>(std::size_t(clicks), "Click"));
}

void DialogControlsTest::frameHoldsItsChildren()
{
    ControlsRun run;
    run.window.Show();
    QWidget* panel = widgetOf(run.window.Panel);
    QWidget* inside = widgetOf(run.window.Inside);
    QCOMPARE(inside->parentWidget(), panel);
    // Relative to the frame, not the window: 150, 300 divided by 15 gives 10, 20, without Panel's
    // own position added.
    QCOMPARE(inside->geometry(), QRect(10, 20, 100, 20));
    run.window.Panel.setBackColor(platform::rgb(64, 64, 64));
    QCOMPARE(panel->palette().color(QPalette::Window), QColor(64, 64, 64));
    // Qt does not paint a child widget's background from its palette unless this is set, so the
    // colour alone would not show.
    QVERIFY(panel->autoFillBackground());
    run.window.Panel.setVisible(false);
    // Hiding the frame hides the child's widget, but the child's own visible setting stays true,
    // which is why it comes back with the frame.
    QVERIFY(!inside->isVisible());
    QVERIFY(run.window.Inside.visible());
    run.window.Panel.setVisible(true);
    QVERIFY(inside->isVisible());
}

// Tells the two events apart: text set by code or typed raises Change, while picking an entry from
// the popup raises Click and no Change.
void DialogControlsTest::comboChangeAndClick()
{
    ControlsRun run;
    run.window.Show();
    platform::ComboBox& combo = run.window.Dropdown;
    combo.addItem("*.Bmp");
    combo.addItem("*.*");
    auto& log = run.window.log;
    log.clear();
    // Matches an entry of the list, yet must be logged as a Change and not as a Click.
    combo.setText("*.Bmp");
    auto* box = qobject_cast<QComboBox*>(widgetOf(combo));
    QVERIFY(box->isEditable());
    QCOMPARE(box->count(), 2);
    QCOMPARE(box->currentText(), QStringLiteral("*.Bmp"));
    // With the old text selected the first key replaces it, so the changes run "*", "*.", "*.t"
    // instead of growing from "*.Bmp".
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), "*.t");
    // Return neither adds the typed text to the list nor takes it away.
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    QCOMPARE(box->count(), 2);
    // Checked beside the widget's count, since the control and its widget must agree on the number
    // of entries.
    QCOMPARE(combo.listCount(), 2);
    box->showPopup();
    // The rectangle of row 1 is only good for a click once the popup has been laid out and shown.
    QVERIFY(QTest::qWaitForWindowExposed(box->view()->window()));
    QTest::mouseClick(box->view()->viewport(), Qt::LeftButton, {},
                      box->view()->visualRect(box->view()->model()->index(1, 0)).center());
    QCOMPARE(log, (std::vector<std::string>{"Change *.Bmp", "Change *", "Change *.", "Change *.t", "ComboClick *.*"}));
    QCOMPARE(combo.text(), std::string("*.*"));
}

// In the simple style the edit line and the list are separate child widgets of a plain container,
// so the tests find them by type instead of casting to QComboBox.
void DialogControlsTest::simpleComboHasNoButton()
{
    ControlsRun run;
    // Added before the widgets exist, so the count checked below proves that Show carries the
    // entries over.
    run.window.Tall.addItem("one");
    run.window.Tall.addItem("two");
    run.window.Show();
    QVERIFY(!qobject_cast<QComboBox*>(widgetOf(run.window.Simple)));
    auto* short_ = widgetOf(run.window.Simple);
    // The width is rounded to the nearest pixel: 1000 / 15 is 66.67 and gives 67, while the height
    // of 300 gives exactly 20.
    QCOMPARE(short_->findChild<QLineEdit*>()->geometry(), QRect(0, 0, 67, 20));
    // Asked relative to the container, so the answer is the list's own state whether or not the
    // window is on screen.
    QVERIFY(!short_->findChild<QListWidget*>()->isVisibleTo(short_));
    auto* tall = widgetOf(run.window.Tall);
    auto* list = tall->findChild<QListWidget*>();
    QVERIFY(list->isVisibleTo(tall));
    QCOMPARE(list->count(), 2);
    run.window.Tall.onClick = [&] { run.window.log.push_back("TallClick " + run.window.Tall.text()); };
    run.window.log.clear();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    QCOMPARE(run.window.log, std::vector<std::string>{"TallClick two"});
    QCOMPARE(tall->findChild<QLineEdit*>()->text(), QStringLiteral("two"));
}

// A hidden list puts off filling its view but still answers listCount and list from the folder.
// Showing it, or changing the pattern or path while it is shown, fills the view at once.
void DialogControlsTest::fileListFillsWhenShown()
{
    ControlsRun run;
    platform::FileListBox& files = run.window.Files;
    files.setVisible(false);
    run.window.Show();
    QCOMPARE(QString::fromStdString(files.path()), workspace_->path("work"));
    auto* view = qobject_cast<QListView*>(widgetOf(files));
    files.setPattern("*.bmp");
    // Nobody can see it: the view waits, while the list answers.
    QCOMPARE(view->model()->rowCount(), 0);
    // "*.bmp" matches A.BMP as well as b.bmp, so case is ignored; .h.bmp is left out as hidden.
    QCOMPARE(files.listCount(), 2);
    QCOMPARE(files.list(0), std::string("A.BMP"));
    files.setVisible(true);
    QCOMPARE(rows(view), (QStringList{"A.BMP", "b.bmp"}));
    files.setPattern("*.*");
    QCOMPARE(rows(view), (QStringList{"A.BMP", "b.bmp", "x.txt"}));
    // The closing slash is dropped from the path that is kept, as the next check shows.
    QVERIFY(files.setPath(workspace_->path("work/Sub/").toStdString()));
    QCOMPARE(QString::fromStdString(files.path()), workspace_->path("work/Sub"));
    QCOMPARE(rows(view), QStringList{"y.bmp"});
    // -1 stands for no entry chosen; filling the list must not choose one.
    QCOMPARE(files.listIndex(), -1);
}

// A Click comes from the mouse, from an arrow key and from setListIndex alike. The rows are sorted
// without regard to case: A.BMP is 0, b.bmp 1, x.txt 2.
void DialogControlsTest::fileListClickAndDoubleClick()
{
    ControlsRun run;
    run.window.Show();
    platform::FileListBox& files = run.window.Files;
    auto* view = qobject_cast<QListView*>(widgetOf(files));
    auto& log = run.window.log;
    log.clear();
    const QPoint second = view->visualRect(rowNamed(view, "b.bmp")).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, second);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, second);
    // Taking the focus with an entry already chosen adds nothing to the log; the next FileClick
    // comes from the Up key.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Up);
    files.setListIndex(2);
    // The entry that is selected already clicks again; a double click on it is one Click, then DblClick.
    const QPoint third = view->visualRect(rowNamed(view, "x.txt")).center();
    // Of the three x.txt entries expected, the first comes from setListIndex and the other two
    // from these clicks. The double click adds only FileDblClick, its Click being the one logged
    // just before.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, third);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, third);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, third);
    QCOMPARE(log,
             (std::vector<std::string>{"FileClick b.bmp", "FileDblClick", "FileClick A.BMP", "FileClick x.txt",
                                       "FileClick x.txt", "FileClick x.txt", "FileDblClick"}));
    QCOMPARE(files.listIndex(), 2);
    QCOMPARE(view->currentIndex().row(), 2);
    // Hidden and shown again, it keeps its entry.
    files.setVisible(false);
    files.setVisible(true);
    QCOMPARE(view->currentIndex().row(), 2);
    QCOMPARE(files.listIndex(), 2);
}

void DialogControlsTest::fileListFocusChoosesNothing_data()
{
    // What follows the focus arriving by Tab: "" nothing, or a key that selects an entry.
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("clicked");
    // A key of 0 means that none is pressed, so the row checks the focus by itself.
    QTest::newRow("focus alone") << 0 << "";
    QTest::newRow("Space selects the focused entry") << int(Qt::Key_Space) << "A.BMP";
    // Down moves on from the focus rectangle on A.BMP, so the second entry is chosen and not the
    // first.
    QTest::newRow("Down selects the next one") << int(Qt::Key_Down) << "b.bmp";
    QTest::newRow("End selects the last one") << int(Qt::Key_End) << "x.txt";
    QTest::newRow("Enter selects none") << int(Qt::Key_Return) << "";
}

// Qt's current index and the control's list index differ here on purpose: the focus puts the first
// on row 0 while the second stays -1 until a key selects.
void DialogControlsTest::fileListFocusChoosesNothing()
{
    QFETCH(int, key);
    QFETCH(QString, clicked);
    ControlsRun run;
    run.window.Show();
    QVERIFY(QTest::qWaitForWindowActive(widgetOf(run.window)));
    platform::FileListBox& files = run.window.Files;
    auto* view = qobject_cast<QListView*>(widgetOf(files));
    run.window.log.clear();
    view->setFocus(Qt::TabFocusReason);
    QVERIFY(view->hasFocus());
    // The focus rectangle shows on the first entry, and nothing is selected.
    QCOMPARE(view->currentIndex().row(), 0);
    QVERIFY(view->selectionModel()->selectedIndexes().isEmpty());
    if (key)
        QTest::keyClick(view, Qt::Key(key));
    if (clicked.isEmpty()) {
        QVERIFY(run.window.log.empty());
        QCOMPARE(files.listIndex(), -1);
        return;
    }
    QCOMPARE(run.window.log, std::vector<std::string>{"FileClick " + clicked.toStdString()});
    QCOMPARE(QString::fromStdString(files.list(files.listIndex())), clicked);
}

// setPath returns false and keeps the old folder, both for a path that does not exist and for one
// that names a file.
void DialogControlsTest::fileListRefusesMissingFolder()
{
    ControlsRun run;
    run.window.Show();
    platform::FileListBox& files = run.window.Files;
    QVERIFY(!files.setPath(workspace_->path("nowhere").toStdString()));
    QCOMPARE(QString::fromStdString(files.path()), workspace_->path("work"));
    QVERIFY(!files.setPath(workspace_->path("work/x.txt").toStdString()));
    // Still A.BMP, b.bmp and x.txt: a refused path must not empty the list.
    QCOMPARE(files.listCount(), 3);
}

// Guards the speed with large folders by counting the model's signals: adding row by row would
// send thousands, one refill sends a single reset or insert.
void DialogControlsTest::bigFolderFillsInOneGo()
{
    const QString big = workspace_->path("big");
    QDir().mkpath(big);
    for (int i = 0; i < 3000; ++i) {
        // Padding to five digits makes the order by name equal the order by number, so row 2999 is
        // p02999.bmp; unpadded, p1000 would sort before p2.
        QFile file(big + QStringLiteral("/p%1.bmp").arg(i, 5, 10, QLatin1Char('0')));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    ControlsRun run;
    run.window.Show();
    auto* view = qobject_cast<QListView*>(widgetOf(run.window.Files));
    int resets = 0;
    int inserts = 0;
    // Connected after Show, so the first fill with the work folder is not counted.
    QObject::connect(view->model(), &QAbstractItemModel::modelReset, view, [&] { ++resets; });
    QObject::connect(view->model(), &QAbstractItemModel::rowsInserted, view, [&] { ++inserts; });
    QVERIFY(run.window.Files.setPath(big.toStdString()));
    QCOMPARE(view->model()->rowCount(), 3000);
    QCOMPARE(resets + inserts, 1);
    // Lets the view measure one row and use that size for the others, instead of measuring all
    // 3000.
    QVERIFY(view->uniformItemSizes());
    QCOMPARE(view->model()->index(2999, 0).data().toString(), QStringLiteral("p02999.bmp"));
}

void DialogControlsTest::folderListShowsAncestorsThenSubfolders()
{
    ControlsRun run;
    run.window.Folders.setBackColor(platform::rgb(255, 255, 128));
    run.window.Folders.setForeColor(platform::rgb(0, 0, 128));
    run.window.Show();
    auto* tree = qobject_cast<QTreeWidget*>(widgetOf(run.window.Folders));
    QCOMPARE(tree->palette().color(QPalette::Base), QColor(255, 255, 128));
    QCOMPARE(tree->palette().color(QPalette::Text), QColor(0, 0, 128));
    // Each entry with its depth: the ancestors one below the other, then the subfolders.
    QStringList shown;
    // The iterator visits a parent before its children, so the entries come in the order they are
    // seen, and the count of parents gives the depth.
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        int depth = 0;
        for (QTreeWidgetItem* up = (*it)->parent(); up; up = up->parent())
            ++depth;
        shown << QString(depth, '.') + (*it)->text(0);
    }
    QStringList expected{"/"};
    // Skipping empty parts drops the piece before the leading slash. For /a/work the list expected
    // is "/", ".a", "..work", "...alpha", "...Sub".
    const QStringList parts = workspace_->path("work").split('/', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < parts.size(); ++i)
        expected << QString(i + 1, '.') + parts[i];
    // One level below the current folder, sorted without regard to case; .git must not appear.
    expected << QString(parts.size() + 1, '.') + "alpha" << QString(parts.size() + 1, '.') + "Sub";
    QCOMPARE(shown, expected);
    QCOMPARE(tree->currentItem()->text(0), QStringLiteral("work"));
    // listCount and list cover the subfolders only, not the ancestors the tree shows above them,
    // and list gives full paths.
    QCOMPARE(run.window.Folders.listCount(), 2);
    QCOMPARE(QString::fromStdString(run.window.Folders.list(1)), workspace_->path("work/Sub"));
}

// A single click only selects; a double click or Enter opens the folder and raises Change. A
// folder that cannot be opened gives a message and leaves path and log as they were.
void DialogControlsTest::folderListOpensOnDoubleClick()
{
    ControlsRun run;
    run.window.Show();
    auto* tree = qobject_cast<QTreeWidget*>(widgetOf(run.window.Folders));
    auto& log = run.window.log;
    log.clear();
    const QModelIndex sub = rowNamed(tree, "Sub");
    // The click goes to a point of the viewport, so the row must be scrolled into view first.
    tree->scrollTo(sub);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(sub).center());
    QVERIFY(log.empty());
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(sub).center());
    QCOMPARE(log, std::vector<std::string>{"Folder " + workspace_->path("work/Sub").toStdString()});
    // Enter on an ancestor opens it too.
    const QModelIndex up = rowNamed(tree, "work");
    tree->setCurrentIndex(up);
    QTest::keyClick(tree, Qt::Key_Return);
    QCOMPARE(log.back(), "Folder " + workspace_->path("work").toStdString());
    // A folder that went away is reported; the list stays.
    QVERIFY(QDir(workspace_->path("work/alpha")).removeRecursively());
    // Looked up afresh, since opening folders has refilled the tree. The entry is still there
    // although its folder is gone, because the tree does not follow the disk by itself.
    const QModelIndex alpha = rowNamed(tree, "alpha");
    tree->scrollTo(alpha);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(alpha).center());
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(alpha).center());
    QCOMPARE(workspace_->messages.size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(workspace_->messages[0].first),
             "Cannot open the folder " + workspace_->path("work/alpha") + ": it does not exist.");
    QCOMPARE(workspace_->messages[0].second, std::string(platform::Program::Title));
    QCOMPARE(QString::fromStdString(run.window.Folders.path()), workspace_->path("work"));
    // Only the openings of Sub and work; the failed one raised no Change.
    QCOMPARE(log.size(), std::size_t(2));
}

void DialogControlsTest::driveListShowsVolumes()
{
    ControlsRun run;
    run.window.Show();
    platform::DriveListBox& drives = run.window.Drives;
    auto* box = qobject_cast<QComboBox*>(widgetOf(drives));
    QVERIFY(!box->isEditable());
    QCOMPARE(box->count(), 2);
    QCOMPARE(box->itemText(1), workspace_->path("other") + " [OTHER]");
    QCOMPARE(drives.drive(), std::string("/"));
    QCOMPARE(drives.listIndex(), 0);
    auto& log = run.window.log;
    log.clear();
    // A path inside a volume chooses that volume, even when it names a file. The next call finds
    // it already chosen, so the two together log one Change.
    QVERIFY(drives.setDrive(workspace_->path("other/q.bmp").toStdString()));
    QVERIFY(drives.setDrive(workspace_->path("other").toStdString()));
    QCOMPARE(log, std::vector<std::string>{"Drive " + workspace_->path("other").toStdString() + " [OTHER]"});
    QCOMPARE(box->currentIndex(), 1);
    // A bare file name leads to no volume: it is refused and the choice stays.
    QVERIFY(!drives.setDrive("SUN.BMP"));
    QCOMPARE(drives.listIndex(), 1);
}

// The drive and every folder of the chain can be named, though the full path
// cannot be opened: they are shown, and opening deeper is reported.
void DialogControlsTest::workingFolderDeeperThanThePathLimit()
{
    const std::string level(200, 'd');
    // With a PATH_MAX of 4096 this is 20 + 2 = 22 levels of 201 characters each, slash included:
    // 4422, over the limit before the folders above are counted.
    const int levels = PATH_MAX / 200 + 2;
    workspace_->enter("work");
    for (int i = 0; i < levels; ++i) {
        // Made and entered by its short name one level at a time, because a call with the full
        // path would be refused as too long.
        QCOMPARE(::mkdir(level.c_str(), 0700), 0);
        QCOMPARE(::chdir(level.c_str()), 0);
    }
    QCOMPARE(::mkdir("inner", 0700), 0);
    // Whatever happens, the nest goes again one level at a time.
    struct Nest {
        const std::string& level;
        int levels;
        // A folder must be empty to be removed, so "inner" goes first, then each step up removes
        // the folder just left. Declared before the window, this runs after the window is
        // destroyed, also when a check returns early.
        ~Nest()
        {
            ::rmdir("inner");
            for (int i = 0; i < levels; ++i) {
                if (::chdir("..") == 0)
                    ::rmdir(level.c_str());
            }
        }
    } nest{level, levels};
    // Given no buffer, getcwd allocates one as long as the path needs; a buffer of PATH_MAX would
    // be too short. It comes from malloc, hence std::free.
    const std::unique_ptr<char, decltype(&std::free)> deep(::getcwd(nullptr, 0), &std::free);
    QVERIFY(deep && std::string(deep.get()).size() > PATH_MAX);

    ControlsRun run;
    run.window.Show();
    QCOMPARE(run.window.Drives.drive(), std::string("/"));
    QCOMPARE(qobject_cast<QComboBox*>(widgetOf(run.window.Drives))->currentText(), QStringLiteral("/"));
    QCOMPARE(run.window.Folders.path(), std::string(deep.get()));
    auto* tree = qobject_cast<QTreeWidget*>(widgetOf(run.window.Folders));
    QStringList shown;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        shown << (*it)->text(0);
    const QStringList parts = QString::fromStdString(deep.get()).split('/', Qt::SkipEmptyParts);
    QCOMPARE(shown, QStringList{"/"} + parts + QStringList{"inner"});
    // The levels share one name, so this tells the current entry from "inner" and the ancestors
    // above the nest, not one level from another.
    QCOMPARE(tree->currentItem()->text(0), QString::fromStdString(level));

    const QModelIndex inner = rowNamed(tree, "inner");
    tree->scrollTo(inner);
    tree->setCurrentIndex(inner);
    QTest::keyClick(tree, Qt::Key_Return);
    QCOMPARE(workspace_->messages.size(), std::size_t(1));
    QVERIFY2(
        QString::fromStdString(workspace_->messages[0].first).endsWith(": its path is longer than the system allows."),
        workspace_->messages[0].first.c_str());
    QCOMPARE(run.window.Folders.path(), std::string(deep.get()));
}

// With a handler set, MsgBox hands it the text and title. A call without a title gets the
// program's own.
void DialogControlsTest::messageBoxGoesToTheHandler()
{
    platform::MsgBox("Extent is Too much");
    QCOMPARE(workspace_->messages.size(), std::size_t(1));
    QCOMPARE(workspace_->messages[0],
             std::make_pair(std::string("Extent is Too much"), std::string("SCRNSAVE :vortisk")));
}

void DialogControlsTest::messageBoxFitsItsTitleAndGivesTheFocusBack()
{
    // An empty handler makes MsgBox open a real box.
    platform::setMessageBoxHandler({});
    ControlsRun run;
    run.window.Show();
    QVERIFY(QTest::qWaitForWindowActive(widgetOf(run.window)));
    QWidget* edit = widgetOf(run.window.Edit);
    edit->setFocus();
    QString title;
    int width = 0;
    Qt::WindowFlags flags;
    bool hadTheKeyboard = false;
    // Answers the box as a user would, once it is up and has the keyboard.
    QTimer answer;
    // MsgBox does not return until the box is closed, so the answer must come from a timer running
    // in the box's own event loop. It tries every 10 ms until the box is the active window.
    QObject::connect(&answer, &QTimer::timeout, edit, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || QApplication::activeWindow() != box)
            return;
        // Stopped before the key is sent, so that it cannot fire again while the box closes; the
        // values are read first because the box is gone afterwards.
        answer.stop();
        hadTheKeyboard = true;
        title = box->windowTitle();
        width = box->width();
        flags = box->windowFlags();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    answer.start(10);
    // A box that never gets the keyboard is closed all the same, and the test fails.
    QTimer::singleShot(5000, edit, [] {
        if (QWidget* box = QApplication::activeModalWidget())
            box->close();
    });
    platform::MsgBox("Extent is Too much");
    QCOMPARE(title, QStringLiteral("SCRNSAVE :vortisk"));
    QVERIFY(hadTheKeyboard);
    // Title bars draw their text bold, beside the window's icon and at least its close button.
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    const QFontMetrics metrics(titleFont);
    // Four font heights stand for the icon, the close button and the space around them: a title
    // 200 wide in a font 16 high needs 264.
    const int needed = metrics.horizontalAdvance(title) + 4 * metrics.height();
    QVERIFY2(width >= needed, qPrintable(QString::number(width) + " < " + QString::number(needed)));
    // The mask keeps the window type and strips the hint bits, which the next two checks look at.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    // The window system hands activation back in its own time, so this is retried instead of
    // checked once.
    QTRY_COMPARE(QApplication::activeWindow(), widgetOf(run.window));
    QCOMPARE(QApplication::focusWidget(), edit);
}

// Pairs each control with a function that finds its widget, not with the widget, since there is
// none before Show. For a simple combo box that is the inner edit line, which takes the focus.
void DialogControlsTest::labelNamesItsControls()
{
    ControlsRun run;
    ControlsWindow& window = run.window;
    window.Caption.setCaption("Speed");
    // Each control a label may name, and the widget that takes the focus for it.
    // clang-format off
    const std::vector<std::pair<platform::Control*, std::function<QWidget*()>>> heard = {
        {&window.Edit,   [&] { return widgetOf(window.Edit); }},
        {&window.Inside, [&] { return widgetOf(window.Inside); }},
        {&window.Simple, [&] { return widgetOf(window.Simple)->findChild<QLineEdit*>(); }},
        {&window.Files,  [&] { return widgetOf(window.Files); }},
        {&window.Panel,  [&] { return widgetOf(window.Panel); }},
    };
    // clang-format on
    // Tied before the widgets are there, as a form ties them.
    for (const auto& [control, widget] : heard)
        control->setLabelledBy(window.Caption);
    window.Show();
    for (const auto& [control, widget] : heard)
        QCOMPARE(nameHeard(widget()), QStringLiteral("Speed"));
    // A caption changed later must reach the names already given to the controls, not only the
    // label itself.
    window.Caption.setCaption("Extent");
    for (const auto& [control, widget] : heard)
        QCOMPARE(nameHeard(widget()), QStringLiteral("Extent"));
    // The label shows its caption as before.
    QCOMPARE(widgetOf(window.Caption)->property("text").toString(), QStringLiteral("Extent"));
}

void DialogControlsTest::rolesAndTheFolderListsName()
{
    ControlsRun run;
    ControlsWindow& window = run.window;
    window.Show();
    QCOMPARE(roleHeard(widgetOf(window)), QAccessible::Dialog);
    QCOMPARE(roleHeard(widgetOf(window.Panel)), QAccessible::Grouping);
    // No label stands beside a folder list: it is heard by the folder it shows.
    QCOMPARE(nameHeard(widgetOf(window.Folders)), QString::fromStdString(window.Folders.path()));
    // The name must follow the path when the folder changes, not stay as it was at Show.
    QVERIFY(window.Folders.setPath(workspace_->path("work/Sub").toStdString()));
    QCOMPARE(nameHeard(widgetOf(window.Folders)), workspace_->path("work/Sub"));
    // A window without the dialog's frame is no dialog.
    window.setBorderStyle(platform::Window::BorderStyle::None);
    QVERIFY(roleHeard(widgetOf(window)) != QAccessible::Dialog);
}

// Supplies main with the QApplication that the widgets need.
QTEST_MAIN(DialogControlsTest)
#include "tst_dialog_controls.moc"
