// The dialog's own text rules: the typed speed and the picture path.

#include "settings/SpeedEntry.h"
#include "settings_dialog/PicturePath.h"

#include <QTest>

// Each test is a pair: QTest runs the _data slot first to fill a table, then the slot of the same
// name once for each row, which fetches its columns by name. A renamed column must change in both.
class DialogValuesTest : public QObject {
    Q_OBJECT

private slots:
    void speedFromEntry_data();
    void speedFromEntry();
    void composePath_data();
    void composePath();
    void folderOfStoredPath_data();
    void folderOfStoredPath();
};

void DialogValuesTest::speedFromEntry_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<int>("speed");
    QTest::newRow("35") << "35" << true << 35;
    QTest::newRow("0") << "0" << true << 0;
    QTest::newRow("-5") << "-5" << true << -5;
    QTest::newRow("+7") << "+7" << true << 7;
    // A half goes to the even neighbour: 12.5 gives 12, 13.5 gives 14 and -2.5 gives -2. Anything
    // past the half goes to the nearest number, so 12.51 gives 13.
    QTest::newRow("12.5 to even") << "12.5" << true << 12;
    QTest::newRow("13.5 to even") << "13.5" << true << 14;
    QTest::newRow("-2.5 to even") << "-2.5" << true << -2;
    QTest::newRow("12.51 up") << "12.51" << true << 13;
    QTest::newRow("blanks and tabs around") << " \t40 " << true << 40;
    QTest::newRow("point first") << ".6" << true << 1;
    QTest::newRow("point last") << "12." << true << 12;
    QTest::newRow("exponent") << "1E3" << true << 1000;
    QTest::newRow("top of 16 bits") << "32767" << true << 32767;
    QTest::newRow("bottom of 16 bits") << "-32768" << true << -32768;
    QTest::newRow("above 16 bits") << "32768" << false << 0;
    // The range counts after rounding: 32767.5 becomes 32768, one more than 16 bits hold, so it is
    // no speed.
    QTest::newRow("rounds above 16 bits") << "32767.5" << false << 0;
    // From here on the 0 is only a filler, since the speed is not compared when no number is
    // expected.
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("blanks only") << "   " << false << 0;
    QTest::newRow("letters") << "abc" << false << 0;
    QTest::newRow("number then letters") << "3x" << false << 0;
    QTest::newRow("blank inside") << "1 2" << false << 0;
    QTest::newRow("sign only") << "-" << false << 0;
    QTest::newRow("point only") << "." << false << 0;
    QTest::newRow("two points") << "1.2.3" << false << 0;
    QTest::newRow("exponent without digits") << "1E" << false << 0;
    QTest::newRow("comma") << "1,5" << false << 0;
}

void DialogValuesTest::speedFromEntry()
{
    QFETCH(QString, text);
    QFETCH(bool, isNumber);
    QFETCH(int, speed);
    const auto result = vortisk::SpeedFromEntry(text.toStdString());
    // QCOMPARE leaves the test on a mismatch, so the result below is read only when it holds a
    // value.
    QCOMPARE(result.has_value(), isNumber);
    if (isNumber)
        QCOMPARE(int(*result), speed);
}

void DialogValuesTest::composePath_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");
    // clang-format off
    QTest::newRow("root") << "/" << "SUN.BMP" << "/SUN.BMP";
    // A separator is put in only where the folder does not end with one: "/PICS" gets it, "/" and
    // "/media/stick/" do not.
    QTest::newRow("sub-folder") << "/PICS" << "SUN.BMP" << "/PICS/SUN.BMP";
    QTest::newRow("drive root with separator") << "/media/stick/" << "a.bmp" << "/media/stick/a.bmp";
    QTest::newRow("blanks, letters, ; and =") << "/My Pics ä;=" << "Sönne;=1.bmp" << "/My Pics ä;=/Sönne;=1.bmp";
    // clang-format on
}

void DialogValuesTest::composePath()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QString, path);
    QCOMPARE(QString::fromStdString(vortisk::ComposePicturePath(folder.toStdString(), name.toStdString())), path);
}

void DialogValuesTest::folderOfStoredPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("hasFolder");
    QTest::addColumn<QString>("folder");
    // The folder keeps its last separator, so a picture in the root gives "/" and not an empty
    // text.
    QTest::newRow("sub-folder") << "/PICS/SUN.BMP" << true << "/PICS/";
    QTest::newRow("root") << "/SUN.BMP" << true << "/";
    QTest::newRow("last separator only") << "/A/B/X.BMP" << true << "/A/B/";
    QTest::newRow("no separator") << "SUN.BMP" << false << "";
    // A backslash is no separator here, so this path has no folder at all.
    QTest::newRow("old desktop separator") << "C:\\PICS\\SUN.BMP" << false << "";
}

void DialogValuesTest::folderOfStoredPath()
{
    QFETCH(QString, path);
    QFETCH(bool, hasFolder);
    QFETCH(QString, folder);
    const auto result = vortisk::FolderOfPicturePath(path.toStdString());
    QCOMPARE(result.has_value(), hasFolder);
    if (hasFolder)
        QCOMPARE(QString::fromStdString(*result), folder);
}

// Only strings are handled, so the test needs no window system.
QTEST_GUILESS_MAIN(DialogValuesTest)
#include "tst_dialog_values.moc"
