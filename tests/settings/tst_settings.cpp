/*
 * Checks how settings travel between text and numbers, and between the program and its ini file.
 * The tests climb from parsing and rounding, through the text forms of speed and extent, to
 * reading, overriding and saving whole settings. Each data function supplies rows for the test
 * function of the same name. Every row gets a fresh configuration directory, and the overrides,
 * which outlive a single call, are cleared after it, so no row sees what another left behind.
 */
#include "settings/NumberText.h"
#include "settings/NumericValue.h"
#include "settings/Rounding.h"
#include "settings/SettingConversions.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsKeys.h"
#include "support/ConfigHome.h"
#include "support/FileBytes.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();

// Only borrows the bytes, so the array must outlive the result. The length is passed along, which
// keeps an empty array an empty view.
std::string_view view(const QByteArray& bytes)
{
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// A missing fixture aborts the whole program instead of failing one row, because this is also
// called while rows are being built, before there is a result to compare.
QByteArray fixture(const char* name)
{
    QFile file(QStringLiteral(TESTDATA_DIR "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return file.readAll();
}

using KeyValues = std::vector<std::pair<std::string, std::string>>;

} // namespace

// Lets the type serve as a test data column. The macro has to stand at global scope, outside the
// unnamed namespace, and needs the alias because the comma inside the pair would split its
// argument in two.
Q_DECLARE_METATYPE(KeyValues)

class TestSettings : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void numericValue_data();
    void numericValue();
    void roundToInt16_data();
    void roundToInt16();
    void speedText_data();
    void speedText();
    void extentText_data();
    void extentText();
    void speedFromSetting_data();
    void speedFromSetting();
    void extentFromSetting_data();
    void extentFromSetting();
    void readSetting_data();
    void readSetting();
    void overriddenSetting_data();
    void overriddenSetting();
    void saveSettings_data();
    void saveSettings();

private:
    // Usable only between init() and cleanup(), while dir_ is set. Data functions run before
    // init(), so they must not call it.
    QString iniPath() const { return dir_->filePath(QStringLiteral("vortisk.ini")); }

    // Held by pointer so that it can be replaced for every row.
    std::unique_ptr<ConfigHome> dir_;
};

void TestSettings::init()
{
    dir_ = std::make_unique<ConfigHome>();
    QVERIFY(dir_->isValid());
}

// Runs after a failed row too, where a comparison has returned early, so overrides set by that row
// still go away.
void TestSettings::cleanup()
{
    vortisk::ClearSettingOverrides();
    dir_.reset();
}

// The rows fix the grammar: an optional sign, digits with at most one point, then an optional
// exponent. Blanks, tabs and line feeds are skipped wherever they stand, so "1 2\t3\n4. 5" is
// 1234.5. Reading stops at the first character that does not fit, and what came before counts;
// with no digits at all the value is 0.
void TestSettings::numericValue_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<double>("expected");

    QTest::newRow("decimal") << QByteArray("2.5") << 2.5;
    QTest::newRow("leading blank") << QByteArray(" 20") << 20.0;
    QTest::newRow("stops at a letter") << QByteArray("3x") << 3.0;
    QTest::newRow("letters only") << QByteArray("abc") << 0.0;
    QTest::newRow("empty") << QByteArray("") << 0.0;
    QTest::newRow("decimal followed by letters") << QByteArray("1.25abc") << 1.25;
    QTest::newRow("tab and line feed before") << QByteArray("\t\n 7") << 7.0;
    QTest::newRow("blanks, tabs, line feeds between digits") << QByteArray("1 2\t3\n4. 5") << 1234.5;
    QTest::newRow("blank between sign and digits") << QByteArray("- 5") << -5.0;
    QTest::newRow("plus sign") << QByteArray("+8") << 8.0;
    // The minus does not fit after a plus, so reading stops before any digit.
    QTest::newRow("two signs") << QByteArray("+-5") << 0.0;
    QTest::newRow("sign alone") << QByteArray("-") << 0.0;
    QTest::newRow("point alone") << QByteArray(".") << 0.0;
    QTest::newRow("point first") << QByteArray(".5") << 0.5;
    QTest::newRow("negative, point first") << QByteArray("-.25") << -0.25;
    QTest::newRow("point last") << QByteArray("5.") << 5.0;
    QTest::newRow("second point stops") << QByteArray("1.2.3") << 1.2;
    QTest::newRow("sign after digits stops") << QByteArray("5-3") << 5.0;
    // Unlike a line feed, a carriage return is not skipped, so the 6 is never reached.
    QTest::newRow("carriage return stops") << QByteArray("5\r6") << 5.0;
    QTest::newRow("comma is no decimal point") << QByteArray("2,5") << 2.0;
    QTest::newRow("leading and trailing zeros") << QByteArray("007.50") << 7.5;
    QTest::newRow("zero") << QByteArray("0") << 0.0;
    QTest::newRow("exponent") << QByteArray("1.5E3") << 1500.0;
    QTest::newRow("lower-case exponent") << QByteArray("2e2") << 200.0;
    QTest::newRow("negative exponent") << QByteArray("25E-1") << 2.5;
    QTest::newRow("blanks inside the exponent") << QByteArray("1 E + 2") << 100.0;
    QTest::newRow("exponent alone") << QByteArray("e5") << 0.0;
    // An exponent without digits is dropped and the number before it stands.
    QTest::newRow("exponent without digits") << QByteArray("1e") << 1.0;
    QTest::newRow("exponent sign without digits") << QByteArray("1e+") << 1.0;
    QTest::newRow("D is no exponent letter") << QByteArray("1D2") << 1.0;
    // Leading zeros must not count towards the size of the exponent; this one is just 3.
    QTest::newRow("exponent with many digits") << QByteArray("1e0000000000000000000003") << 1000.0;
    // Too large a number gives infinity, not an error; the conversions to speed and extent then
    // turn it into their default.
    QTest::newRow("overflow") << QByteArray("1e999999") << Infinity;
    QTest::newRow("negative overflow") << QByteArray("-1e999999") << -Infinity;
    // The exponent does not fit a 64-bit integer, so it must not wrap round into a small or
    // negative one.
    QTest::newRow("exponent beyond 64 bits") << QByteArray("1e99999999999999999999999") << Infinity;
    QTest::newRow("underflow") << QByteArray("1e-999999") << 0.0;
    QTest::newRow("smallest subnormal") << QByteArray("4.9406564584124654e-324")
                                        << std::numeric_limits<double>::denorm_min();
    QTest::newRow("largest double") << QByteArray("1.7976931348623157e308") << std::numeric_limits<double>::max();

    const QByteArray zeros(1 << 20, '0');
    QTest::newRow("1 MB of digits") << QByteArray("1" + zeros) << Infinity;
    // 1 followed by 1048576 zeros, times ten to the -1048576, is 1. The digits alone would
    // overflow, so the result can be judged only once the exponent is known.
    QTest::newRow("1 MB of digits scaled back") << QByteArray("1" + zeros + "e-1048576") << 1.0;
    // The same from the other side: the 5 stands at place 1048577 after the point, and the
    // exponent moves it back in front.
    QTest::newRow("1 MB of zeros after the point") << QByteArray("0." + zeros + "5e1048577") << 5.0;
    // 2^53 + 1 lies halfway between two doubles: a digit far behind decides.
    QTest::newRow("halfway goes to even") << QByteArray("9007199254740993") << 9007199254740992.0;
    // The neighbouring doubles end in 992 and 994. The last digit lifts the value above the
    // middle, so it goes up to 994; a reader that cut off the long tail would see a tie and give
    // 992.
    QTest::newRow("digit after 1000 zeros decides rounding")
        << QByteArray("9007199254740993." + QByteArray(1000, '0') + "1") << 9007199254740994.0;
}

void TestSettings::numericValue()
{
    QFETCH(QByteArray, text);
    QFETCH(double, expected);

    const double value = vortisk::NumericValue(view(text));
    // Exact: the value must be the correctly rounded double, not merely close.
    QVERIFY2(value == expected,
             qPrintable(QStringLiteral("%1 instead of %2").arg(value, 0, 'g', 17).arg(expected, 0, 'g', 17)));
}

// Halves go to the even neighbour, and the range is judged after rounding. So 32767.4 becomes
// 32767 and fits, while 32767.5 becomes 32768 and does not; at the other end -32768.5 becomes
// -32768 and fits, while -32768.6 becomes -32769.
void TestSettings::roundToInt16_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("inRange");
    QTest::addColumn<int>("expected");

    QTest::newRow("20.5 to even 20") << 20.5 << true << 20;
    QTest::newRow("21.5 to even 22") << 21.5 << true << 22;
    QTest::newRow("12.5 to even 12") << 12.5 << true << 12;
    QTest::newRow("13.5 to even 14") << 13.5 << true << 14;
    QTest::newRow("0.5 to even 0") << 0.5 << true << 0;
    QTest::newRow("-0.5 to even 0") << -0.5 << true << 0;
    QTest::newRow("-1.5 to even -2") << -1.5 << true << -2;
    QTest::newRow("-2.5 to even -2") << -2.5 << true << -2;
    // The largest double below 0.5. Adding 0.5 to it already gives 1.0 in double arithmetic, so
    // rounding by "add a half and cut" would wrongly yield 1.
    QTest::newRow("just below a half") << 0.49999999999999994 << true << 0;
    QTest::newRow("just above a half") << 2.5000000000000004 << true << 3;
    QTest::newRow("below halfway down") << -7.4 << true << -7;
    QTest::newRow("whole number") << 35.0 << true << 35;
    QTest::newRow("32767.4 in range") << 32767.4 << true << 32767;
    QTest::newRow("32767.5 rounds out of range") << 32767.5 << false << 0;
    QTest::newRow("-32768.5 to even -32768") << -32768.5 << true << -32768;
    QTest::newRow("-32768.6 out of range") << -32768.6 << false << 0;
    QTest::newRow("40000 out of range") << 40000.0 << false << 0;
    QTest::newRow("huge") << 1e300 << false << 0;
    // Not a number compares false with both limits, so a check that only asks "too small or too
    // large" would let it through.
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << false << 0;
    QTest::newRow("infinity") << Infinity << false << 0;
    QTest::newRow("negative infinity") << -Infinity << false << 0;
}

void TestSettings::roundToInt16()
{
    QFETCH(double, value);
    QFETCH(bool, inRange);
    QFETCH(int, expected);

    const auto rounded = vortisk::RoundToInt16(value);
    QCOMPARE(rounded.has_value(), inRange);
    // For values out of range there is no result, and the 0 in those rows is only a filler.
    if (inRange)
        QCOMPARE(int(*rounded), expected);
}

// A number that is not negative gets a blank where the minus would stand; the ini file keeps that
// blank.
void TestSettings::speedText_data()
{
    QTest::addColumn<int>("speed");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("20") << 20 << QByteArray(" 20");
    QTest::newRow("0") << 0 << QByteArray(" 0");
    QTest::newRow("negative") << -5 << QByteArray("-5");
    QTest::newRow("largest") << 32767 << QByteArray(" 32767");
    QTest::newRow("smallest") << -32768 << QByteArray("-32768");
}

void TestSettings::speedText()
{
    QFETCH(int, speed);
    QFETCH(QByteArray, expected);

    const std::string text = vortisk::SpeedText(static_cast<std::int16_t>(speed));
    QCOMPARE(QByteArray::fromStdString(text), expected);
    // The text must read back as the same number, which needs the reader to skip the leading
    // blank.
    QCOMPARE(int(vortisk::SpeedFromSetting(text)), speed);
}

// Stored text has the leading blank of a number without a minus, shown text does not. Both hold at
// most seven significant digits, and from 1E7 upwards or for small values such as 0.000025 they
// take an exponent of at least two digits with its sign.
void TestSettings::extentText_data()
{
    QTest::addColumn<float>("extent");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("shown");
    QTest::addColumn<float>("readBack");

    QTest::newRow("4") << 4.0f << QByteArray(" 4") << QByteArray("4") << 4.0f;
    QTest::newRow("1.2") << 1.2f << QByteArray(" 1.2") << QByteArray("1.2") << 1.2f;
    QTest::newRow("2.25") << 2.25f << QByteArray(" 2.25") << QByteArray("2.25") << 2.25f;
    QTest::newRow("2.5") << 2.5f << QByteArray(" 2.5") << QByteArray("2.5") << 2.5f;
    QTest::newRow("6") << 6.0f << QByteArray(" 6") << QByteArray("6") << 6.0f;
    QTest::newRow("3.3") << 3.3f << QByteArray(" 3.3") << QByteArray("3.3") << 3.3f;
    QTest::newRow("seven digits") << 1.234567f << QByteArray(" 1.234567") << QByteArray("1.234567") << 1.234567f;
    // The eighth digit is lost: 1.2345678 is written as 1.234568, so what is read back is the
    // rounded value and not the one saved.
    QTest::newRow("eighth digit rounded")
        << 1.2345678f << QByteArray(" 1.234568") << QByteArray("1.234568") << 1.234568f;
    QTest::newRow("below one") << 0.5f << QByteArray(" 0.5") << QByteArray("0.5") << 0.5f;
    QTest::newRow("negative") << -2.5f << QByteArray("-2.5") << QByteArray("-2.5") << -2.5f;
    // Minus zero is written like plain zero, with a blank and no minus.
    QTest::newRow("negative zero") << -0.0f << QByteArray(" 0") << QByteArray("0") << 0.0f;
    // Seven digits still fit without an exponent; one more, at 1E7, is where it starts.
    QTest::newRow("largest without exponent")
        << 9999999.0f << QByteArray(" 9999999") << QByteArray("9999999") << 9999999.0f;
    QTest::newRow("exponent from 1E7") << 1e7f << QByteArray(" 1E+07") << QByteArray("1E+07") << 1e7f;
    QTest::newRow("large with exponent") << 12345678.0f << QByteArray(" 1.234568E+07") << QByteArray("1.234568E+07")
                                         << 12345680.0f;
    QTest::newRow("smallest without exponent") << 0.0001f << QByteArray(" 0.0001") << QByteArray("0.0001") << 0.0001f;
    QTest::newRow("small with exponent") << 0.000025f << QByteArray(" 2.5E-05") << QByteArray("2.5E-05") << 0.000025f;
    // The largest float is about 3.4028235E+38. Seven digits round it down to 3.402823E+38, so the
    // text still reads back as a finite float.
    QTest::newRow("largest float") << std::numeric_limits<float>::max() << QByteArray(" 3.402823E+38")
                                   << QByteArray("3.402823E+38") << 3.402823e38f;
}

void TestSettings::extentText()
{
    QFETCH(float, extent);
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, shown);
    QFETCH(float, readBack);

    const std::string text = vortisk::ExtentText(extent);
    QCOMPARE(QByteArray::fromStdString(text), stored);
    QCOMPARE(QByteArray::fromStdString(vortisk::ExtentDisplayText(extent)), shown);
    QCOMPARE(vortisk::ExtentFromSetting(text), readBack);
}

// The default stands in for two cases only: an empty text and a number that does not fit 16 bits
// after rounding. Text without digits is neither, and reads as 0.
void TestSettings::speedFromSetting_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("expected");

    QTest::newRow("empty gives the default") << QByteArray("") << int(vortisk::DefaultSpeed);
    QTest::newRow("stored form") << QByteArray(" 35") << 35;
    QTest::newRow("hand-written") << QByteArray("50") << 50;
    QTest::newRow("20.5 reads as 20") << QByteArray("20.5") << 20;
    QTest::newRow("21.5 reads as 22") << QByteArray("21.5") << 22;
    QTest::newRow("negative") << QByteArray("-5") << -5;
    QTest::newRow("letters read as 0") << QByteArray("fast") << 0;
    // One blank is a text of length 1, so it goes through the number reader, which finds no digits
    // and gives 0.
    QTest::newRow("blank only is not empty") << QByteArray(" ") << 0;
    QTest::newRow("exponent") << QByteArray("1e4") << 10000;
    QTest::newRow("largest") << QByteArray("32767.4") << 32767;
    // 32767.5 rounds to the even 32768, one past the largest, whereas 32767.4 in the row above
    // still fits.
    QTest::newRow("rounds past the largest: default") << QByteArray("32767.5") << int(vortisk::DefaultSpeed);
    QTest::newRow("smallest") << QByteArray("-32768.5") << -32768;
    QTest::newRow("below the smallest: default") << QByteArray("-40000") << int(vortisk::DefaultSpeed);
    QTest::newRow("overflow: default") << QByteArray("1e999999") << int(vortisk::DefaultSpeed);
}

void TestSettings::speedFromSetting()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, expected);
    QCOMPARE(int(vortisk::SpeedFromSetting(view(stored))), expected);
}

// As with speed, empty text and numbers too large for the type give the default, and letters give
// 0. Nothing is clamped: 100 comes back as 100.
void TestSettings::extentFromSetting_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<float>("expected");

    const float largest = std::numeric_limits<float>::max();
    QTest::newRow("empty gives the default") << QByteArray("") << vortisk::DefaultExtent;
    QTest::newRow("stored form") << QByteArray(" 2.5") << 2.5f;
    QTest::newRow("rounded to single precision") << QByteArray("1.2") << 1.2f;
    QTest::newRow("decimal followed by letters") << QByteArray("1.25abc") << 1.25f;
    QTest::newRow("letters read as 0") << QByteArray("far") << 0.0f;
    QTest::newRow("out of the dialog's range, used as it is") << QByteArray("100") << 100.0f;
    QTest::newRow("large") << QByteArray("1e38") << 1e38f;
    // The limit lies halfway between the largest float and two to the 128th, near 3.402823568e38.
    // 3.40282356e38 is below it and rounds down to the largest float; 3.40282357e38, two rows on,
    // is above it, would become infinity and so gives the default.
    QTest::newRow("past the largest float, rounds down to it") << QByteArray("3.40282356e38") << largest;
    QTest::newRow("negative past the largest float") << QByteArray("-3.40282356e38") << -largest;
    QTest::newRow("rounds to infinity: default") << QByteArray("3.40282357e38") << vortisk::DefaultExtent;
    QTest::newRow("too large: default") << QByteArray("1e39") << vortisk::DefaultExtent;
    QTest::newRow("too large negative: default") << QByteArray("-1e39") << vortisk::DefaultExtent;
    QTest::newRow("overflow: default") << QByteArray("1e999999") << vortisk::DefaultExtent;
    // Too small is not treated like too large: the value becomes 0 and the default is not used.
    QTest::newRow("too small for single precision") << QByteArray("1e-50") << 0.0f;
}

void TestSettings::extentFromSetting()
{
    QFETCH(QByteArray, stored);
    QFETCH(float, expected);
    QCOMPARE(vortisk::ExtentFromSetting(view(stored)), expected);
}

// A missing key and a missing file both read as empty text, the very input that the conversions
// answer with their default.
void TestSettings::readSetting_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("expected");

    using namespace vortisk;
    // The array is built from a bare pointer and so reads up to a null byte; the key constants
    // must end in one.
    QTest::newRow("saver's speed") << true << QByteArray(KeySaverSpeed.data()) << QByteArray("50");
    QTest::newRow("dialog's Speed") << true << QByteArray(KeySpeed.data()) << QByteArray("50");
    QTest::newRow("Extent") << true << QByteArray(KeyExtent.data()) << QByteArray("2.5");
    QTest::newRow("file") << true << QByteArray(KeyFileRead.data()) << QByteArray("/home/user/Pictures/flower.bmp");
    QTest::newRow("type") << true << QByteArray(KeyType.data()) << QByteArray("Mov&ing");
    QTest::newRow("missing key") << true << QByteArray("Colour") << QByteArray("");
    QTest::newRow("no file: speed") << false << QByteArray(KeySaverSpeed.data()) << QByteArray("");
    QTest::newRow("no file: Extent") << false << QByteArray(KeyExtent.data()) << QByteArray("");
}

void TestSettings::readSetting()
{
    QFETCH(bool, fileExists);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, expected);
    if (fileExists)
        writeAll(iniPath(), fixture("handwritten.ini"));

    QCOMPARE(QByteArray::fromStdString(vortisk::ReadSetting(view(key))), expected);
}

// All rows run under the same four overrides, which the test function sets; a row picks only the
// key to ask for and whether a file lies beneath.
void TestSettings::overriddenSetting_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("expected");

    using namespace vortisk;
    QTest::newRow("over the file's") << true << QByteArray(KeySaverSpeed.data()) << QByteArray("7");
    QTest::newRow("whatever the key's case") << true << QByteArray(KeySpeed.data()) << QByteArray("7");
    QTest::newRow("where the file has none") << false << QByteArray("SPEED") << QByteArray("7");
    // An empty override is not the same as none: it hides the path that the file holds.
    QTest::newRow("an empty value stands too") << true << QByteArray(KeyFileRead.data()) << QByteArray("");
    QTest::newRow("the last override wins") << true << QByteArray(KeyType.data()) << QByteArray("Expand&ing");
    QTest::newRow("other keys still from the file") << true << QByteArray(KeyExtent.data()) << QByteArray("2.5");
}

void TestSettings::overriddenSetting()
{
    QFETCH(bool, fileExists);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, expected);
    if (fileExists)
        writeAll(iniPath(), fixture("handwritten.ini"));

    using namespace vortisk;
    OverrideSetting(KeySaverSpeed, "7");
    OverrideSetting(KeyFileRead, "");
    OverrideSetting("TYPE", "Mov&ing");
    // Sets the same key a second time, in another case. It has to replace the "TYPE" entry above,
    // not stand beside it.
    OverrideSetting(KeyType, std::string(TypeExpanding));
    QCOMPARE(QByteArray::fromStdString(ReadSetting(view(key))), expected);
    // Cleared, the file speaks again.
    ClearSettingOverrides();
    // Without a file nothing is left to answer, so the text is empty again.
    QCOMPARE(QByteArray::fromStdString(ReadSetting(KeySpeed)), fileExists ? QByteArray("50") : QByteArray());
}

void TestSettings::saveSettings_data()
{
    using namespace vortisk;
    QTest::addColumn<QByteArray>("before"); // a null array: no file yet
    QTest::addColumn<KeyValues>("keyValues");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("after");

    const std::string picture = "/home/user/Pictures/flower.bmp";
    // Values go into the file just as given, which is why the numbers keep their blank after the
    // equals sign. Keys follow in the order of the list that was saved.
    const QByteArray saved =
        "[Screensaver.vortisk]\nFile=/home/user/Pictures/flower.bmp\ntype=Mov&ing\nSpeed= 35\nExtent= 2.5\n";

    QTest::newRow("first save creates the file") << QByteArray()
                                                 << KeyValues{{std::string(KeyFileWritten), picture},
                                                              {std::string(KeyType), "Mov&ing"},
                                                              {std::string(KeySpeed), SpeedText(35)},
                                                              {std::string(KeyExtent), ExtentText(2.5f)}}
                                                 << true << saved;
    // The list has no File entry, and the path already in the file must survive; only the keys
    // passed are changed.
    QTest::newRow("save without File keeps the stored path")
        << saved
        << KeyValues{{std::string(KeyType), "Expand&ing"},
                     {std::string(KeySpeed), SpeedText(20)},
                     {std::string(KeyExtent), ExtentText(4.0f)}}
        << true
        << QByteArray(
               "[Screensaver.vortisk]\nFile=/home/user/Pictures/flower.bmp\ntype=Expand&ing\nSpeed= 20\nExtent= 4\n");
    // The section is found although its name is written in another case, and its lines keep their
    // order, not that of the list. Speed=99 belongs to [other] and must stay untouched.
    QTest::newRow("hand-written section updated in place")
        << fixture("handwritten.ini")
        << KeyValues{{std::string(KeyType), "Mov&ing"},
                     {std::string(KeySpeed), SpeedText(-5)},
                     {std::string(KeyExtent), ExtentText(1.2f)}}
        << true
        << QByteArray("[other]\nSpeed=99\n\n[screensaver.vortisk]\nSpeed=-5\nExtent= "
                      "1.2\nFile=/home/user/Pictures/flower.bmp\ntype=Mov&ing\n");
    // The ini format holds one entry per line, so this path would spill onto a second one. The
    // whole save is refused: the three good values are not written either, and the file stays as
    // it was.
    QTest::newRow("path with a line break: nothing written")
        << saved
        << KeyValues{{std::string(KeyFileWritten), "/tmp/a\nb.bmp"},
                     {std::string(KeyType), "Expand&ing"},
                     {std::string(KeySpeed), SpeedText(20)},
                     {std::string(KeyExtent), ExtentText(4.0f)}}
        << false << saved;
}

void TestSettings::saveSettings()
{
    QFETCH(QByteArray, before);
    QFETCH(KeyValues, keyValues);
    QFETCH(bool, ok);
    QFETCH(QByteArray, after);
    // Asks for null and not for empty, as only a null array stands for a file that does not exist.
    if (!before.isNull())
        writeAll(iniPath(), before);

    std::string error;
    QCOMPARE(vortisk::SaveSettings(keyValues, &error), ok);
    // An error text must come with a failure and only then.
    QCOMPARE(error.empty(), ok);
    // Compares the whole file byte for byte, so a change to sections or keys that were not saved
    // shows up as well.
    QCOMPARE(readAll(iniPath()), after);
}

// These tests open no window, so they run without a display.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
