/*
 * Checks how the hack's command line is read, which drawing target follows from it, and whether
 * the hosts' settings page agrees with the option table. Most slots come in pairs: a `_data` slot
 * fills a table, and its partner fetches one row at a time, parses it and compares the result.
 * Lines are written as a shell user would type them and cut up by one helper, while cases whose
 * arguments hold blanks build the argument list directly. The last part works from the shipped XML
 * instead of rows, parsing each line it can produce and comparing the names with the table in both
 * directions.
 */
#include "hack/HackOptions.h"

#include <QFile>
#include <QTest>
#include <QXmlStreamReader>

#include <optional>
#include <set>
#include <string>
#include <vector>

using vortisk::HackOptions;
using Target = HackOptions::Target;

namespace {

// Cuts at blanks and drops empty pieces, so "" gives no arguments at all. There is no quoting: an
// argument with a blank inside can't be written this way.
std::vector<std::string> words(const QString& line)
{
    std::vector<std::string> result;
    for (const QString& word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        result.push_back(word.toStdString());
    return result;
}

QString text(const std::optional<std::string>& value)
{
    return value ? QString::fromStdString(*value) : QStringLiteral("<none>");
}

// Looks a name up without its dashes, exactly as spelled. An unknown name ends the whole test
// program through qFatal, so callers need not handle a miss.
const vortisk::HackOption& tableOption(std::string_view name)
{
    for (const vortisk::HackOption& option : vortisk::HackOptionTable()) {
        if (option.name == name)
            return option;
    }
    qFatal("no option -%s in the table", std::string(name).c_str());
}

} // namespace

// Qt Test runs the private slots in the order declared, and calls a slot named like a test plus
// `_data` first to get that test's rows. Renaming one of a pair without the other separates the
// test from its table.
class HackOptionsTest : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void refused_data();
    void refused();
    void fileValues();
    void blanksAroundNumbers_data();
    void blanksAroundNumbers();
    void windowIdText_data();
    void windowIdText();
    void target_data();
    void target();
    void ignoredHostWindow_data();
    void ignoredHostWindow();
    void usageNamesEveryOption();
    void hostsOfferTheTable();
};

// Each row streams one value per column, in the order the columns are added here, and with exactly
// their types: hence `0u` for the uint column.
void HackOptionsTest::parse_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("target");
    QTest::addColumn<uint>("windowId");
    QTest::addColumn<QString>("speed");
    QTest::addColumn<QString>("extent");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("help");
    QTest::addColumn<bool>("version");

    const QString none = QStringLiteral("<none>");
    // Targets travel through the table as int; parse() casts the parsed one the same way before
    // comparing.
    const int unset = int(Target::Unset);
    // clang-format off
    QTest::newRow("nothing") << "" << unset << 0u << none << none << none << none << false << false;
    QTest::newRow("root, xscreensaver's style") << "-root" << int(Target::Root) << 0u << none << none << none << none
                                               << false << false;
    QTest::newRow("root, two dashes") << "--root" << int(Target::Root) << 0u << none << none << none << none << false
                                      << false;
    QTest::newRow("own window") << "-window" << int(Target::OwnWindow) << 0u << none << none << none << none << false
                                << false;
    QTest::newRow("window id in hex") << "-window-id 0x1a00003" << int(Target::WindowId) << 0x1a00003u << none
                                      << none << none << none << false << false;
    // The same window as in the row above: 0x1a00003 is 26 * 1048576 + 3 = 27262979.
    QTest::newRow("window id in decimal, two dashes")
        << "--window-id 27262979" << int(Target::WindowId) << 27262979u << none << none << none << none << false
        << false;
    // The value may be attached with "=" as well as follow as its own word, and the prefix may
    // have a capital X: 0X2A is 2 * 16 + 10 = 42.
    QTest::newRow("window id after =") << "--window-id=0X2A" << int(Target::WindowId) << 42u << none << none << none
                                       << none << false << false;
    // Two places on one line are no error; the later one replaces the earlier.
    QTest::newRow("the last place wins") << "-root -window" << int(Target::OwnWindow) << 0u << none << none << none
                                         << none << false << false;
    // The word after -mode is not stored as typed: "moving" becomes the type "Mov&ing", ampersand
    // included.
    QTest::newRow("all four settings")
        << "-speed 5 -extent 1.5 -file /tmp/a.bmp -mode moving" << unset << 0u << "5" << "1.5" << "/tmp/a.bmp"
        << "Mov&ing" << false << false;
    // Numbers stay the text that was typed: "6.0" is expected back, not "6".
    QTest::newRow("expanding, as the host writes it")
        << "--root --mode expanding --speed 120 --extent 6.0" << int(Target::Root) << 0u << "120" << "6.0" << none
        << "Expand&ing" << false << false;
    QTest::newRow("negative speed stops the timer as in the file") << "-speed -3" << unset << 0u << "-3" << none
                                                                   << none << none << false << false;
    QTest::newRow("extent with exponent") << "-extent 2e0" << unset << 0u << none << "2e0" << none << none << false
                                          << false;
    // The parser checks the number but leaves rounding to whoever reads the text, so "2.5" comes
    // back whole.
    QTest::newRow("speed with a point, read as the dialog reads it") << "-speed 2.5" << unset << 0u << "2.5"
                                                                     << none << none << none << false << false;
    QTest::newRow("the last speed wins") << "-speed 5 -speed 7" << unset << 0u << "7" << none << none << none << false
                                         << false;
    QTest::newRow("help") << "--help" << unset << 0u << none << none << none << none << true << false;
    QTest::newRow("help, one dash") << "-help" << unset << 0u << none << none << none << none << true << false;
    QTest::newRow("version") << "--version" << unset << 0u << none << none << none << none << false << true;
    // clang-format on
}

// The names and types fetched must match the columns of parse_data().
void HackOptionsTest::parse()
{
    QFETCH(QString, line);
    QFETCH(int, target);
    QFETCH(uint, windowId);
    QFETCH(QString, speed);
    QFETCH(QString, extent);
    QFETCH(QString, file);
    QFETCH(QString, type);
    QFETCH(bool, help);
    QFETCH(bool, version);

    const HackOptions options = vortisk::ParseHackOptions(words(line));
    // Compared first, so that a line refused by mistake shows the parser's message rather than a
    // puzzling difference in some field.
    QCOMPARE(QString::fromStdString(options.error), QString());
    QCOMPARE(int(options.target), target);
    QCOMPARE(uint(options.windowId), windowId);
    QCOMPARE(text(options.speed), speed);
    QCOMPARE(text(options.extent), extent);
    QCOMPARE(text(options.file), file);
    QCOMPARE(text(options.type), type);
    QCOMPARE(options.help, help);
    QCOMPARE(options.version, version);
}

// `says` is the start of the expected message, not necessarily all of it.
void HackOptionsTest::refused_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("says");

    // clang-format off
    QTest::newRow("unknown option") << "-fps" << "unknown option \"-fps\"";
    QTest::newRow("not an option") << "/s" << "unexpected argument \"/s\"";
    QTest::newRow("a lone dash") << "-" << "unexpected argument \"-\"";
    QTest::newRow("speed without value") << "-speed" << "option -speed needs a value";
    QTest::newRow("speed not a number") << "-speed fast" << "-speed needs";
    QTest::newRow("speed with letters after") << "-speed 20ms" << "-speed needs";
    // Below 32768 as typed, but it rounds to 32768, one past the largest signed 16-bit number,
    // 32767.
    QTest::newRow("speed rounding past 16 bits") << "-speed 32767.5" << "-speed needs";
    QTest::newRow("speed past 16 bits") << "-speed 32768" << "-speed needs";
    QTest::newRow("extent not a number") << "-extent big" << "-extent needs";
    QTest::newRow("extent with letters after") << "-extent 3x" << "-extent needs";
    // A double could hold 1e39, but single precision ends near 3.4e38.
    QTest::newRow("extent too large for single precision") << "-extent 1e39" << "-extent needs";
    QTest::newRow("extent a lone point") << "-extent ." << "-extent needs";
    QTest::newRow("mode unknown") << "-mode spinning" << "-mode is expanding or moving";
    QTest::newRow("mode in other case") << "-mode Moving" << "-mode is expanding or moving";
    QTest::newRow("window id of letters") << "-window-id zz" << "-window-id needs a window id";
    QTest::newRow("window id 0") << "-window-id 0" << "-window-id needs a window id";
    // 0x100000000 is 2^32, one more than 32 bits can hold; cut to 32 bits it would be 0.
    QTest::newRow("window id past 32 bits") << "-window-id 0x100000000" << "-window-id needs a window id";
    // The message names the option with one dash, even where two were typed.
    QTest::newRow("value on a switch") << "--root=1" << "option -root takes no value";
    // Valid options before a bad one don't hide the error.
    QTest::newRow("good, then bad") << "-root -speed 5 -bogus" << "unknown option \"-bogus\"";
    // clang-format on
}

void HackOptionsTest::refused()
{
    QFETCH(QString, line);
    QFETCH(QString, says);

    const HackOptions options = vortisk::ParseHackOptions(words(line));
    // An accepted line fails here too: its error is empty, and an empty text doesn't start with
    // any of the expected messages.
    QVERIFY2(QString::fromStdString(options.error).startsWith(says), options.error.c_str());
}

void HackOptionsTest::fileValues()
{
    // A host passes a chosen file as one argument, blanks and all.
    const HackOptions options = vortisk::ParseHackOptions({"-file", "/home/me/My Pictures/sun.bmp", "-file="});
    QCOMPARE(QString::fromStdString(options.error), QString());
    QCOMPARE(text(options.file), QString());

    const HackOptions one = vortisk::ParseHackOptions({"--file", "/home/me/My Pictures/sun.bmp"});
    QCOMPARE(text(one.file), QStringLiteral("/home/me/My Pictures/sun.bmp"));
}

// Rows that are not valid carry 0 as their id merely to fill the column; it isn't compared.
void HackOptionsTest::windowIdText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<uint>("id");

    QTest::newRow("hex") << "0x200001" << true << 0x200001u;
    QTest::newRow("hex, capital X and digits") << "0X3E0000A" << true << 0x3e0000au;
    QTest::newRow("decimal") << "2097153" << true << 2097153u;
    // Blanks and a line end around the number are dropped, while anything else after it, as in
    // "junk after", makes the text invalid.
    QTest::newRow("blanks around") << " 0x42\n" << true << 0x42u;
    // A leading zero doesn't mean octal: "010" is 10, not 8.
    QTest::newRow("leading zero is decimal") << "010" << true << 10u;
    QTest::newRow("empty") << "" << false << 0u;
    QTest::newRow("prefix only") << "0x" << false << 0u;
    QTest::newRow("hex digits without prefix") << "1a" << false << 0u;
    QTest::newRow("negative") << "-5" << false << 0u;
    QTest::newRow("junk after") << "0x42 junk" << false << 0u;
    // 0 reads as a number but names no window, so it is refused like junk.
    QTest::newRow("zero") << "0x0" << false << 0u;
    // 4294967295 is 2^32 - 1. The next row is one more and must be refused, not wrap round to 0.
    QTest::newRow("largest") << "4294967295" << true << 4294967295u;
    QTest::newRow("too large") << "4294967296" << false << 0u;
}

void HackOptionsTest::windowIdText()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(uint, id);

    const auto parsed = vortisk::WindowIdFromText(text.toStdString());
    QCOMPARE(parsed.has_value(), valid);
    // Without a value there is nothing to dereference, so the id is compared for valid rows alone.
    if (valid)
        QCOMPARE(uint(*parsed), id);
}

// `environment` is the text of the host's window variable. An empty one stands for no host, since
// WindowIdFromText() gives no id for it.
void HackOptionsTest::target_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("environment");
    QTest::addColumn<int>("target");
    QTest::addColumn<uint>("windowId");

    // clang-format off
    QTest::newRow("nothing: a window of its own") << "" << "" << int(Target::OwnWindow) << 0u;
    QTest::newRow("host's window") << "" << "0x500" << int(Target::WindowId) << 0x500u;
    // -root gives way to the host's window, whereas the explicit -window-id and -window in the
    // rows below win over it.
    QTest::newRow("host's window stands in for the root") << "--root" << "0x500" << int(Target::WindowId) << 0x500u;
    QTest::newRow("root without a host") << "-root" << "" << int(Target::Root) << 0u;
    QTest::newRow("explicit id beats the host's") << "-window-id 0x600" << "0x500" << int(Target::WindowId) << 0x600u;
    QTest::newRow("explicit own window beats the host's") << "-window" << "0x500" << int(Target::OwnWindow) << 0u;
    QTest::newRow("unreadable host window is no host") << "-root" << "nonsense" << int(Target::Root) << 0u;
    // clang-format on
}

void HackOptionsTest::target()
{
    QFETCH(QString, line);
    QFETCH(QString, environment);
    QFETCH(int, target);
    QFETCH(uint, windowId);

    const HackOptions options = vortisk::ParseHackOptions(words(line));
    QVERIFY(options.error.empty());
    // Starts at 0 because rows whose target is not a window id expect 0.
    std::uint32_t chosenId = 0;
    const auto chosen = vortisk::ChooseTarget(options, vortisk::WindowIdFromText(environment.toStdString()), &chosenId);
    QCOMPARE(int(chosen), target);
    QCOMPARE(uint(chosenId), windowId);
}

void HackOptionsTest::ignoredHostWindow_data()
{
    QTest::addColumn<QString>("line");
    // Null and empty differ here: an unset variable is passed over in silence, an empty one is
    // reported.
    QTest::addColumn<QByteArray>("environment"); // null: unset
    QTest::addColumn<QByteArray>("said"); // empty: nothing

    // Begins with the quote that closes the quoted value, so a row puts the value directly in
    // front of it.
    const QByteArray own = "\" names no window: ignored, drawing in a window of its own";
    // clang-format off
    QTest::newRow("unset") << "" << QByteArray() << QByteArray();
    QTest::newRow("a window") << "" << QByteArray("0x500") << QByteArray();
    QTest::newRow("junk") << "" << QByteArray("nonsense") << "XSCREENSAVER_WINDOW=\"nonsense" + own;
    QTest::newRow("empty") << "" << QByteArray("") << "XSCREENSAVER_WINDOW=\"" + own;
    QTest::newRow("0") << "" << QByteArray("0") << "XSCREENSAVER_WINDOW=\"0" + own;
    QTest::newRow("junk, with -root") << "-root" << QByteArray("0x")
        << QByteArray("XSCREENSAVER_WINDOW=\"0x\" names no window: ignored, drawing on the root window");
    // The line already names its place, so the variable would not have been used and nothing is
    // said about it.
    QTest::newRow("junk beside -window-id") << "-window-id 0x600" << QByteArray("nonsense") << QByteArray();
    QTest::newRow("junk beside -window") << "-window" << QByteArray("nonsense") << QByteArray();
    // The value has 65 bytes: escape, "[2J", a quote and 60 x. The first 40 are shown, 5 + 35,
    // then "...". The cut counts bytes of the value, not the longer escaped text, and the escaped
    // quote can't pass for the closing one.
    QTest::newRow("control bytes and a long value") << "" << QByteArray("\x1b[2J\"" + QByteArray(60, 'x'))
        << "XSCREENSAVER_WINDOW=\"\\x1b[2J\\x22" + QByteArray(35, 'x') + "..." + own;
    // clang-format on
}

// A host's window variable that names no window changes nothing but is said, in one line.
void HackOptionsTest::ignoredHostWindow()
{
    QFETCH(QString, line);
    QFETCH(QByteArray, environment);
    QFETCH(QByteArray, said);

    const HackOptions options = vortisk::ParseHackOptions(words(line));
    QVERIFY(options.error.empty());
    // Turns the null array of the "unset" row into no value. The size is passed along, so the view
    // doesn't depend on a terminating zero.
    const auto text = environment.isNull()
        ? std::nullopt
        : std::optional<std::string_view>(std::string_view(environment.constData(), std::size_t(environment.size())));
    QCOMPARE(QByteArray::fromStdString(vortisk::IgnoredHostWindow(options, text)), said);
}

void HackOptionsTest::usageNamesEveryOption()
{
    const QString usage = QString::fromStdString(vortisk::HackUsage());
    // The blank after "-window " matters: without it, "-window-id ID" alone would satisfy the
    // search.
    for (const char* option : {"-window-id ID", "-root", "-window ", "-speed MS", "-extent X", "-file PATH",
                               "-mode expanding|moving", "-help", "-version"})
        QVERIFY2(usage.contains(QLatin1String(option)), option);
    QVERIFY(usage.endsWith(QLatin1Char('\n')));
}

// The hosts' settings page offers exactly the options the table offers to hosts, every
// choice of each, and only values the hack takes.
void HackOptionsTest::hostsOfferTheTable()
{
    QFile file(QStringLiteral(HOSTS_XML));
    QVERIFY2(file.open(QIODevice::ReadOnly), HOSTS_XML);
    QXmlStreamReader xml(&file);
    std::vector<QString> lines;
    // A parse error also ends this loop, leaving `lines` incomplete; the hasError() check after it
    // tells that from a real end of the file.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        for (const char* arg : {"arg", "arg-set", "arg-unset"}) {
            const QString line = attributes.value(QLatin1String(arg)).toString();
            if (line.isEmpty())
                continue;
            // A slider puts its value where "%" stands; a file chooser a path.
            bool slider = false;
            // A slider gives one line for each of these attributes it has, so its ends are parsed
            // as well as its default. With "-speed %" and a low of 10, one line is "-speed 10".
            for (const char* bound : {"low", "high", "default"}) {
                if (attributes.hasAttribute(QLatin1String(bound))) {
                    slider = true;
                    lines.push_back(
                        QString(line).replace(QLatin1Char('%'), attributes.value(QLatin1String(bound)).toString()));
                }
            }
            // A line without "%" passes through unchanged, which is what plain switches and
            // choices need.
            if (!slider)
                lines.push_back(QString(line).replace(QLatin1Char('%'), QLatin1String("/tmp/sun.bmp")));
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QVERIFY(!lines.empty());

    // Sets drop repeats and sort, so neither the order in the XML nor the several lines of one
    // slider affect the comparison.
    std::set<QString> offered;
    std::set<QString> choicesOffered;
    for (const QString& line : lines) {
        const std::vector<std::string> arguments = words(line);
        const HackOptions options = vortisk::ParseHackOptions(arguments);
        QVERIFY2(options.error.empty(), qPrintable(line + QLatin1String(": ") + QString::fromStdString(options.error)));
        // Understood, so every word is an option of the table or the value after one.
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            // Takes off the dashes and nothing more, so the XML must give values as separate
            // words: "--speed=5" would be looked up as "speed=5" and end the program.
            const std::string name = arguments[i].substr(arguments[i].starts_with("--") ? 2 : 1);
            offered.insert(QString::fromStdString(name));
            // An option that takes a value uses up the next word as well; `++i` steps over it so
            // that it isn't looked up as an option. The word exists, since the parser refuses an
            // option whose value is absent.
            if (!tableOption(name).valueName.empty())
                choicesOffered.insert(QString::fromStdString(name + " " + arguments[++i]));
        }
    }

    std::set<QString> forHosts;
    std::set<QString> choicesForHosts;
    for (const vortisk::HackOption& option : vortisk::HackOptionTable()) {
        if (!option.offeredByHosts)
            continue;
        const QString name = QString::fromStdString(std::string(option.name));
        forHosts.insert(name);
        const QString value = QString::fromStdString(std::string(option.valueName));
        // A "|" marks a fixed list of choices: "expanding|moving" under "mode" becomes "mode
        // expanding" and "mode moving". Other value names, such as that of a speed, list nothing
        // to compare.
        if (value.contains(QLatin1Char('|'))) {
            for (const QString& choice : value.split(QLatin1Char('|')))
                choicesForHosts.insert(name + QLatin1Char(' ') + choice);
        }
    }
    // Joined into one string each, so a failure prints both lists of names.
    QCOMPARE(QStringList(offered.begin(), offered.end()).join(QLatin1Char(' ')),
             QStringList(forHosts.begin(), forHosts.end()).join(QLatin1Char(' ')));
    // Checked in one direction, because `choicesOffered` also holds values of sliders and file
    // choosers, which no list in the table names.
    for (const QString& choice : choicesForHosts)
        QVERIFY2(choicesOffered.count(choice), qPrintable(choice));
}

void HackOptionsTest::blanksAroundNumbers_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("taken");

    // The dialog's speed and extent boxes take these texts as they stand.
    // clang-format off
    QTest::newRow("speed with blanks") << "-speed" << " 12 " << "12";
    QTest::newRow("speed with a tab") << "-speed" << "\t7" << "7";
    QTest::newRow("extent with blanks") << "-extent" << " 2 " << "2";
    QTest::newRow("extent with a point and blanks") << "--extent" << "2.5  " << "2.5";
    // clang-format on
}

void HackOptionsTest::blanksAroundNumbers()
{
    QFETCH(QString, option);
    QFETCH(QString, value);
    QFETCH(QString, taken);

    // Built directly, since words() would strip the very blanks under test.
    const HackOptions options = vortisk::ParseHackOptions({option.toStdString(), value.toStdString()});
    QCOMPARE(QString::fromStdString(options.error), QString());
    // Matching the end of the name works with one dash or two.
    QCOMPARE(text(option.endsWith(QLatin1String("speed")) ? options.speed : options.extent), taken);
}

// Runs the slots without creating an application object. The include after it brings in the code
// moc makes for a Q_OBJECT class declared in a source file.
QTEST_APPLESS_MAIN(HackOptionsTest)
#include "tst_hack_options.moc"
