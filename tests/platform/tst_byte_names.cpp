// Names that are not UTF-8: on Linux a name is bytes, and a file or folder so
// named is listed, entered and opened by those bytes, shown as well as may be.

#include "platform/CurrentDrive.h"
#include "platform/DirListBox.h"
#include "platform/FileListBox.h"
#include "platform/Picture.h"
#include "platform/Program.h"
#include "platform/Volume.h"
#include "platform/Window.h"
#include "platform/files/FilePattern.h"
#include "platform/files/FolderListing.h"
#include "support/RowNamed.h"
#include "support/TestClock.h"
#include "support/ToolkitAccess.h"
#include "support/Workspace.h"

#include <QBuffer>
#include <QImage>
#include <QListView>
#include <QTest>
#include <QTreeWidget>

#include <cstdlib>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// "\xff" and "\xfe" begin no UTF-8 sequence.
const std::string PictureName = "a\xff.bmp";
const std::string FolderName = "dir\xfe";
// U+FFFD is the character Qt puts where bytes do not decode, so the tests build the shown name
// from it: "a", this, ".bmp".
const QString Replacement = QString(QChar::ReplacementCharacter);

// Encodes a plain green picture in memory. The size is what tells one test file from another when
// it is loaded again.
QByteArray bitmap(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// Plain POSIX calls take the name as bytes, where QFile would need a QString that cannot hold
// 0xff. A failed check returns from this helper alone, so the caller goes on with the test already
// marked as failed.
void writeFile(const std::string& path, const QByteArray& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    QVERIFY2(fd >= 0, path.c_str());
    QCOMPARE(::write(fd, bytes.constData(), static_cast<std::size_t>(bytes.size())), ssize_t(bytes.size()));
    ::close(fd);
}

// With a null buffer, getcwd allocates one as long as the path needs, which free must release. The
// result is empty when the call fails.
std::string currentFolder()
{
    const std::unique_ptr<char, decltype(&std::free)> path(::getcwd(nullptr, 0), &std::free);
    return path ? std::string(path.get()) : std::string();
}

// A window where the folder list drives the file list: each change of folder hands its path on as
// a std::string, so the bytes never pass through a QString here.
class ListsWindow : public platform::Window {
public:
    ListsWindow()
    {
        move(0, 0, 7000, 4000);
        Files.move(100, 100, 3000, 3000);
        Folders.move(3300, 100, 3000, 3000);
        Folders.onChange = [this] { Files.setPath(Folders.path()); };
    }
    platform::FileListBox Files{*this};
    platform::DirListBox Folders{*this};
};

// Members are built in this order and destroyed in reverse. The clock comes first because the
// program is given it.
struct ListsRun {
    support::TestClock clock;
    platform::Program program{"/c", false, clock};
    ListsWindow window;
};

} // namespace

class ByteNamesTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void listingKeepsTheBytes();
    void pictureOpensByItsBytes();
    void fileListShowsTheNameAndGivesTheBytes();
    void folderListEntersTheFolder();
    void driveKeepsTheFolderItLeft();

private:
    std::string top() const { return workspace_->path().toStdString(); }

    std::unique_ptr<support::Workspace> workspace_;
};

// Lays out two pictures, a text file and a folder with one picture in it, beside "other", which is
// also the second drive. The picture under test is 3 by 2 and the rest 1 by 1.
void ByteNamesTest::init()
{
    workspace_ = std::make_unique<support::Workspace>();
    workspace_->makeFolder("other");
    workspace_->setDrives({{"/", ""}, {top() + "/other", "OTHER"}});
    writeFile(top() + "/" + PictureName, bitmap(3, 2));
    writeFile(top() + "/b.bmp", bitmap(1, 1));
    // The dot ends the hex escape. A digit or a letter from a to f straight after \xfe would be
    // read as part of it.
    writeFile(top() + "/c\xfe.txt", "text");
    QCOMPARE(::mkdir((top() + "/" + FolderName).c_str(), 0755), 0);
    writeFile(top() + "/" + FolderName + "/inner\xff.bmp", bitmap(1, 1));
    workspace_->enter("other");
}

void ByteNamesTest::cleanup()
{
    // The toolkit cannot remove what it cannot name.
    for (const std::string& file : {PictureName, std::string("c\xfe.txt"), FolderName + "/inner\xff.bmp"})
        ::unlink((top() + "/" + file).c_str());
    ::rmdir((top() + "/" + FolderName).c_str());
    // Comes last, when the names above are gone. rmdir takes an empty folder only, so the inner
    // file had to be unlinked before its folder.
    workspace_.reset();
}

void ByteNamesTest::listingKeepsTheBytes()
{
    // The case of the pattern does not matter: "*.Bmp" finds both names ending in ".bmp".
    QCOMPARE(platform::fileNames(top(), platform::FilePattern("*.Bmp")),
             (std::vector<std::string>{PictureName, "b.bmp"}));
    // The "?" has to match the lone 0xff byte, and the semicolon joins two patterns. "b.bmp" fits
    // neither.
    QCOMPARE(platform::fileNames(top(), platform::FilePattern("A?.BMP;*.txt")),
             (std::vector<std::string>{PictureName, "c\xfe.txt"}));
    QCOMPARE(platform::subfolderNames(top()), (std::vector<std::string>{FolderName, "other"}));
    QCOMPARE(platform::folderProblem(top() + "/" + FolderName), std::string());
    QCOMPARE(platform::folderAncestors(top() + "/" + FolderName).back(), top() + "/" + FolderName);
    // The ".." step and the closing slash both go, while the 0xfe byte stays as it was.
    QCOMPARE(platform::cleanFolderPath(top() + "/" + FolderName + "/../" + FolderName + "/"), top() + "/" + FolderName);
}

void ByteNamesTest::pictureOpensByItsBytes()
{
    const auto picture = platform::LoadPicture(top() + "/" + PictureName);
    QVERIFY(picture);
    QCOMPARE(picture->width(), 3);
    QCOMPARE(picture->height(), 2);
    // The name shown in its place leads nowhere.
    QVERIFY(!platform::LoadPicture(top() + "/a" + Replacement.toStdString() + ".bmp"));
}

void ByteNamesTest::fileListShowsTheNameAndGivesTheBytes()
{
    ListsRun run;
    platform::FileListBox& files = run.window.Files;
    QVERIFY(files.setPath(top()));
    files.setPattern("*.Bmp");
    run.window.Show();
    auto* view = qobject_cast<QListView*>(widgetOf(files));
    QCOMPARE(view->model()->rowCount(), 2);
    QCOMPARE(view->model()->index(0, 0).data().toString(), "a" + Replacement + ".bmp");
    files.setListIndex(0);
    // The view shows the replacement character, but the control gives back the real byte, so the
    // path put together below can be opened.
    QCOMPARE(files.list(files.listIndex()), PictureName);
    QVERIFY(platform::LoadPicture(files.path() + "/" + files.list(0)));
}

void ByteNamesTest::folderListEntersTheFolder()
{
    ListsRun run;
    platform::DirListBox& folders = run.window.Folders;
    QVERIFY(folders.setPath(top()));
    run.window.Show();
    QCOMPARE(folders.list(0), top() + "/" + FolderName);
    auto* tree = qobject_cast<QTreeWidget*>(widgetOf(folders));
    const QModelIndex entry = rowNamed(tree, "dir" + Replacement);
    QVERIFY(entry.isValid());
    // The click is aimed at the entry's rectangle in the viewport, so the entry must be scrolled
    // into view first.
    tree->scrollTo(entry);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(entry).center());
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(entry).center());
    QCOMPARE(workspace_->messages.size(), std::size_t(0));
    QCOMPARE(folders.path(), top() + "/" + FolderName);
    QCOMPARE(tree->currentItem()->text(0), "dir" + Replacement);
    // Reached through Folders.onChange, not set by the test.
    QCOMPARE(run.window.Files.path(), top() + "/" + FolderName);
    QCOMPARE(run.window.Files.listCount(), 1);
    QCOMPARE(run.window.Files.list(0), std::string("inner\xff.bmp"));
}

// Enters the folder with chdir itself, changes to the other drive and comes back. CurDir must
// still name the folder left on "/", and getcwd then confirms that the process really returned to
// it.
void ByteNamesTest::driveKeepsTheFolderItLeft()
{
    const std::string folder = top() + "/" + FolderName;
    QCOMPARE(::chdir(folder.c_str()), 0);
    QCOMPARE(platform::workingFolder(), folder);
    QVERIFY(platform::ChDrive(top() + "/other [OTHER]"));
    QCOMPARE(platform::CurDir("/"), folder);
    QVERIFY(platform::ChDrive("/"));
    QCOMPARE(currentFolder(), folder);
}

QTEST_MAIN(ByteNamesTest)
#include "tst_byte_names.moc"
