/*
 * Checks how values are read from and saved to INI files, with the main weight on what a save must
 * leave alone. Before each row init() makes a fresh configuration folder; most tests then put a
 * file, a pipe, a link or a folder at test.ini, call the profile functions and compare the raw
 * bytes on disk. cleanup() restores the one mode a test may have locked and then removes the
 * folder. Failing saves must report an error, keep the old content and leave no extra file beside
 * it. Some rows need root to give files to another account and are skipped otherwise, while others
 * need permissions that bind even root.
 */
#include "platform/Profile.h"
#include "support/ConfigHome.h"
#include "support/FileBytes.h"
#include "support/PermissionsEnforced.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include <dirent.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// A bare name without a slash, so the profile functions look for it in the configuration folder
// the test has set up.
const char* const FileName = "test.ini";

// The view points into the array, which must outlive it. The size is passed along, so zero bytes
// inside a name or value do not end it.
std::string_view view(const QByteArray& bytes)
{
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

QByteArray bytesOf(const std::string& text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// TESTDATA_DIR has to be a string literal set by the build, since it is joined with the slash at
// compile time. A missing fixture ends the whole run, as no row built on it would mean anything.
QByteArray fixture(const char* name)
{
    QFile file(QStringLiteral(TESTDATA_DIR "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return file.readAll();
}

// A megabyte of one line: every byte value but the line feed, NUL bytes included.
QByteArray megabyteLine(quint32 seed)
{
    // The same seed gives the same bytes on each run, so a failure can be repeated. A line feed is
    // swapped for a letter and not removed, which keeps the length at exactly 1 MiB.
    QRandomGenerator random(seed);
    QByteArray bytes(1 << 20, Qt::Uninitialized);
    for (char& c : bytes) {
        c = static_cast<char>(random.bounded(256));
        if (c == '\n')
            c = 'n';
    }
    return bytes;
}

// The same size, but nothing a reader trims from the ends of a value.
QByteArray megabyteValue()
{
    // 16 bytes times 65536 make 1 MiB. The zero bytes go to 500, 1500 and so on, never to the
    // first or last byte, where trimming might take them off.
    QByteArray bytes = QByteArray("0123456789abcdef").repeated(1 << 16);
    for (qsizetype i = 500; i < bytes.size(); i += 1000)
        bytes[i] = '\0';
    return bytes;
}

// The text as an editor saves it in UTF-16, byte order mark first.
QByteArray utf16(const QByteArray& utf8, QStringConverter::Encoding encoding)
{
    // In little-endian form "[A]" becomes FF FE 5B 00 41 00 5D 00: the mark first, then two bytes
    // for each of these characters.
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    return encoder.encode(QString::fromUtf8(utf8));
}

// Writes past `bytes` fail with EFBIG, for root too, while this lives; the
// signal such a write raises is ignored, so the writer sees the error.
class FileSizeLimit {
public:
    // The limit holds for the whole process, including test output that goes to a file. Keep one
    // of these alive only around the write under test.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit lowered = saved_;
        // Only the soft limit goes down. The hard limit stays, because a process without root's
        // rights could not raise it again afterwards.
        lowered.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
        // The default action of SIGXFSZ ends the process, so the test would die before the writer
        // could report anything.
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &savedAction_);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::sigaction(SIGXFSZ, &savedAction_, nullptr);
    }
    // A copy would restore the saved limit and signal action a second time, possibly in the middle
    // of another limit.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    struct sigaction savedAction_ {};
};

// HOME as a test sets it, put back afterwards; a null value unsets it.
class HomeVariable {
public:
    // Both members are filled before the body changes HOME. Keeping wasSet_ apart from the value
    // lets an empty HOME come back as empty and a missing one as missing.
    explicit HomeVariable(const QByteArray& value) : wasSet_(qEnvironmentVariableIsSet("HOME")), saved_(qgetenv("HOME"))
    {
        if (value.isNull())
            qunsetenv("HOME");
        else
            qputenv("HOME", value);
    }
    ~HomeVariable()
    {
        if (wasSet_)
            qputenv("HOME", saved_);
        else
            qunsetenv("HOME");
    }
    // Two copies would both put HOME back, the second one perhaps after a later test has set it.
    HomeVariable(const HomeVariable&) = delete;
    HomeVariable& operator=(const HomeVariable&) = delete;

private:
    bool wasSet_;
    QByteArray saved_;
};

// Keeps the permission bits and the three special bits but drops the file type: 0100640 becomes
// 0640. It follows links and gives 0 when the path cannot be examined.
mode_t modeOf(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

} // namespace

// Most tests come as a pair: the slot ending in _data fills the rows, and the slot of the same
// name runs once for each. All of them share dir_, which init() renews, so no row sees files of
// the one before.
class TestProfile : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around each row, not just once per test, and cleanup()
    // also runs after a failed check.
    void init();
    void cleanup();

    void read_data();
    void read();
    void write_data();
    void write();
    void writeCreatesFolderAndFile();
    void refuse_data();
    void refuse();
    void batch_data();
    void batch();
    void failedReplace_data();
    void failedReplace();
    void failedWrite_data();
    void failedWrite();
    void keepsModeAndOwner_data();
    void keepsModeAndOwner();
    void utf16Refused_data();
    void utf16Refused();
    void valueReadsBack_data();
    void valueReadsBack();
    void notARegularFile_data();
    void notARegularFile();
    void path_data();
    void path();
    void homeFromPasswordDatabase_data();
    void homeFromPasswordDatabase();
    void placeOfAnotherUser_data();
    void placeOfAnotherUser();
    void folderNamedInBytes_data();
    void folderNamedInBytes();
    void savesThroughFolderThatCannotBeListed();

private:
    QString iniPath() const { return dir_->filePath(QLatin1String(FileName)); }
    void prepare(const QString& kind, const QByteArray& content);
    void checkOnlyIniLeft();

    // Held by pointer so that cleanup() can destroy the folder and init() can make a new one.
    std::unique_ptr<ConfigHome> dir_;
    // Path of the file or folder a test has locked; empty when there is none. It is set right
    // after the lock, so an early return from a failed check cannot leave the folder undeletable.
    QString restoreMode_;
};

void TestProfile::init()
{
    dir_ = std::make_unique<ConfigHome>();
    QVERIFY(dir_->isValid());
}

void TestProfile::cleanup()
{
    // Whatever a test locked, the temporary folder must be removable again.
    if (!restoreMode_.isEmpty()) {
        // Has to come before dir_ is reset: a folder without write or list permission could not be
        // emptied.
        QFile::setPermissions(restoreMode_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        restoreMode_.clear();
    }
    dir_.reset();
}

// Puts the wanted obstacle at the file's place. "none" matches no branch and leaves the place
// empty. The content is used only for the plain file and the oversized one.
void TestProfile::prepare(const QString& kind, const QByteArray& content)
{
    if (kind == QLatin1String("file"))
        writeAll(iniPath(), content);
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(iniPath()));
    else if (kind == QLatin1String("pipe"))
        QCOMPARE(::mkfifo(QFile::encodeName(iniPath()).constData(), 0600), 0);
    else if (kind == QLatin1String("endless device"))
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), iniPath()));
    else if (kind == QLatin1String("over 16 MiB")) {
        // The file starts with valid content and is then stretched to 16,777,217 bytes, one over
        // 16 MiB. Its size is thus the only reason to refuse it.
        writeAll(iniPath(), content);
        QFile file(iniPath());
        QVERIFY(file.resize(16 * 1024 * 1024 + 1));
    }
}

// Hidden and system entries are listed too. A forgotten temporary file may start with a dot, and a
// pipe at the file's place would not show up without the system flag.
void TestProfile::checkOnlyIniLeft()
{
    const QStringList entries =
        QDir(dir_->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QCOMPARE(entries, QStringList{QLatin1String(FileName)});
}

void TestProfile::read_data()
{
    QTest::addColumn<QString>("kind"); // "none", "file" or "folder" at the file's place
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray handwritten = fixture("handwritten.ini");
    const QByteArray duplicates = fixture("duplicates.ini");
    const QByteArray blanks = fixture("blanks.ini");
    const QByteArray crlf = fixture("crlf_no_final_line_end.ini");
    const QByteArray binary = fixture("binary.ini");
    // Must equal the default that read() passes, since rows use it to say that nothing was found.
    const QByteArray dflt = "default";

    QTest::newRow("missing file gives the default")
        << "none" << QByteArray() << QByteArray("A") << QByteArray("k") << dflt;
    QTest::newRow("folder in the file's place gives the default")
        << "folder" << QByteArray() << QByteArray("A") << QByteArray("k") << dflt;
    QTest::newRow("pipe in the file's place gives the default at once")
        << "pipe" << QByteArray() << QByteArray("A") << QByteArray("k") << dflt;
    QTest::newRow("link to an endless device gives the default")
        << "endless device" << QByteArray() << QByteArray("A") << QByteArray("k") << dflt;
    // The key is present with the value 1, so getting the default proves that the size alone ruled
    // the file out.
    QTest::newRow("file over 16 MiB gives the default")
        << "over 16 MiB" << QByteArray("[A]\nk=1\n") << QByteArray("A") << QByteArray("k") << dflt;
    // The two lines take 4 + 4 = 8 bytes and the comment characters fill the rest, which makes
    // exactly 16 MiB. This is the largest size still read; the row above is one byte larger.
    QTest::newRow("file of 16 MiB is read")
        << "file" << QByteArray("[A]\nk=1\n" + QByteArray(16 * 1024 * 1024 - 8, ';')) << QByteArray("A")
        << QByteArray("k") << QByteArray("1");
    // Quotes protect the blanks inside them. The blank after the closing quote is trimmed first,
    // otherwise the value would not end in a quote and the pair would stay.
    QTest::newRow("double quotes around the value dropped")
        << "file" << QByteArray("[A]\nk = \"  x \" \n") << QByteArray("A") << QByteArray("k") << QByteArray("  x ");
    QTest::newRow("single quotes around the value dropped")
        << "file" << QByteArray("[A]\nk='y'\n") << QByteArray("A") << QByteArray("k") << QByteArray("y");
    // Of the doubled quotes only the outer pair goes. The writer depends on this when it stores a
    // value that is itself in quotes, see valueReadsBack_data().
    QTest::newRow("only one pair of quotes dropped")
        << "file" << QByteArray("[A]\nk=\"\"z\"\"\n") << QByteArray("A") << QByteArray("k") << QByteArray("\"z\"");
    QTest::newRow("quotes that do not match kept")
        << "file" << QByteArray("[A]\nk=\"z'\n") << QByteArray("A") << QByteArray("k") << QByteArray("\"z'");
    // One character cannot be both the opening and the closing quote, so it remains as the value.
    QTest::newRow("a lone quote kept") << "file" << QByteArray("[A]\nk=\"\n") << QByteArray("A") << QByteArray("k")
                                       << QByteArray("\"");
    QTest::newRow("empty quotes give an empty value")
        << "file" << QByteArray("[A]\nk=''\n") << QByteArray("A") << QByteArray("k") << QByteArray("");
    QTest::newRow("empty file gives the default")
        << "file" << QByteArray() << QByteArray("A") << QByteArray("k") << dflt;
    // Section and key match whatever their case. The two rows ask for the same entry in different
    // spellings.
    QTest::newRow("upper-case key found as speed")
        << "file" << handwritten << QByteArray("screensaver.vortisk") << QByteArray("speed") << QByteArray("50");
    QTest::newRow("upper-case key found as Speed in Screensaver.vortisk")
        << "file" << handwritten << QByteArray("Screensaver.vortisk") << QByteArray("Speed") << QByteArray("50");
    QTest::newRow("missing section") << "file" << handwritten << QByteArray("screensaver") << QByteArray("speed")
                                     << dflt;
    QTest::newRow("missing key") << "file" << handwritten << QByteArray("screensaver.vortisk") << QByteArray("Extent")
                                 << dflt;
    QTest::newRow("other sections are skipped")
        << "file" << duplicates << QByteArray("other") << QByteArray("K") << QByteArray("other");
    QTest::newRow("first of duplicate keys wins")
        << "file" << duplicates << QByteArray("A") << QByteArray("k") << QByteArray("1");
    // Two sections whose names differ only in case count as duplicates. The lookup ends with the
    // first one, even when the key exists only in the second.
    QTest::newRow("only the first of duplicate sections counts")
        << "file" << duplicates << QByteArray("a") << QByteArray("only") << dflt;
    QTest::newRow("blanks around names and value") << "file" << blanks << QByteArray("Spaced Section")
                                                   << QByteArray("key one") << QByteArray("value with  inner  blanks");
    // The asked names are trimmed like the names in the file, and case is ignored here as well.
    QTest::newRow("blanks around the asked names")
        << "file" << blanks << QByteArray("  spaced SECTION\t") << QByteArray(" KEY ONE ")
        << QByteArray("value with  inner  blanks");
    // A key that is there with nothing behind the equals sign is an answer. The default is for
    // keys that are missing.
    QTest::newRow("empty value is not the default")
        << "file" << blanks << QByteArray("Spaced Section") << QByteArray("empty") << QByteArray("");
    QTest::newRow("line without equals sign is no key")
        << "file" << blanks << QByteArray("Spaced Section") << QByteArray("no value here") << dflt;
    // The line is split at its first equals sign; later ones belong to the value.
    QTest::newRow("equals sign inside the value")
        << "file" << blanks << QByteArray("Spaced Section") << QByteArray("before") << QByteArray("a=b");
    QTest::newRow("key before any section belongs to none")
        << "file" << fixture("outside.ini") << QByteArray("A") << QByteArray("k") << dflt;
    QTest::newRow("CRLF is not part of the value")
        << "file" << crlf << QByteArray("A") << QByteArray("x") << QByteArray("1");
    QTest::newRow("last line without line end")
        << "file" << crlf << QByteArray("A") << QByteArray("k") << QByteArray("old");
    QTest::newRow("byte order mark before the first section")
        << "file" << fixture("bom.ini") << QByteArray("a") << QByteArray("K") << QByteArray("1");
    QTest::newRow("binary garbage around the key")
        << "file" << binary << QByteArray("A") << QByteArray("k") << QByteArray("old");
    // The length 3 is given because the literal would otherwise end at its zero byte.
    QTest::newRow("NUL byte inside the value")
        << "file" << binary << QByteArray("A") << QByteArray("nul") << QByteArray("a\0b", 3);
    QTest::newRow("value after binary garbage without final line end")
        << "file" << binary << QByteArray("b") << QByteArray("z") << QByteArray("\xff\xfe");

    // Windows line ends, letters outside ASCII and a last character that takes two UTF-16 units.
    // The expected value is UTF-8, so a read has to convert and not just skip every other byte.
    const QByteArray notepad = "; Notepad\r\n[A]\r\nk=j\xc3\xb6rg \xe2\x80\x94 \xf0\x9f\x8c\xbc\r\n";
    QTest::newRow("UTF-16 little-endian with byte order mark")
        << "file" << utf16(notepad, QStringConverter::Utf16LE) << QByteArray("a") << QByteArray("K")
        << QByteArray("j\xc3\xb6rg \xe2\x80\x94 \xf0\x9f\x8c\xbc");
    QTest::newRow("UTF-16 big-endian with byte order mark")
        << "file" << utf16(notepad, QStringConverter::Utf16BE) << QByteArray("a") << QByteArray("K")
        << QByteArray("j\xc3\xb6rg \xe2\x80\x94 \xf0\x9f\x8c\xbc");
    // The extra byte makes the length odd. Reading puts up with that, while utf16Refused() expects
    // a save of such a file to be refused.
    QTest::newRow("UTF-16 cut in the middle of a character still read")
        << "file" << QByteArray(utf16("[A]\nk=1\n", QStringConverter::Utf16LE) + "x") << QByteArray("A")
        << QByteArray("k") << QByteArray("1");

    // 11 + 40 * 9 + 10 = 381 characters, well past a buffer of 255.
    const QByteArray longPath = "/home/user/" + QByteArray("Pictures/").repeated(40) + "flower.bmp";
    QTest::newRow("path longer than 255 characters read whole")
        << "file" << QByteArray("[S]\nfile=" + longPath + "\n") << QByteArray("s") << QByteArray("FILE") << longPath;
    const QByteArray big = megabyteValue();
    QTest::newRow("1 MB value read whole")
        << "file" << QByteArray("[S]\nbig=" + big + "\nk=1\n") << QByteArray("S") << QByteArray("big") << big;
    // The garbage holds zero bytes, carriage returns and any other byte except a line feed. It is
    // one single line, and the section behind it must still be found.
    QTest::newRow("key after a 1 MB line of garbage") << "file" << QByteArray(megabyteLine(1) + "\n[S]\nk=1\n")
                                                      << QByteArray("S") << QByteArray("k") << QByteArray("1");
}

// The file name is passed without a folder, so this also goes through the lookup of the
// configuration folder.
void TestProfile::read()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, expected);
    prepare(kind, content);

    const std::string value = platform::GetPrivateProfileString(view(section), view(key), "default", FileName);
    QCOMPARE(bytesOf(value), expected);
}

// `expected` is the whole file after the save, so each row also states which bytes must not
// change.
void TestProfile::write_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray crlf = fixture("crlf_no_final_line_end.ini");

    QTest::newRow("new file") << "none" << QByteArray() << QByteArray("S") << QByteArray("k") << QByteArray("v")
                              << QByteArray("[S]\nk=v\n");
    QTest::newRow("empty file") << "file" << QByteArray() << QByteArray("S") << QByteArray("k") << QByteArray("v")
                                << QByteArray("[S]\nk=v\n");
    // A single blank before a number is stored as given, without quotes. It is lost on reading,
    // which is why write() compares with the trimmed value.
    QTest::newRow("value with leading blank kept") << "none" << QByteArray() << QByteArray("S") << QByteArray("Speed")
                                                   << QByteArray(" 35") << QByteArray("[S]\nSpeed= 35\n");
    QTest::newRow("only its own line replaced")
        << "file" << QByteArray("[a]\nx=1\nk=old\ny=2\n[b]\nk=z\n") << QByteArray("a") << QByteArray("k")
        << QByteArray("new") << QByteArray("[a]\nx=1\nk=new\ny=2\n[b]\nk=z\n");
    // The line takes the caller's spelling of the key, while the section line, which already
    // exists, keeps its own.
    QTest::newRow("matched without case, written in the writer's spelling")
        << "file" << fixture("handwritten.ini") << QByteArray("Screensaver.vortisk") << QByteArray("Speed")
        << QByteArray(" 35") << QByteArray("; written by hand\n[screensaver.vortisk]\nSpeed= 35\n");
    QTest::newRow("first of duplicate sections and keys replaced")
        << "file" << QByteArray("[a]\nk=1\nk=2\n[A]\nk=3\n") << QByteArray("A") << QByteArray("K") << QByteArray("new")
        << QByteArray("[a]\nK=new\nk=2\n[A]\nk=3\n");
    // The whole line is written anew, so the indent, the tab before the equals sign and the
    // trailing blanks go. The section line with its inner blanks is not touched.
    QTest::newRow("blanks around the old key and value dropped with them")
        << "file" << QByteArray("[ a ]\n  k\t=  old  \n") << QByteArray("a") << QByteArray("k") << QByteArray("new")
        << QByteArray("[ a ]\nk=new\n");
    // The blank lines separate this section from the next one. The new key goes above them, so the
    // gap stays where it was.
    QTest::newRow("key added after the section's last line, before blank lines")
        << "file" << QByteArray("[a]\nx=1\n\n\n[b]\ny=2\n") << QByteArray("a") << QByteArray("k") << QByteArray("v")
        << QByteArray("[a]\nx=1\nk=v\n\n\n[b]\ny=2\n");
    QTest::newRow("key added to an empty section")
        << "file" << QByteArray("[a]\n[b]\n") << QByteArray("a") << QByteArray("k") << QByteArray("v")
        << QByteArray("[a]\nk=v\n[b]\n");
    QTest::newRow("key added to the last section")
        << "file" << QByteArray("[a]\nx=1\n") << QByteArray("a") << QByteArray("k") << QByteArray("v")
        << QByteArray("[a]\nx=1\nk=v\n");
    // A new section goes to the very end, behind trailing blank lines. No further blank line is
    // added in front of it.
    QTest::newRow("section added at the end")
        << "file" << QByteArray("[a]\nx=1\n\n") << QByteArray("b") << QByteArray("k") << QByteArray("v")
        << QByteArray("[a]\nx=1\n\n[b]\nk=v\n");
    // Without the added line end the new section would be glued to x=1 and become part of its
    // value.
    QTest::newRow("line end added to a last line without one")
        << "file" << QByteArray("[a]\nx=1") << QByteArray("b") << QByteArray("k") << QByteArray("v")
        << QByteArray("[a]\nx=1\n[b]\nk=v\n");
    // The last line is replaced in place and gets no line end it did not have before. Adding a key
    // or a section, as in the next two rows, has to finish that line first, using the file's own
    // CRLF.
    QTest::newRow("CRLF file: replaced last line keeps having no line end")
        << "file" << crlf << QByteArray("A") << QByteArray("k") << QByteArray("new")
        << QByteArray("[A]\r\nx=1\r\nk=new");
    QTest::newRow("CRLF file: key added with CRLF") << "file" << crlf << QByteArray("A") << QByteArray("j")
                                                    << QByteArray("v") << QByteArray("[A]\r\nx=1\r\nk=old\r\nj=v\r\n");
    QTest::newRow("CRLF file: section added with CRLF")
        << "file" << crlf << QByteArray("B") << QByteArray("j") << QByteArray("v")
        << QByteArray("[A]\r\nx=1\r\nk=old\r\n[B]\r\nj=v\r\n");
    QTest::newRow("byte order mark kept") << "file" << fixture("bom.ini") << QByteArray("A") << QByteArray("k")
                                          << QByteArray("2") << QByteArray("\xef\xbb\xbf[A]\nk=2\n");
    QTest::newRow("UTF-8 path kept as bytes") << "none" << QByteArray() << QByteArray("S") << QByteArray("File")
                                              << QByteArray("/home/j\xc3\xb6rg/Bilder/Blume.bmp")
                                              << QByteArray("[S]\nFile=/home/j\xc3\xb6rg/Bilder/Blume.bmp\n");
    QTest::newRow("equals sign inside the value") << "none" << QByteArray() << QByteArray("S") << QByteArray("k")
                                                  << QByteArray("x=y") << QByteArray("[S]\nk=x=y\n");
    // 4 bytes for the section line, 2 for "k=", 3 for the value and the line feed: 10. The length
    // is stated because of the zero byte.
    QTest::newRow("NUL byte inside the value") << "none" << QByteArray() << QByteArray("S") << QByteArray("k")
                                               << QByteArray("a\0b", 3) << QByteArray("[S]\nk=a\0b\n", 10);

    // The last line has no line end on purpose. One row replaces a key above it and must leave it
    // so; the other adds a section and must close it with CRLF first.
    const QByteArray windows = "[Other]\r\nname=\xc3\xa9t\xc3\xa9\r\n[A]\r\nk=old\r\nz=1";
    QTest::newRow("UTF-16 LE file: written back in UTF-16 LE, every other byte kept")
        << "file" << utf16(windows, QStringConverter::Utf16LE) << QByteArray("A") << QByteArray("k")
        << QByteArray("n\xc3\xa9w")
        << utf16("[Other]\r\nname=\xc3\xa9t\xc3\xa9\r\n[A]\r\nk=n\xc3\xa9w\r\nz=1", QStringConverter::Utf16LE);
    QTest::newRow("UTF-16 BE file: new section added in UTF-16 BE")
        << "file" << utf16(windows, QStringConverter::Utf16BE) << QByteArray("B") << QByteArray("j") << QByteArray("v")
        << utf16(windows + "\r\n[B]\r\nj=v\r\n", QStringConverter::Utf16BE);

    // Content that makes no sense as an INI file still belongs to the user, and a save must carry
    // it over byte for byte.
    const QByteArray garbage = megabyteLine(2);
    QTest::newRow("1 MB line of garbage before the section kept")
        << "file" << QByteArray(garbage + "\n[a]\nk=old\n") << QByteArray("a") << QByteArray("k") << QByteArray("new")
        << QByteArray(garbage + "\n[a]\nk=new\n");
    const QByteArray big = megabyteValue();
    QTest::newRow("1 MB value beside the key kept")
        << "file" << QByteArray("[a]\nbig=" + big + "\nk=old\n") << QByteArray("a") << QByteArray("k")
        << QByteArray("new") << QByteArray("[a]\nbig=" + big + "\nk=new\n");
}

// Saves, compares the whole file, then reads the value back through the same name.
void TestProfile::write()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, expected);
    prepare(kind, content);

    std::string error;
    QVERIFY2(platform::WritePrivateProfileString(view(section), view(key), view(value), FileName, &error),
             error.c_str());
    QCOMPARE(readAll(iniPath()), expected);
    // Trimming fits because the only value in the table with outer blanks is " 35". A value such
    // as " x" would be stored in quotes and read back with its blank, so a row with one would fail
    // here.
    QCOMPARE(bytesOf(platform::GetPrivateProfileString(view(section), view(key), "", FileName)), value.trimmed());
    // Nothing the save used on the way may be left beside the file.
    checkOnlyIniLeft();
}

// Three folder levels are missing and have to be made by the save. The error argument is left out,
// so callers may do without it.
void TestProfile::writeCreatesFolderAndFile()
{
    const QString folder = dir_->filePath(QStringLiteral("not/yet/there"));
    dir_->pointAt(QFile::encodeName(folder));

    QVERIFY(platform::WritePrivateProfileString("Screensaver.vortisk", "type", "Mov&ing", "vortisk.ini"));
    QCOMPARE(readAll(folder + QStringLiteral("/vortisk.ini")), QByteArray("[Screensaver.vortisk]\ntype=Mov&ing\n"));
}

// Each row would change the structure of the file or could not be found again. The rows without a
// file check that a refusal does not create one either.
void TestProfile::refuse_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");

    // Written as it is, this would end the value after 1 and open a section b in the middle of a.
    QTest::newRow("value with line feed") << true << QByteArray("a") << QByteArray("k") << QByteArray("1\n[b]");
    QTest::newRow("value with carriage return") << true << QByteArray("a") << QByteArray("k") << QByteArray("1\r2");
    QTest::newRow("value with line feed, no file yet")
        << false << QByteArray("a") << QByteArray("k") << QByteArray("1\nx=2");
    // The line would read k=x=1, which gives key k the value x=1 instead of key k=x the value 1.
    QTest::newRow("key with equals sign") << true << QByteArray("a") << QByteArray("k=x") << QByteArray("1");
    QTest::newRow("key with bracket") << true << QByteArray("a") << QByteArray("[b]") << QByteArray("1");
    QTest::newRow("key with line feed") << true << QByteArray("a") << QByteArray("k\nj") << QByteArray("1");
    QTest::newRow("key with carriage return") << true << QByteArray("a") << QByteArray("k\r") << QByteArray("1");
    QTest::newRow("empty key") << true << QByteArray("a") << QByteArray("") << QByteArray("1");
    // Names are trimmed when they are looked up, so blanks alone amount to an empty key.
    QTest::newRow("blank key") << true << QByteArray("a") << QByteArray(" \t ") << QByteArray("1");
    QTest::newRow("empty section") << true << QByteArray("") << QByteArray("k") << QByteArray("1");
    // The name would end at its first closing bracket, and the entry would end up in section a.
    QTest::newRow("section with closing bracket") << true << QByteArray("a]x") << QByteArray("k") << QByteArray("1");
    QTest::newRow("section with line feed") << false << QByteArray("a\n") << QByteArray("k") << QByteArray("1");
}

void TestProfile::refuse()
{
    QFETCH(bool, fileExists);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    // The save must leave this alone to the last byte. The CRLF line ends would show a file that
    // had been parsed and written out again.
    const QByteArray before = "[a]\r\nk=old\r\n";
    if (fileExists)
        writeAll(iniPath(), before);

    std::string error;
    QVERIFY(!platform::WritePrivateProfileString(view(section), view(key), view(value), FileName, &error));
    QVERIFY(!error.empty());
    QCOMPARE(QFileInfo::exists(iniPath()), fileExists);
    if (fileExists)
        QCOMPARE(readAll(iniPath()), before);
}

void TestProfile::batch_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArrayList>("entries"); // key, value, key, value ...
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("expected");

    // The section to change stands second, so the rows also show that the section before it is
    // left alone.
    const QByteArray old = "[x]\ny=1\n[S]\nk=old\n";
    QTest::newRow("applied in order into a new section")
        << "none" << QByteArray() << QByteArray("S")
        << QByteArrayList{"File", "/p/a.bmp", "type", "Mov&ing", "Speed", " 35"} << true
        << QByteArray("[S]\nFile=/p/a.bmp\ntype=Mov&ing\nSpeed= 35\n");
    // The entries apply one after another: k becomes 1, j is added with 2, then K matches the line
    // of k, since case does not count, and replaces it. The line keeps its place and takes the
    // last spelling.
    QTest::newRow("same key twice: the later value on the same line")
        << "file" << old << QByteArray("S") << QByteArrayList{"k", "1", "j", "2", "K", "3"} << true
        << QByteArray("[x]\ny=1\n[S]\nK=3\nj=2\n");
    QTest::newRow("binary garbage kept beside replaced and added keys")
        << "file" << fixture("binary.ini") << QByteArray("a") << QByteArrayList{"k", "new", "j", "v"} << true
        << fixture("binary_written.ini");
    // k=new alone would be fine, but the entries are saved together or not at all. An entry
    // refused at the end must take the earlier ones back with it.
    QTest::newRow("last entry refused: nothing written")
        << "file" << old << QByteArray("S") << QByteArrayList{"k", "new", "j", "a\nb"} << false << old;
    QTest::newRow("first entry refused: nothing written")
        << "file" << old << QByteArray("S") << QByteArrayList{"k=", "new", "j", "v"} << false << old;
    QTest::newRow("refused entry, no file: none created")
        << "none" << QByteArray() << QByteArray("S") << QByteArrayList{"k", "v", "[j", "v"} << false << QByteArray();
    // Nothing to do counts as success, and the file keeps its bytes.
    QTest::newRow("no entries: file untouched") << "file" << old << QByteArray("S") << QByteArrayList{} << true << old;
}

void TestProfile::batch()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, section);
    QFETCH(QByteArrayList, entries);
    QFETCH(bool, ok);
    QFETCH(QByteArray, expected);
    prepare(kind, content);

    std::vector<std::pair<std::string, std::string>> pairs;
    // Takes the flat list two at a time. The bound i + 1 keeps an odd last item from being read as
    // a pair.
    for (qsizetype i = 0; i + 1 < entries.size(); i += 2)
        pairs.emplace_back(entries[i].toStdString(), entries[i + 1].toStdString());

    std::string error;
    QCOMPARE(platform::WritePrivateProfileStrings(view(section), pairs, FileName, &error), ok);
    // The error text is filled exactly when the call fails, so a caller may show it without asking
    // anything else.
    QCOMPARE(error.empty(), ok);
    // The file exists afterwards if it was there before or if the save went through. A refused
    // batch creates none.
    QCOMPARE(QFileInfo::exists(iniPath()), kind != QLatin1String("none") || ok);
    QCOMPARE(readAll(iniPath()), expected);
}

// Each row blocks the save at another point: making the new file, reading the old one, replacing
// it, or making the folders on the way.
void TestProfile::failedReplace_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::newRow("read-only folder") << "read-only folder";
    QTest::newRow("unreadable old file") << "unreadable file";
    QTest::newRow("folder in the file's place") << "folder";
    QTest::newRow("file in the folder's place") << "file as folder";
}

void TestProfile::failedReplace()
{
    QFETCH(QString, obstacle);
    const QByteArray before = "[Other]\r\nkeep=me\r\n[S]\r\nk=old";
    // `path` is what the save is asked to write, `kept` the file whose bytes are compared
    // afterwards. They differ when a folder takes the file's place or a file takes a folder's.
    QString path = iniPath();
    QString kept = path; // what must come through unchanged
    // While this object lives, file modes have to bind the test even when root runs it. It is
    // optional because two of the obstacles do not depend on permissions.
    std::optional<PermissionsEnforced> asUsers;

    if (obstacle == QLatin1String("read-only folder")) {
        const QString folder = dir_->filePath(QStringLiteral("locked"));
        QVERIFY(QDir().mkpath(folder));
        path = folder + QStringLiteral("/test.ini");
        kept = path;
        writeAll(path, before);
        // Read and pass, but no write: no new file can be created beside the old one.
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        restoreMode_ = folder;
        asUsers.emplace();
        QVERIFY(asUsers->isValid());
        // The file itself stays writable: only a new file beside it is refused.
        QFile probe(folder + QStringLiteral("/probe"));
        // If this open worked, the mode would have no effect and the check below would say nothing
        // about the save.
        QVERIFY2(!probe.open(QIODevice::WriteOnly), "the folder's mode is not enforced");
        QVERIFY(QFile(path).open(QIODevice::ReadWrite));
    } else if (obstacle == QLatin1String("unreadable file")) {
        writeAll(path, before);
        // Write-only. A save that could not read the old content and wrote anyway would lose the
        // other section.
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        restoreMode_ = path;
        asUsers.emplace();
        QVERIFY(asUsers->isValid());
        QFile probe(path);
        QVERIFY2(!probe.open(QIODevice::ReadOnly), "the file's mode is not enforced");
    } else if (obstacle == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
        writeAll(path + QStringLiteral("/inside"), before);
        kept = path + QStringLiteral("/inside");
    } else {
        writeAll(path, before);
        // test.ini is a plain file here, so the folder test.ini/sub can be neither entered nor
        // created.
        path += QStringLiteral("/sub/test.ini");
    }

    std::string error;
    // The path contains a slash and is used as given, without looking at the configuration folder.
    QVERIFY(!platform::WritePrivateProfileString("S", "k", "new", QFile::encodeName(path).toStdString(), &error));
    QVERIFY(!error.empty());
    // The usual rights come back before the mode is restored and the file is read, so the checks
    // below are not hampered by the obstacle.
    asUsers.reset();
    if (!restoreMode_.isEmpty()) {
        QFile::setPermissions(restoreMode_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Cleared so that cleanup() does not set the mode a second time.
        restoreMode_.clear();
    }
    QCOMPARE(readAll(kept), before);
    // No half-written file is left beside the old one.
    QCOMPARE(QDir(QFileInfo(kept).absolutePath()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

void TestProfile::failedWrite_data()
{
    // At 0 the first byte already fails. At 4096 about half of the 10 + 8192 + 1 = 8203 bytes fit,
    // so the writer meets a partial write and has to go on to the error that follows it.
    QTest::addColumn<int>("limit"); // bytes a file may grow to
    QTest::addColumn<QByteArray>("before");

    QTest::newRow("no byte can be written, as on a full disk") << 0 << QByteArray("[S]\nk=old\n");
    // The first write comes back short; the next one fails.
    QTest::newRow("room for part of the file") << 4096 << QByteArray("[S]\nk=old\n" + QByteArray(8192, ';') + "\n");
}

// A write that fails, for root as for anyone: the old file stays byte for byte
// and nothing is left beside it.
void TestProfile::failedWrite()
{
    QFETCH(int, limit);
    QFETCH(QByteArray, before);
    writeAll(iniPath(), before);

    std::string error;
    bool saved = false;
    {
        // The block ends the limit before any check runs. A failing check that reported into a
        // file would otherwise run into the limit itself.
        const FileSizeLimit fileSize(static_cast<rlim_t>(limit));
        saved = platform::WritePrivateProfileString("S", "k", "new", FileName, &error);
    }
    QVERIFY(!saved);
    // The message has to name the real cause as the system words it, not just say that saving
    // failed.
    QVERIFY2(error.find(std::strerror(EFBIG)) != std::string::npos, error.c_str());
    QCOMPARE(readAll(iniPath()), before);
    checkOnlyIniLeft();
}

// A save puts a new file in the old one's place, so mode, owner and group have to be carried over
// on purpose or they would be those of any new file.
void TestProfile::keepsModeAndOwner_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("otherOwner");

    QTest::newRow("read-only for everyone") << 0444 << false;
    QTest::newRow("private") << 0600 << false;
    QTest::newRow("group may read") << 0640 << false;
    QTest::newRow("another user's file") << 0640 << true;
}

void TestProfile::keepsModeAndOwner()
{
    QFETCH(int, mode);
    QFETCH(bool, otherOwner);
    writeAll(iniPath(), "[S]\nk=old\n");
    const QByteArray name = QFile::encodeName(iniPath());
    QCOMPARE(::chmod(name.constData(), static_cast<mode_t>(mode)), 0);
    // The number need not belong to an existing account; only being different matters. Giving the
    // file away takes root's rights, hence the skip below.
    const uid_t owner = otherOwner ? ::getuid() + 1000 : ::getuid();
    const gid_t group = otherOwner ? ::getgid() + 1000 : ::getgid();
    if (otherOwner && ::chown(name.constData(), owner, group) != 0)
        QSKIP("giving a file to another user needs root");
    // A read-only file is the user's to keep so; root may replace it, as it may write it.
    const bool writable = ::access(name.constData(), W_OK) == 0;

    std::string error;
    // Success is expected exactly when this account may write the file. A mode of 0444 thus
    // refuses an ordinary user, although a new file could be created in the folder.
    QCOMPARE(platform::WritePrivateProfileString("S", "k", "new", FileName, &error), writable);
    QCOMPARE(readAll(iniPath()), writable ? QByteArray("[S]\nk=new\n") : QByteArray("[S]\nk=old\n"));
    // Checked after a refused save too, which must not have changed the mode on the way.
    QCOMPARE(modeOf(iniPath()), static_cast<mode_t>(mode));
    struct stat info {};
    QCOMPARE(::stat(name.constData(), &info), 0);
    QCOMPARE(info.st_uid, owner);
    QCOMPARE(info.st_gid, group);
    checkOnlyIniLeft();
}

void TestProfile::utf16Refused_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("value");

    // A valid UTF-16 file. Each row spoils either the value or the end of this text, so one cause
    // at a time makes the save fail.
    const QByteArray text = utf16("[S]\r\nk=old\r\n", QStringConverter::Utf16LE);
    // The byte FF occurs in no UTF-8 text, so this value has no UTF-16 form. In a UTF-8 file
    // values are kept as plain bytes instead.
    QTest::newRow("value that is not UTF-8 text") << text << QByteArray("/tmp/\xff.bmp");
    QTest::newRow("odd number of bytes") << QByteArray(text + "x") << QByteArray("new");
    // 3C D8 is the unit D83C, the first half of a pair, and a carriage return follows where the
    // second half should be. Decoding would replace it, and writing the text back would change the
    // user's bytes.
    QTest::newRow("half of a surrogate pair")
        << QByteArray(text + QByteArray("\x3c\xd8\r\0\n\0", 6)) << QByteArray("new");
}

// What cannot be written back in the file's own encoding, whole, is not written at all.
void TestProfile::utf16Refused()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, value);
    writeAll(iniPath(), before);

    std::string error;
    QVERIFY(!platform::WritePrivateProfileString("S", "k", view(value), FileName, &error));
    QVERIFY(!error.empty());
    QCOMPARE(readAll(iniPath()), before);
    checkOnlyIniLeft();
}

// `line` shows when the writer adds quotes: for outer blanks, which reading would trim, and for a
// value that already stands in a matching pair, which reading would strip. `read` differs from
// `value` only for a number with one blank in front.
void TestProfile::valueReadsBack_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("line"); // as the file holds it
    QTest::addColumn<QByteArray>("read");

    QTest::newRow("trailing blank") << QByteArray("/tmp/flower.bmp ") << QByteArray("k=\"/tmp/flower.bmp \"")
                                    << QByteArray("/tmp/flower.bmp ");
    QTest::newRow("leading blank") << QByteArray(" flower.bmp") << QByteArray("k=\" flower.bmp\"")
                                   << QByteArray(" flower.bmp");
    QTest::newRow("trailing tab") << QByteArray("/tmp/a\t") << QByteArray("k=\"/tmp/a\t\"") << QByteArray("/tmp/a\t");
    QTest::newRow("only blanks") << QByteArray("  ") << QByteArray("k=\"  \"") << QByteArray("  ");
    // The value "q" is stored as ""q"". Reading drops one pair, which leaves the value as it was
    // given.
    QTest::newRow("in double quotes") << QByteArray("\"q\"") << QByteArray("k=\"\"q\"\"") << QByteArray("\"q\"");
    QTest::newRow("in single quotes") << QByteArray("'q'") << QByteArray("k=\"'q'\"") << QByteArray("'q'");
    QTest::newRow("quotes inside kept as they are")
        << QByteArray("a\"b'") << QByteArray("k=a\"b'") << QByteArray("a\"b'");
    // Not a pair, so reading leaves it alone and no quotes are needed.
    QTest::newRow("a lone quote") << QByteArray("\"") << QByteArray("k=\"") << QByteArray("\"");
    QTest::newRow("plain") << QByteArray("Mov&ing") << QByteArray("k=Mov&ing") << QByteArray("Mov&ing");
    // One blank and then a number is stored without quotes. The blank is lost on reading, which
    // leaves the number itself the same.
    QTest::newRow("speed as designed") << QByteArray(" 20") << QByteArray("k= 20") << QByteArray("20");
    QTest::newRow("extent as designed") << QByteArray(" 2.5") << QByteArray("k= 2.5") << QByteArray("2.5");
    QTest::newRow("extent with exponent as designed")
        << QByteArray(" 1.5E+08") << QByteArray("k= 1.5E+08") << QByteArray("1.5E+08");
    QTest::newRow("negative speed as designed") << QByteArray("-5") << QByteArray("k=-5") << QByteArray("-5");
    // 20x is not a number, so the blank counts as part of the value and gets quotes. The next row
    // shows that the exception covers one blank, not two.
    QTest::newRow("blank before something else than a number")
        << QByteArray(" 20x") << QByteArray("k=\" 20x\"") << QByteArray(" 20x");
    QTest::newRow("two blanks before a number") << QByteArray("  20") << QByteArray("k=\"  20\"") << QByteArray("  20");
}

// Checks both sides: the exact line in the file and what a read makes of it. A fault that quoting
// and unquoting share would cancel out if only the result were compared.
void TestProfile::valueReadsBack()
{
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, read);

    std::string error;
    QVERIFY2(platform::WritePrivateProfileString("S", "k", view(value), FileName, &error), error.c_str());
    QCOMPARE(readAll(iniPath()), QByteArray("[S]\n" + line + "\n"));
    QCOMPARE(bytesOf(platform::GetPrivateProfileString("S", "k", "", FileName)), read);
}

// The same three obstacles are read in read_data(), where they give the default. Here a save has
// to refuse them.
void TestProfile::notARegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("pipe") << "pipe";
    QTest::newRow("link to an endless device") << "endless device";
    QTest::newRow("file over 16 MiB") << "over 16 MiB";
}

// Nothing waits on it, nothing reads it without end, and a save never replaces it.
void TestProfile::notARegularFile()
{
    QFETCH(QString, kind);
    // Only the oversized file uses this content. It holds the very key to be saved, so the refusal
    // is not due to a missing entry.
    prepare(kind, QByteArray("[S]\nk=old\n"));
    const QFileInfo before(iniPath());

    std::string error;
    QVERIFY(!platform::WritePrivateProfileString("S", "k", "new", FileName, &error));
    QVERIFY(!error.empty());

    const QFileInfo after(iniPath());
    QCOMPARE(after.isSymLink(), before.isSymLink());
    QCOMPARE(after.isFile(), before.isFile());
    QCOMPARE(after.size(), before.size());
    // Also shows that no temporary file was left beside the pipe, the link or the large file.
    checkOnlyIniLeft();
}

void TestProfile::path_data()
{
    QTest::addColumn<QByteArray>("xdg"); // a null array leaves XDG_CONFIG_HOME unset
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("expected");

    // The place used when XDG_CONFIG_HOME gives none: .config in the home folder.
    const QString home = QDir::homePath() + QStringLiteral("/.config/vortisk.ini");
    QTest::newRow("bare name in XDG_CONFIG_HOME")
        << QByteArray("/srv/conf") << QByteArray("vortisk.ini") << "/srv/conf/vortisk.ini";
    QTest::newRow("trailing slash in XDG_CONFIG_HOME")
        << QByteArray("/srv/conf/") << QByteArray("vortisk.ini") << "/srv/conf/vortisk.ini";
    QTest::newRow("XDG_CONFIG_HOME unset") << QByteArray() << QByteArray("vortisk.ini") << home;
    QTest::newRow("XDG_CONFIG_HOME empty") << QByteArray("") << QByteArray("vortisk.ini") << home;
    // The variable counts only with an absolute path. A relative one would depend on the folder
    // the program was started from.
    QTest::newRow("relative XDG_CONFIG_HOME ignored") << QByteArray("conf") << QByteArray("vortisk.ini") << home;
    QTest::newRow("absolute path used as it is")
        << QByteArray("/srv/conf") << QByteArray("/etc/x/vortisk.ini") << "/etc/x/vortisk.ini";
    // Any slash in the name is enough to bypass the configuration folder, even if the path is
    // relative.
    QTest::newRow("relative path with folder used as it is")
        << QByteArray("/srv/conf") << QByteArray("sub/vortisk.ini") << "sub/vortisk.ini";
}

void TestProfile::path()
{
    QFETCH(QByteArray, xdg);
    QFETCH(QByteArray, name);
    QFETCH(QString, expected);
    // A null array unsets the variable and an empty one sets it to nothing. Both lead to the home
    // folder but are separate rows.
    dir_->pointAt(xdg);

    QCOMPARE(QString::fromStdString(platform::profilePath(view(name))), expected);
}

void TestProfile::homeFromPasswordDatabase_data()
{
    QTest::addColumn<QByteArray>("home"); // a null array unsets HOME
    QTest::newRow("HOME unset") << QByteArray();
    QTest::newRow("HOME empty") << QByteArray("");
}

// Without HOME the home is the password database's, as the shells take it.
void TestProfile::homeFromPasswordDatabase()
{
    QFETCH(QByteArray, home);
    // getpwuid() returns storage that a later call may overwrite. The folder is therefore copied
    // into `expected` before the code under test runs, as that may ask the database too.
    const passwd* user = ::getpwuid(::getuid());
    QVERIFY2(user && user->pw_dir && *user->pw_dir, "this user has no home in the password database");
    const QString expected = QFile::decodeName(user->pw_dir) + QStringLiteral("/.config/vortisk.ini");
    // XDG_CONFIG_HOME would win over the home folder, so it has to be unset for HOME to matter at
    // all.
    dir_->pointAt(QByteArray());
    const HomeVariable variable(home);

    QCOMPARE(QString::fromStdString(platform::profilePath("vortisk.ini")), expected);
}

namespace {

// An account that is neither root nor the one running the tests.
uid_t otherAccount()
{
    // Run as 65534 itself, the test takes 66534 instead. The account need not exist, because
    // ownership is set by number.
    for (const uid_t candidate : {uid_t(65534), uid_t(::getuid() + 1000)}) {
        if (candidate != 0 && candidate != ::getuid())
            return candidate;
    }
    return ::getuid() + 1000;
}

// Every entry under `folder` as it lies: links by their target, files by their
// bytes, and each one's owner.
QStringList snapshot(const QString& folder)
{
    // Two snapshots are equal only if no entry was added, removed or redirected and no file's
    // bytes or owner changed. placeOfAnotherUser() uses this to show that a refused save did
    // nothing at all.
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        // lstat() looks at a link itself, so its own owner is noted and not that of the file it
        // leads to.
        struct stat status {};
        ::lstat(QFile::encodeName(path).constData(), &status);
        // The path is given relative to `folder`. A file beginning with "[S]" gives a line like
        // "/home/test.ini owner 0 file 5b535d...".
        QString entry = path.mid(folder.size()) + QStringLiteral(" owner %1 ").arg(status.st_uid);
        if (info.isSymLink())
            entry += QStringLiteral("link to ") + QFile::decodeName(QFile::encodeName(info.symLinkTarget()));
        else if (info.isFile())
            entry += QStringLiteral("file ") + QString::fromLatin1(readAll(path).toHex());
        else
            entry += QStringLiteral("folder");
        entries << entry;
    }
    // The iterator promises no order, so unsorted lists could differ although nothing has changed.
    entries.sort();
    return entries;
}

} // namespace

void TestProfile::placeOfAnotherUser_data()
{
    // An entry "a>b" makes a link a with target b, "a/" makes a folder and a bare name makes a
    // file with an old value. They are made in order, so a folder has to come before what lies in
    // it.
    QTest::addColumn<QStringList>("links"); // "name>target" made by the test's own account
    QTest::addColumn<QStringList>("theirs"); // "name>target" links, or folders, the other account owns
    QTest::addColumn<QString>("configHome"); // relative to the test's folder
    QTest::addColumn<QString>("written"); // the file a save must change; empty: the save is refused

    // root's own start-up file lies in secret/rc, in a folder only root reaches.
    // clang-format off
    QTest::newRow("their link to root's file")
        << QStringList() << QStringList{"home/test.ini>../secret/rc"} << "home" << "";
    // The target does not exist. A save that followed the link would create a new file in the
    // folder only root reaches.
    QTest::newRow("their link to a file not there yet")
        << QStringList() << QStringList{"home/test.ini>../secret/new"} << "home" << "";
    QTest::newRow("their absolute link to root's file")
        << QStringList() << QStringList{"home/test.ini>@/secret/rc"} << "home" << "";
    // Here the configuration folder itself is the link, so looking only at the last part of the
    // file's path would miss it.
    QTest::newRow("their link in a folder's place")
        << QStringList() << QStringList{"config>secret"} << "config" << "";
    // As text, up/../home shortens to home and the link disappears. On disk the path runs through
    // the link, so it has to be checked step by step.
    QTest::newRow("their link deeper in the folder's path")
        << QStringList() << QStringList{"up>secret"} << "up/../home" << "";
    // The first link belongs to the user and may be followed. The second, in the other account's
    // folder, may not, so each link of a chain counts.
    QTest::newRow("my link to their link")
        << QStringList{"home/test.ini>../theirs/test.ini"} << QStringList{"theirs/", "theirs/test.ini>../secret/rc"}
        << "home" << "";
    // There is no link here. The folder's owner could swap the file at any moment, which is reason
    // enough to refuse.
    QTest::newRow("their folder holding the file")
        << QStringList() << QStringList{"home/", "home/test.ini"} << "home" << "";
    QTest::newRow("their folder, no file yet")
        << QStringList() << QStringList{"home/"} << "home" << "";
    // The missing folders must not be created either, as that would already be a write into the
    // other account's folder.
    QTest::newRow("missing folder inside their folder")
        << QStringList() << QStringList{"home/"} << "home/sub/deeper" << "";
    QTest::newRow("my link to their folder")
        << QStringList{"mine>theirs"} << QStringList{"theirs/"} << "mine" << "";
    QTest::newRow("my relative link for the file")
        << QStringList{"home/test.ini>../dotfiles/test.ini"} << QStringList() << "home" << "dotfiles/test.ini";
    QTest::newRow("my relative link for the folder")
        << QStringList{"config>dotfiles"} << QStringList() << "config" << "dotfiles/test.ini";
    // config leads to dotfiles, where test.ini leads on to repo/./test.ini. The file is made at
    // the end of the chain, and both links stay.
    QTest::newRow("my links, one after another")
        << QStringList{"config>dotfiles", "dotfiles/test.ini>../repo/./test.ini", "repo/"} << QStringList()
        << "config" << "repo/test.ini";
    QTest::newRow("my absolute link for the file")
        << QStringList{"home/test.ini>@/dotfiles/test.ini"} << QStringList() << "home" << "dotfiles/test.ini";
    // The folder dotfiles/sub is missing as well and is created at the link's target.
    QTest::newRow("my link to a file not there yet")
        << QStringList{"home/test.ini>../dotfiles/sub/test.ini"} << QStringList() << "home" << "dotfiles/sub/test.ini";
    // clang-format on
}

// Root saving into a place another user controls (sudo -E, or a dialog left
// open while the place changes): nothing at all is written, through their links
// or into their folders. Links of the user's own keep working.
void TestProfile::placeOfAnotherUser()
{
    QFETCH(QStringList, links);
    QFETCH(QStringList, theirs);
    QFETCH(QString, configHome);
    QFETCH(QString, written);
    const QString root = dir_->path();
    const uid_t other = otherAccount();
    QVERIFY(QDir().mkpath(root + QStringLiteral("/secret")));
    QVERIFY(QDir().mkpath(root + QStringLiteral("/home")));
    QVERIFY(QDir().mkpath(root + QStringLiteral("/dotfiles")));
    // Mode 0700, so another account could not read or change this folder without the save's help.
    QVERIFY(QFile::setPermissions(root + QStringLiteral("/secret"),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    writeAll(root + QStringLiteral("/secret/rc"), "export PATH=/usr/bin\n");
    // An absolute target is written "@/..." for "the test's folder".
    const auto make = [&](const QString& entry, bool mine) {
        // Makes one entry of the table and reports whether it worked. Giving the entry away comes
        // last, once it exists.
        const QStringList parts = entry.split(QLatin1Char('>'));
        const QByteArray path = QFile::encodeName(root + QLatin1Char('/') + parts[0]);
        if (parts.size() == 2) {
            QString target = parts[1];
            // A relative target is stored unchanged and counts from the folder the link lies in,
            // not from the test's folder.
            if (target.startsWith(QLatin1Char('@')))
                target = root + target.mid(1);
            ::unlink(path.constData());
            if (::symlink(QFile::encodeName(target).constData(), path.constData()) != 0)
                return false;
        } else if (parts[0].endsWith(QLatin1Char('/'))) {
            if (!QDir().mkpath(QFile::decodeName(path)))
                return false;
        } else {
            writeAll(QFile::decodeName(path), "[S]\nk=old\n");
        }
        // lchown() changes the link and not its target; chown() would give away root's file in
        // secret. For the user's own entries it is not called, so those rows run without root.
        return mine || ::lchown(path.constData(), other, other) == 0;
    };
    // The user's entries come first, and theirs may then add to the same folders.
    for (const QString& entry : links)
        QVERIFY(make(entry, true));
    for (const QString& entry : theirs) {
        if (!make(entry, false))
            QSKIP("giving a link or a folder to another account needs root");
    }
    dir_->pointAt(QFile::encodeName(root + QLatin1Char('/') + configHome));
    // Taken after all entries are made and right before the save, so a difference can only come
    // from the save.
    const QStringList before = snapshot(root);

    std::string error;
    // The value has blanks only inside, so it is stored without quotes, as the comparison further
    // down expects.
    const bool saved = platform::WritePrivateProfileString("S", "k", "type=x; touch /tmp/PWNED #", FileName, &error);

    QVERIFY2(saved == !written.isEmpty(), error.c_str());
    if (written.isEmpty()) {
        // Refusing without a reason would leave the user guessing, so the message is required as
        // well.
        QVERIFY(!error.empty());
        QCOMPARE(snapshot(root), before);
        return;
    }
    // The value has to arrive at the end of the links, in the very file the row names.
    QCOMPARE(readAll(root + QLatin1Char('/') + written), QByteArray("[S]\nk=type=x; touch /tmp/PWNED #\n"));
    QCOMPARE(readAll(root + QStringLiteral("/secret/rc")), QByteArray("export PATH=/usr/bin\n"));
    // The links stay links.
    for (const QString& entry : links) {
        // Plain folders in the list have no target and are left out. A save that replaced the link
        // by a file would fail here.
        if (entry.contains(QLatin1Char('>')))
            QVERIFY(QFileInfo(root + QLatin1Char('/') + entry.section(QLatin1Char('>'), 0, 0)).isSymLink());
    }
}

void TestProfile::folderNamedInBytes_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::newRow("XDG_CONFIG_HOME") << QByteArray("XDG_CONFIG_HOME");
    QTest::newRow("HOME") << QByteArray("HOME");
}

// A folder whose name is not UTF-8 is read and saved where it is, not in a
// folder of a look-alike name.
void TestProfile::folderNamedInBytes()
{
    QFETCH(QByteArray, variable);
    // E9 followed by a hyphen is not valid UTF-8, and neither is FF. Turning the name into a
    // QString and back would give another name, so everything here is done with bytes and system
    // calls.
    const QByteArray home = QFile::encodeName(dir_->path()) + "/caf\xe9-\xff";
    // With HOME the file lies in .config below it, with XDG_CONFIG_HOME directly in the named
    // folder.
    const QByteArray folder = variable == "HOME" ? home + "/.config" : home;
    QCOMPARE(::mkdir(home.constData(), 0700), 0);
    if (folder != home)
        QCOMPARE(::mkdir(folder.constData(), 0700), 0);
    {
        const QByteArray path = folder + "/" + FileName;
        FILE* out = std::fopen(path.constData(), "w");
        QVERIFY(out);
        std::fputs("[S]\nk=mine\n", out);
        std::fclose(out);
    }
    // In the XDG_CONFIG_HOME row HOME is set to the value it already has, so the object can be
    // declared in one line for both rows.
    const HomeVariable variableHome(variable == "HOME" ? home : qgetenv("HOME"));
    // For the HOME row the other variable must be unset, as it would be used first.
    dir_->pointAt(variable == "HOME" ? QByteArray() : folder);

    QCOMPARE(platform::GetPrivateProfileString("S", "k", "default", FileName), std::string("mine"));
    const bool saved = platform::WritePrivateProfileString("S", "k", "saved", FileName);
    // If the file cannot be opened, 64 zero bytes remain and the comparison below fails. Otherwise
    // the array shrinks to what was read.
    QByteArray after(64, '\0');
    const QByteArray path = folder + "/" + FileName;
    FILE* in = std::fopen(path.constData(), "r");
    if (in) {
        after.resize(static_cast<qsizetype>(std::fread(after.data(), 1, static_cast<std::size_t>(after.size()), in)));
        std::fclose(in);
    }
    // Nothing beside it under a name with the replacement character.
    int entries = 0;
    // Counts what lies in the test's folder. A second entry would be a folder created under a
    // converted name.
    if (DIR* listing = ::opendir(QFile::encodeName(dir_->path()).constData())) {
        while (const dirent* entry = ::readdir(listing))
            entries += std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0;
        ::closedir(listing);
    }
    // The toolkit cannot remove what it cannot name.
    ::unlink(path.constData());
    ::rmdir(folder.constData());
    ::rmdir(home.constData());
    // The checks wait until the files are gone: a failing one returns at once and would leave
    // behind a folder that Qt cannot remove.
    QVERIFY(saved);
    QCOMPARE(after, QByteArray("[S]\nk=saved\n"));
    QCOMPARE(entries, 1);
}

// A folder on the way that may be passed but not listed (a home of mode 0711)
// is passed by the save as by any lookup; a new folder is made private.
void TestProfile::savesThroughFolderThatCannotBeListed()
{
    const QString passage = dir_->filePath(QStringLiteral("passage"));
    QVERIFY(QDir().mkpath(passage));
    // 0311 lets the owner pass through and create entries but not list them.
    QCOMPARE(::chmod(QFile::encodeName(passage).constData(), 0311), 0);
    // Noted before any further check can return, so that cleanup() can list the folder and delete
    // it.
    restoreMode_ = passage;
    dir_->pointAt(QFile::encodeName(passage + QStringLiteral("/config")));
    bool saved = false;
    std::string error;
    {
        // Root may list any folder whatever its mode, so the save has to run while permissions are
        // enforced. The files are compared after the block.
        const PermissionsEnforced asUsers;
        QVERIFY(asUsers.isValid());
        DIR* listing = ::opendir(QFile::encodeName(passage).constData());
        if (listing)
            ::closedir(listing);
        // If listing worked, the save would prove nothing about a folder that can only be passed.
        QVERIFY2(!listing, "the folder's mode is not enforced");
        saved = platform::WritePrivateProfileString("S", "k", "new", FileName, &error);
    }
    QVERIFY2(saved, error.c_str());
    QCOMPARE(readAll(passage + QStringLiteral("/config/") + FileName), QByteArray("[S]\nk=new\n"));
    // The folder config did not exist before, so this is the mode the save itself gave it.
    QCOMPARE(modeOf(passage + QStringLiteral("/config")), mode_t(0700));
}

// Runs with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(TestProfile)
#include "tst_profile.moc"
