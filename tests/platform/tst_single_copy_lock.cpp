/*
 * Checks that a lock object lets one copy of the program run per user and display, wherever its
 * lock can be kept. Each case first builds its folders and sets the environment, then constructs
 * locks in this same process and reads what they write on standard error while being constructed.
 * Environment and file descriptor 2 belong to the whole process, so the helpers save them on
 * construction and put them back when they go. The folders must outlive the locks, which the order
 * of declaration in each test ensures. Cases that need a second account fork a child that takes on
 * its id, and are skipped unless run as root.
 */
#include "platform/SingleCopyLock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstddef>
#include <cstring>

#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The saved values are matched to these names by index, so a variable a case changes has to be
// listed here to be put back.
const char* const Variables[] = {"XDG_RUNTIME_DIR", "TMPDIR", "DISPLAY", "WAYLAND_DISPLAY"};

// The places a lock may go, each as a case asks: a folder, unset, a file where
// the folder should be, a folder under a file, or a folder no one may write in.
// The variables are put back as they were when it goes.
class LockPlaces {
public:
    // The temporary folder is a member, so it is created before this body runs and still under the
    // TMPDIR the test was started with. Saving must come before the first variable is set.
    LockPlaces(const QString& runtime, const QString& temp)
    {
        // A null array marks a variable that was unset, so that the destructor unsets it again
        // rather than leaving it set but empty.
        for (const char* name : Variables)
            saved_.push_back(qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray());
        runtime_ = place("run", runtime);
        temp_ = place("tmp", temp);
        setOrUnset("XDG_RUNTIME_DIR", runtime_);
        setOrUnset("TMPDIR", temp_);
    }
    // This body runs before the members are destroyed, so the read-only file system is off the
    // folder by the time the temporary folder is deleted. MNT_DETACH lets the unmount succeed even
    // if something in it is still open.
    ~LockPlaces()
    {
        if (!mounted_.isEmpty())
            ::umount2(QFile::encodeName(mounted_).constData(), MNT_DETACH);
        for (std::size_t i = 0; i < saved_.size(); ++i) {
            if (saved_[i].isNull())
                qunsetenv(Variables[i]);
            else
                qputenv(Variables[i], saved_[i]);
        }
    }
    LockPlaces(const LockPlaces&) = delete;
    LockPlaces& operator=(const LockPlaces&) = delete;

    // Null when the case asked for an unset variable, otherwise the path the variable was given,
    // whether or not a folder exists there.
    QString runtime() const { return runtime_; }
    QString temp() const { return temp_; }
    // Every file under the fixture's own folder, by path from there.
    QStringList files() const
    {
        QStringList found;
        collect(QDir(dir_.path()), QString(), found);
        return found;
    }

private:
    // Returns the value for the variable, not always something that was created. For name "tmp",
    // "under a file" makes a plain file tmp and returns tmp/run, a path that can't exist. A null
    // string means unset, and a kind not named below gives an ordinary writable folder.
    QString place(const QString& name, const QString& kind)
    {
        const QString path = dir_.filePath(name);
        if (kind == "unset")
            return QString();
        if (kind == "file" || kind == "under a file") {
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            return kind == "file" ? path : path + "/run";
        }
        // The folder has to exist before its mode can be changed or a file system mounted on it.
        QDir().mkdir(path);
        // Mode 0500 lets the owner list and enter the folder but create nothing in it. Only a
        // mount that succeeded is remembered, so the destructor unmounts nothing else.
        if (kind == "read-only") {
            // Root writes anywhere a mode allows nothing: give it a read-only file system.
            if (::geteuid() != 0)
                ::chmod(QFile::encodeName(path).constData(), 0500);
            else if (::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", MS_RDONLY, "size=64k") == 0)
                mounted_ = path;
            else
                return QStringLiteral("/proc/self"); // a folder where no one makes files
        }
        return path;
    }

    // Goes by null, not empty: an empty but non-null value would still be set.
    static void setOrUnset(const char* name, const QString& value)
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, QFile::encodeName(value));
    }

    // Walks down with a growing prefix, giving paths such as "run/name". Links are listed but not
    // followed, so the walk stays inside the fixture, and hidden entries are included so that a
    // dot file counts too. Folders themselves are not listed.
    static void collect(const QDir& dir, const QString& prefix, QStringList& found)
    {
        for (const QFileInfo& entry : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            if (entry.isDir() && !entry.isSymLink())
                collect(QDir(entry.filePath()), prefix + entry.fileName() + "/", found);
            else
                found << prefix + entry.fileName();
        }
    }

    std::vector<QByteArray> saved_;
    QTemporaryDir dir_;
    QString runtime_;
    QString temp_;
    // Empty unless a file system was mounted, which happens only for root.
    QString mounted_;
};

// What the program writes on standard error while this lives; kept in memory,
// as the cases take the temp folder away.
class StandardErrorCapture {
public:
    // The members are initialised in the order they are declared, so the real standard error is
    // duplicated before descriptor 2 is pointed at the memory file.
    StandardErrorCapture() : saved_(::dup(2)), file_(::memfd_create("stderr", MFD_CLOEXEC)) { ::dup2(file_, 2); }
    ~StandardErrorCapture()
    {
        restore();
        ::close(file_);
    }
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

    // Ends the capture: standard error is put back first, so later output, such as that of a
    // failing check, isn't swallowed. At most 4096 bytes are returned, and a failed read gives an
    // empty text.
    QByteArray text()
    {
        restore();
        QByteArray result(4096, '\0');
        // Reads from offset 0 whatever the file position, which the writes through descriptor 2
        // have moved to the end because both descriptors share it.
        const auto size = ::pread(file_, result.data(), result.size(), 0);
        result.resize(size < 0 ? 0 : size);
        return result;
    }

private:
    // Runs once at most: -1 marks it done, so the destructor after text() neither restores again
    // nor closes a descriptor number that may since have been reused.
    void restore()
    {
        if (saved_ < 0)
            return;
        ::dup2(saved_, 2);
        ::close(saved_);
        saved_ = -1;
    }
    int saved_;
    int file_;
};

// "NAME=value" sets one display variable and clears the other.
void setDisplay(const QString& assignment)
{
    // Both are cleared first, so a display inherited from the session or left by the previous copy
    // can't take part in the choice.
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    // Splits at the first equals sign: "DISPLAY=:5" has it at index 7, giving the name "DISPLAY"
    // and the value ":5".
    const qsizetype equals = assignment.indexOf('=');
    // The abstract socket names are the machine's: each test run its own.
    QString value = assignment.mid(equals + 1);
    // Both copies of a case live in this process, so %p becomes the same number for each and they
    // still compete for one name.
    value.replace("%p", QString::number(::getpid()));
    qputenv(assignment.left(equals).toLatin1().constData(), QFile::encodeName(value));
}

} // namespace

class SingleCopyLockTest : public QObject {
    Q_OBJECT

private slots:
    void oneCopyPerUserAndDisplay_data();
    void oneCopyPerUserAndDisplay();
    void anotherUsersHoldStopsNothing_data();
    void anotherUsersHoldStopsNothing();
    void noLockInAnotherUsersFolder();
};

// The folder columns take the kinds that LockPlaces knows. The last column is the top folder where
// the lock file is expected, and empty means that no file can be made and the lock has to do
// without one.
void SingleCopyLockTest::oneCopyPerUserAndDisplay_data()
{
    QTest::addColumn<QString>("runtime");
    QTest::addColumn<QString>("temp");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("secondRuns");
    QTest::addColumn<QString>("lockIn");

    QTest::newRow("same display") << "folder"
                                  << "folder"
                                  << "DISPLAY=:5"
                                  << "DISPLAY=:5" << false << "run";
    QTest::newRow("another display") << "folder"
                                     << "folder"
                                     << "DISPLAY=:5"
                                     << "DISPLAY=:6" << true << "run";
    // The part after the dot is a screen, not another display, so ":5.0" and ":5" must share one
    // lock.
    QTest::newRow("a screen of the same display") << "folder"
                                                  << "folder"
                                                  << "DISPLAY=:5.0"
                                                  << "DISPLAY=:5" << false << "run";
    QTest::newRow("the local socket by name") << "folder"
                                              << "folder"
                                              << "DISPLAY=:5"
                                              << "DISPLAY=unix:5" << false << "run";
    QTest::newRow("the local socket with a protocol") << "folder"
                                                      << "folder"
                                                      << "DISPLAY=unix/:5"
                                                      << "DISPLAY=:5.1" << false << "run";
    QTest::newRow("the local socket by name, another display") << "folder"
                                                               << "folder"
                                                               << "DISPLAY=unix:5"
                                                               << "DISPLAY=unix:6" << true << "run";
    QTest::newRow("another host's display") << "folder"
                                            << "folder"
                                            << "DISPLAY=:5"
                                            << "DISPLAY=remote:5" << true << "run";
    QTest::newRow("same Wayland display") << "folder"
                                          << "folder"
                                          << "WAYLAND_DISPLAY=wayland-1"
                                          << "WAYLAND_DISPLAY=wayland-1" << false << "run";
    QTest::newRow("another Wayland display") << "folder"
                                             << "folder"
                                             << "WAYLAND_DISPLAY=wayland-1"
                                             << "WAYLAND_DISPLAY=wayland-2" << true << "run";
    // The second copy must be refused, so the name still has to lead to one lock, while the test's
    // count of slashes shows that the dots and slashes didn't lead out of the folder.
    QTest::newRow("a display that climbs out") << "folder"
                                               << "folder"
                                               << "DISPLAY=../../../escape:5"
                                               << "DISPLAY=../../../escape:5" << false << "run";
    QTest::newRow("a display that is a path") << "folder"
                                              << "folder"
                                              << "DISPLAY=/tmp/.X11-unix/X5"
                                              << "DISPLAY=/tmp/.X11-unix/X6" << true << "run";
    // With 300 letters the name is over the 255 bytes that common Linux file systems allow, yet a
    // lock file is still expected in the runtime folder.
    QTest::newRow("a display longer than a file name") << "folder"
                                                       << "folder"
                                                       << "DISPLAY=" + QString(300, 'x') + ":5"
                                                       << "DISPLAY=" + QString(300, 'x') + ":5" << false << "run";
    QTest::newRow("no runtime folder") << "unset"
                                       << "folder"
                                       << "DISPLAY=:5"
                                       << "DISPLAY=:5" << false << "tmp";
    QTest::newRow("runtime folder is a file") << "file"
                                              << "folder"
                                              << "DISPLAY=:5"
                                              << "DISPLAY=:5" << false << "tmp";
    QTest::newRow("runtime folder under a file") << "under a file"
                                                 << "folder"
                                                 << "DISPLAY=:5"
                                                 << "DISPLAY=:5" << false << "tmp";
    QTest::newRow("runtime folder read-only") << "read-only"
                                              << "folder"
                                              << "DISPLAY=:5"
                                              << "DISPLAY=:5" << false << "tmp";
    QTest::newRow("temp fallback, another display") << "read-only"
                                                    << "folder"
                                                    << "DISPLAY=:5"
                                                    << "DISPLAY=:6" << true << "tmp";
    // Without files the name is shared by the whole machine, so from here on the displays carry
    // the process id.
    QTest::newRow("no file anywhere") << "file"
                                      << "file"
                                      << "DISPLAY=:%p"
                                      << "DISPLAY=:%p" << false << "";
    QTest::newRow("no file anywhere, read-only") << "read-only"
                                                 << "under a file"
                                                 << "DISPLAY=:%p"
                                                 << "DISPLAY=:%p.0" << false << "";
    QTest::newRow("no file anywhere, another display") << "file"
                                                       << "file"
                                                       << "DISPLAY=:%p"
                                                       << "DISPLAY=other:%p" << true << "";
}

void SingleCopyLockTest::oneCopyPerUserAndDisplay()
{
    QFETCH(QString, runtime);
    QFETCH(QString, temp);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, secondRuns);
    QFETCH(QString, lockIn);

    // Declared before the locks and so destroyed after them: a lock is released while its folder
    // still exists.
    LockPlaces places(runtime, temp);
    // The fixture's own files count here too: with the kind "file" for the runtime folder, "run"
    // is already in this list and must not pass for a lock.
    const QStringList before = places.files();
    setDisplay(first);
    // Capture has to begin before the lock is constructed, as the constructor is where the message
    // is written.
    StandardErrorCapture said;
    platform::SingleCopyLock firstLock;
    const QByteArray message = said.text();
    QVERIFY(firstLock.acquired());
    // Only where no lock file can be made anywhere, one line says so and how one copy is kept.
    if (lockIn.isEmpty()) {
        QCOMPARE(message.count('\n'), 1);
        QVERIFY2(message.startsWith("vortisk: ") && message.contains("abstract socket")
                     && message.contains(QFile::encodeName(places.temp())),
                 message.constData());
    } else {
        QCOMPARE(message, QByteArray());
    }
    // The first lock is still held; only the environment changes, as if the second copy were
    // started from another session.
    setDisplay(second);
    {
        StandardErrorCapture secondSaid;
        platform::SingleCopyLock secondLock;
        QCOMPARE(secondLock.acquired(), secondRuns);
        // A second copy says why it ends, in one line.
        const QByteArray secondMessage = secondSaid.text();
        // A second copy that may run is silent if it has a lock file. Without one it has to speak
        // up just as the first did, so its message is empty exactly when a folder was expected.
        if (!secondRuns)
            QCOMPARE(secondMessage, QByteArray("vortisk: another copy runs on this display: not starting\n"));
        else
            QCOMPARE(secondMessage.isEmpty(), !lockIn.isEmpty());
    }

    // Each lock file lies straight in its folder, whatever the display's name;
    // in the temp folder the user's id is in its name.
    QStringList made = places.files();
    for (const QString& file : before)
        made.removeOne(file);
    // The second lock has already gone out of scope, yet two files are expected if it ran: a lock
    // file stays behind when its lock is released.
    QCOMPARE(made.size(), lockIn.isEmpty() ? 0 : secondRuns ? 2 : 1);
    for (const QString& file : made) {
        // For "run/name" the part before the first slash is "run" and there is one slash, so the
        // file is neither in a subfolder nor beside the folder.
        QCOMPARE(file.section('/', 0, 0), lockIn);
        QCOMPARE(file.count('/'), 1);
        if (lockIn == "tmp")
            QVERIFY2(file.contains(QString::number(::geteuid())), qPrintable(file));
    }

    // The first copy's lock outlives the second and goes with the first.
    setDisplay(first);
    // The temporary lock is gone at the end of this statement. It must be refused, which shows
    // that the second copy's end didn't release the first one's lock.
    QVERIFY(!platform::SingleCopyLock().acquired());
}

namespace {

// An account that is neither root nor the one running the tests.
uid_t otherAccount()
{
    // A real user id of 65534 gives 66534, and every other gives 65534, so the result always
    // differs from the caller's real id.
    return ::getuid() == 65534 ? ::getuid() + 1000 : 65534;
}

// A process of the other account holding the abstract socket name the lock
// would take, bound and, when asked, listening, until this goes.
class ForeignHolder {
public:
    // Returns only once the child has reported, so held() is final from then on. The name is given
    // without its leading zero byte and has to fit in sun_path after that byte.
    ForeignHolder(const QByteArray& name, bool listens)
    {
        // One pipe carries the child's one-byte answer up. The other carries no data: the child
        // waits on it until the parent closes the writing end.
        int ready[2];
        if (::pipe(ready) != 0 || ::pipe(release_) != 0)
            return;
        pid_t child = ::fork();
        // The child must close its own copy of the release pipe's writing end, or its read below
        // would never see the end of the pipe.
        if (child == 0) {
            ::close(ready[0]);
            ::close(release_[1]);
            const uid_t other = otherAccount();
            char answer = 'n';
            // The group goes first, since after giving up root the process could no longer change
            // it. Setting real, effective and saved ids together makes the socket belong wholly to
            // the other account.
            if (::setresgid(other, other, other) == 0 && ::setresuid(other, other, other) == 0) {
                const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                sockaddr_un address{};
                address.sun_family = AF_UNIX;
                // The address was zeroed, so copying from the second byte leaves a zero in front,
                // which is what makes the name abstract.
                std::memcpy(address.sun_path + 1, name.constData(), static_cast<std::size_t>(name.size()));
                // An abstract name is exactly as long as the address size says. Passing the whole
                // structure would count the trailing zeros as part of the name, and the lock would
                // then not meet it.
                const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
                if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), size) == 0
                    && (!listens || ::listen(fd, 1) == 0))
                    answer = 'y';
            }
            // Sent on failure as well, as 'n', so that the parent learns at once that the name
            // isn't held.
            [[maybe_unused]] const auto told = ::write(ready[1], &answer, 1);
            // Blocks here with the socket open until the parent's end closes and the read returns
            // 0. Leaving by _exit skips the destructors and exit handlers copied from the parent,
            // which would otherwise clean up the test's own folders.
            char wait = 0;
            [[maybe_unused]] const auto got = ::read(release_[0], &wait, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release_[0]);
        release_[0] = -1;
        pid_ = child;
        char answer = 'n';
        // The parent has closed its writing end, so if the child dies without answering this read
        // ends instead of hanging, and held_ stays false.
        held_ = child > 0 && ::read(ready[0], &answer, 1) == 1 && answer == 'y';
        ::close(ready[0]);
    }
    // Closing comes before waiting: the child leaves only when the pipe closes, so the other order
    // would hang. Waiting also makes sure the socket name is free again before the next case.
    ~ForeignHolder()
    {
        if (release_[1] >= 0)
            ::close(release_[1]);
        if (pid_ > 0)
            ::waitpid(pid_, nullptr, 0);
    }
    ForeignHolder(const ForeignHolder&) = delete;
    ForeignHolder& operator=(const ForeignHolder&) = delete;

    bool held() const { return held_; }

private:
    int release_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool held_ = false;
};

} // namespace

void SingleCopyLockTest::anotherUsersHoldStopsNothing_data()
{
    QTest::addColumn<QString>("inTemp"); // what the other account leaves at the temp folder's lock name
    QTest::addColumn<bool>("listens");

    QTest::newRow("their FIFO, their bound socket") << "fifo" << false;
    QTest::newRow("their link, their listening socket") << "link" << true;
    QTest::newRow("their file, their listening socket") << "file" << true;
}

// Where no lock file of mine can be made, another account holding the names
// the lock would take does not keep my saver from running, and it says so.
void SingleCopyLockTest::anotherUsersHoldStopsNothing()
{
    QFETCH(QString, inTemp);
    QFETCH(bool, listens);
    if (::geteuid() != 0)
        QSKIP("acting as another account needs root");
    // The runtime folder is unusable, so the lock is driven to the temp folder, where its name is
    // already taken, and then to the socket.
    LockPlaces places("file", "folder");
    ::chmod(QFile::encodeName(places.temp()).constData(), 01777);
    setDisplay("DISPLAY=:%p");
    const QByteArray display = qgetenv("DISPLAY").mid(1);
    // Must match the name the lock builds itself, or the case would test nothing. For user 0 and
    // process 1234 the file is "vortisk-0-%3A1234.lock", where %3A stands for the colon that
    // mid(1) cut off.
    const QByteArray lockName =
        QFile::encodeName(places.temp()) + "/vortisk-" + QByteArray::number(::geteuid()) + "-%3A" + display + ".lock";
    const uid_t other = otherAccount();
    if (inTemp == "fifo")
        QCOMPARE(::mkfifo(lockName.constData(), 0666), 0);
    else if (inTemp == "link")
        QCOMPARE(::symlink("/etc/passwd", lockName.constData()), 0);
    else
        QVERIFY(QFile(QFile::decodeName(lockName)).open(QIODevice::WriteOnly));
    // Changes the owner of the link itself; chown would follow it and hand over /etc/passwd.
    QCOMPARE(::lchown(lockName.constData(), other, other), 0);
    // The socket name is the file's without ".lock". It has to be held before the lock is
    // constructed, hence the check that follows.
    const ForeignHolder holder("vortisk-" + QByteArray::number(::geteuid()) + "-%3A" + display, listens);
    QVERIFY(holder.held());

    StandardErrorCapture said;
    const platform::SingleCopyLock lock;
    const QByteArray message = said.text();
    QVERIFY2(lock.acquired(), message.constData());
    QCOMPARE(message.count('\n'), 1);
    QVERIFY2(message.startsWith("vortisk: ") && message.contains("running anyway"), message.constData());
    // The holder's id is asked for only when it listens: a socket that is merely bound refuses
    // connections, so there is no peer to identify.
    if (listens)
        QVERIFY2(message.contains(QByteArray::number(other)), message.constData());
}

// Root with TMPDIR pointing into another user's folder (sudo -E) makes no file
// there: that user could swap it. One copy is still kept, through the socket.
void SingleCopyLockTest::noLockInAnotherUsersFolder()
{
    if (::geteuid() != 0)
        QSKIP("giving a folder to another account needs root");
    LockPlaces places("file", "folder");
    const uid_t other = otherAccount();
    // Root could still write here, so an unchanged list of files shows that the lock held back by
    // its own choice and not for lack of permission.
    QCOMPARE(::chown(QFile::encodeName(places.temp()).constData(), other, other), 0);
    const QStringList before = places.files();
    setDisplay("DISPLAY=:%p");

    StandardErrorCapture said;
    const platform::SingleCopyLock lock;
    const QByteArray message = said.text();
    QVERIFY(lock.acquired());
    QCOMPARE(places.files(), before);
    QVERIFY2(message.contains("abstract socket") && message.contains("belongs to the user"), message.constData());
    // The first lock is still alive and left no file, so this refusal can only come from the
    // socket.
    QVERIFY(!platform::SingleCopyLock().acquired());
}

// Runs without a GUI application, so the cases can point DISPLAY at displays that don't exist.
QTEST_GUILESS_MAIN(SingleCopyLockTest)
#include "tst_single_copy_lock.moc"
