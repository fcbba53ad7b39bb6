// Drives, their current folders, the folder listing and the file-name patterns.

#include "platform/CurrentDrive.h"
#include "platform/Volume.h"
#include "platform/files/FilePattern.h"
#include "platform/files/FolderListing.h"
#include "support/Workspace.h"

#include <QDir>
#include <QFile>
#include <QTest>

// Each test function and each row of a table gets a fresh workspace, since init() runs before it
// and cleanup() after it. Expected paths can't be written out in the tables because the
// workspace's folder is known only at run time, so they hold @ and the test puts the folder in its
// place.
class DrivesTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void patterns_data();
    void patterns();
    void systemVolumesAreRealFolders();
    void volumeOfAPath_data();
    void volumeOfAPath();
    void eachDriveKeepsItsFolder();
    void driveThatCannotBeEnteredStaysAway();
    void listingLeavesOutHiddenAndSortsWithoutCase();
    void cleanFolderPaths_data();
    void cleanFolderPaths();
    void ancestorsFromTheRoot();

private:
    QString at(const QString& relative) const { return workspace_->path(relative); }

    // Held by pointer so that init() can build a new workspace for every row and cleanup() can end
    // it before the next one.
    std::unique_ptr<support::Workspace> workspace_;
};

void DrivesTest::init()
{
    workspace_ = std::make_unique<support::Workspace>();
    const std::string root = workspace_->path().toStdString();
    // The drives are nested on purpose: /one/inner lies in /one, and all of them lie in /, so a
    // path can have several candidate drives. Two have no label, two have one.
    workspace_->setDrives({{"/", ""}, {root + "/one", "ONE"}, {root + "/one/inner", ""}, {root + "/two", "TWO"}});
    // The name onefold starts with the letters of the drive one but is a folder beside it.
    for (const char* folder : {"one/work", "one/inner/deep", "two/pics/more", "onefold"})
        workspace_->makeFolder(QString::fromLatin1(folder));
    // Makes ONE the current drive with one/work as its folder. The drive tests and the relative
    // rows of cleanFolderPaths() count on this start.
    workspace_->enter("one/work");
}

void DrivesTest::cleanup()
{
    workspace_.reset();
}

void DrivesTest::patterns_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("matches");
    // clang-format off
    QTest::newRow("extension, other case") << "*.Bmp" << "SUN.BMP" << true;
    QTest::newRow("extension, lower") << "*.Bmp" << "sun.bmp" << true;
    // A pattern has to cover the whole name: .bmp is found, but .txt is left over.
    QTest::newRow("other extension") << "*.Bmp" << "sun.bmp.txt" << false;
    QTest::newRow("two dots") << "*.Bmp" << "a.b.bmp" << true;
    QTest::newRow("all with dot") << "*.*" << "notes.txt" << true;
    // A closing .* also accepts a name with no dot at all, so *.* means every name.
    QTest::newRow("all without dot") << "*.*" << "README" << true;
    QTest::newRow("name.* without dot") << "read*.*" << "README" << true;
    QTest::newRow("question marks") << "?UN.BMP" << "sun.bmp" << true;
    QTest::newRow("question mark needs one") << "?SUN.BMP" << "sun.bmp" << false;
    // The blank after the semicolon is not part of the second pattern; if it were, x.BMP would
    // have to begin with a blank.
    QTest::newRow("several patterns") << "*.png; *.bmp" << "x.BMP" << true;
    QTest::newRow("several, none") << "*.png;*.gif" << "x.bmp" << false;
    QTest::newRow("star inside") << "a*z.bmp" << "abcz.bmp" << true;
    // If the star takes nothing, a fits the first a and b then meets the second a. The match must
    // go back and let the star take one letter.
    QTest::newRow("star needs backtracking") << "*ab" << "aab" << true;
    QTest::newRow("literal star in name") << "*x" << "*ax" << true;
    QTest::newRow("non-ASCII case") << "ä*.BMP" << "Äpfel.bmp" << true;
    // In the UTF-8 that toStdString() gives, é is two bytes, so a question mark must stand for a
    // letter and not for a byte.
    QTest::newRow("question mark, one letter") << "?.bmp" << "é.bmp" << true;
    QTest::newRow("brackets are plain") << "[a].bmp" << "[a].bmp" << true;
    // Read as a set of letters, [a] would accept the plain a; the brackets must be in the name
    // themselves.
    QTest::newRow("brackets no set") << "[a].bmp" << "a.bmp" << false;
    QTest::newRow("empty pattern") << "" << "a.bmp" << false;
    // clang-format on
}

void DrivesTest::patterns()
{
    QFETCH(QString, pattern);
    QFETCH(QString, name);
    QFETCH(bool, matches);
    QCOMPARE(platform::FilePattern(pattern.toStdString()).matches(name.toStdString()), matches);
}

void DrivesTest::systemVolumesAreRealFolders()
{
    // An empty source takes the workspace's drives away, so the checks below are about the machine
    // the test runs on. They state rules and not names, since its volumes are not known
    // beforehand.
    platform::setVolumeSource({});
    const std::vector<platform::Volume> volumes = platform::volumes();
    QVERIFY(!volumes.empty());
    QVERIFY(std::any_of(volumes.begin(), volumes.end(), [](const platform::Volume& v) { return v.root == "/"; }));
    for (const platform::Volume& volume : volumes) {
        const QString root = QString::fromStdString(volume.root);
        QVERIFY2(QFileInfo(root).isDir(), qPrintable(root));
        // The separator is added before comparing, so a root such as /running does not count as
        // lying in /run.
        for (const char* pseudo : {"/proc", "/sys", "/dev", "/run"})
            QVERIFY2(!(root == pseudo || root.startsWith(QString::fromLatin1(pseudo) + '/')), qPrintable(root));
        // Without a label the text is the bare root. With one it is the root, a blank and the
        // label in brackets, as in "/two [TWO]".
        QCOMPARE(QString::fromStdString(volume.text()),
                 volume.label.empty() ? root : root + " [" + QString::fromStdString(volume.label) + "]");
    }
}

void DrivesTest::volumeOfAPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("root");
    // clang-format off
    QTest::newRow("inside a drive") << "@/one/work/x.bmp" << "@/one";
    QTest::newRow("the drive's root") << "@/one" << "@/one";
    QTest::newRow("root with separator") << "@/one/" << "@/one";
    // The roots /, @/one and @/one/inner all hold this path; the most deeply nested one must be
    // chosen.
    QTest::newRow("longest prefix wins") << "@/one/inner/deep" << "@/one/inner";
    // The text begins with @/one, but no separator follows, so the path belongs to the system
    // root.
    QTest::newRow("only whole names") << "@/onefold/x" << "/";
    // The text a drive is shown by is accepted as well as a path.
    QTest::newRow("drive text") << "@/two [TWO]" << "@/two";
    QTest::newRow("system root") << "/usr/share" << "/";
    QTest::newRow("relative path") << "SUN.BMP" << "";
    QTest::newRow("old desktop path") << "C:\\PICS\\SUN.BMP" << "";
    // clang-format on
}

void DrivesTest::volumeOfAPath()
{
    QFETCH(QString, path);
    QFETCH(QString, root);
    // A path on no drive gives no volume, which is compared as an empty string. This is what the
    // relative and the backslash rows expect.
    const auto volume = platform::volumeFor(path.replace('@', workspace_->path()).toStdString());
    QCOMPARE(volume ? QString::fromStdString(volume->root) : QString(), root.replace('@', workspace_->path()));
}

void DrivesTest::eachDriveKeepsItsFolder()
{
    const std::string one = at("one").toStdString();
    const std::string two = at("two").toStdString();
    QCOMPARE(platform::CurrentDrive(), one + " [ONE]");
    QCOMPARE(QString::fromStdString(platform::CurDir(one)), at("one/work"));
    // A drive that has not been entered yet answers with its root.
    QCOMPARE(platform::CurDir(two), two);
    QVERIFY(platform::ChDrive(two + " [TWO]"));
    QCOMPARE(QDir::currentPath(), at("two"));
    QCOMPARE(platform::CurrentDrive(), two + " [TWO]");
    // The folder is changed through Qt and not through the platform's functions, so ChDrive(one)
    // has to read the process's folder as it leaves TWO. Otherwise CurDir(two) would still give
    // the root.
    QVERIFY(QDir::setCurrent(at("two/pics/more")));
    // The drive left keeps the folder it had.
    QCOMPARE(QString::fromStdString(platform::CurDir(one)), at("one/work"));
    QVERIFY(platform::ChDrive(one));
    QCOMPARE(QDir::currentPath(), at("one/work"));
    QCOMPARE(QString::fromStdString(platform::CurDir(two)), at("two/pics/more"));
    // Making the current drive current changes nothing.
    QVERIFY(platform::ChDrive(one + "/work/anything"));
    QCOMPARE(QDir::currentPath(), at("one/work"));
    // After this a drive that is not current answers with its root again, though pics/more was
    // kept for TWO a moment ago.
    platform::forgetDriveFolders();
    QCOMPARE(platform::CurDir(two), two);
    QCOMPARE(platform::CurDir("relative"), std::string());
}

void DrivesTest::driveThatCannotBeEnteredStaysAway()
{
    const std::string gone = at("gone").toStdString();
    // The list names a drive whose folder was never made. The path is captured by value because
    // the source can be called after this function has returned.
    platform::setVolumeSource([gone] { return std::vector<platform::Volume>{{"/", ""}, {gone, "CD"}}; });
    QVERIFY(!platform::ChDrive(gone));
    // A refused change must leave the working folder as it was.
    QCOMPARE(QDir::currentPath(), at("one/work"));
    QVERIFY(!platform::ChDrive("nowhere"));
    QCOMPARE(platform::folderProblem(gone), std::string("it does not exist"));
    workspace_->makeFile("plain");
    QCOMPARE(platform::folderProblem(at("plain").toStdString()), std::string("it is not a folder"));
    // An empty text means that the folder can be used.
    QCOMPARE(platform::folderProblem(at("one").toStdString()), std::string());
}

void DrivesTest::listingLeavesOutHiddenAndSortsWithoutCase()
{
    // The names with a slash make folders. The folder sub.bmp fits *.bmp and must still stay out
    // of the file names, and the names with a leading dot must stay out of both lists.
    for (const char* name :
         {"b.bmp", "A.BMP", "c.Bmp", ".hidden.bmp", "a.txt", "sub.bmp/x", ".cache/y", "Beta/z", "alpha/z"})
        workspace_->makeFile(QStringLiteral("list/") + QString::fromLatin1(name));
    const std::string folder = at("list").toStdString();
    QCOMPARE(platform::fileNames(folder, platform::FilePattern("*.bmp")),
             (std::vector<std::string>{"A.BMP", "b.bmp", "c.Bmp"}));
    QCOMPARE(platform::fileNames(folder, platform::FilePattern("*.*")),
             (std::vector<std::string>{"A.BMP", "a.txt", "b.bmp", "c.Bmp"}));
    // This list shows the order without case: sorted by byte values, Beta would come before alpha.
    QCOMPARE(platform::subfolderNames(folder), (std::vector<std::string>{"alpha", "Beta", "sub.bmp"}));
}

void DrivesTest::cleanFolderPaths_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("clean");
    // clang-format off
    QTest::newRow("final separator") << "@/one/work/" << "@/one/work";
    QTest::newRow("dot dot") << "@/one/work/../inner" << "@/one/inner";
    QTest::newRow("doubled separators") << "@//one///work" << "@/one/work";
    // Relative paths start from the working folder, which init() set to one/work.
    QTest::newRow("relative") << "sub" << "@/one/work/sub";
    QTest::newRow("empty is the working folder") << "" << "@/one/work";
    // The root is the one path that keeps its final separator.
    QTest::newRow("root") << "/" << "/";
    // clang-format on
}

void DrivesTest::cleanFolderPaths()
{
    QFETCH(QString, given);
    QFETCH(QString, clean);
    QCOMPARE(QString::fromStdString(platform::cleanFolderPath(given.replace('@', workspace_->path()).toStdString())),
             clean.replace('@', workspace_->path()));
}

void DrivesTest::ancestorsFromTheRoot()
{
    const std::vector<std::string> chain = platform::folderAncestors(at("two/pics/more").toStdString());
    QCOMPARE(chain.front(), std::string("/"));
    QCOMPARE(QString::fromStdString(chain.back()), at("two/pics/more"));
    QCOMPARE(QString::fromStdString(chain[chain.size() - 2]), at("two/pics"));
    // Every separator of a clean path starts one folder name, and the root itself adds one: /a/b
    // has two separators and the chain /, /a, /a/b.
    QCOMPARE(chain.size(), std::size_t(QDir::cleanPath(at("two/pics/more")).count('/') + 1));
    QCOMPARE(platform::folderAncestors("/"), std::vector<std::string>{"/"});
}

// No widget is used, so the test needs no display and runs on a core application.
QTEST_GUILESS_MAIN(DrivesTest)
#include "tst_drives.moc"
