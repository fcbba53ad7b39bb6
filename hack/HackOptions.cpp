/*
 * Turns the hack's command line into HackOptions and decides which window the picture goes to. One
 * table drives both the parser and the usage text: ParseHackOptions splits an argument into name
 * and value, finds its row and lets that row's function check the value and store it. Settings are
 * checked as numbers here but stored as text, so the later conversion starts from the same form as
 * the settings file's. ChooseTarget then weighs the parsed target against the host's window id,
 * and IgnoredHostWindow words the notice for a host value that WindowIdFromText refuses.
 */
#include "hack/HackOptions.h"

#include "platform/Program.h"
#include "settings/DecimalNumber.h"
#include "settings/NumericValue.h"
#include "settings/Rounding.h"
#include "settings/SettingsKeys.h"
#include "settings/SpeedEntry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vortisk {

namespace {

// Compares against the ASCII range directly, so the locale has no say and bytes above 127 are
// simply not digits, whether char is signed or not.
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Returns a view into the caller's characters, without a copy. A line break is dropped only at the
// end; one in front stays and makes the id unreadable.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::optional<std::uint32_t> WindowIdFromText(std::string_view text)
{
    text = trimmed(text);
    int base = 10;
    // The length test leaves a bare "0x" in base 10, where its "x" is refused as a digit. "0x1F"
    // goes on as "1F" in base 16 and gives 31.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        int digit;
        if (isDigit(c))
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
        // Checked after each digit, not once at the end: value is at most 32 bits wide before the
        // next multiplication, so the 64-bit sum can't wrap round and a very long number is still
        // refused.
        if (value > std::numeric_limits<std::uint32_t>::max())
            return std::nullopt;
    }
    if (value == 0)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

namespace {

using Group = HackOption::Group;
using Target = HackOptions::Target;

// Stores the target and returns the empty string that means success, which lets the target rows
// return it directly. The last target option wins: "-root -window" ends as OwnWindow.
std::string setTarget(HackOptions& options, Target target)
{
    options.target = target;
    return {};
}

// A row added here is parsed at once, and listed by the usage text if it has a help text. Names
// must be unique, since findOption takes the first match, and rows of one group must stay
// together, since HackUsage prints a heading whenever the group changes.
const HackOption Table[] = {
    {"window-id", "ID", "the window with this id (hexadecimal 0x... or decimal)", Group::Target, false,
     [](HackOptions& options, const std::string& value) -> std::string {
         const auto id = WindowIdFromText(value);
         if (!id)
             return "-window-id needs a window id, not \"" + value + "\"";
         options.windowId = *id;
         return setTarget(options, Target::WindowId);
     }},
    {"root", "", "the root window", Group::Target, true,
     [](HackOptions& options, const std::string&) { return setTarget(options, Target::Root); }},
    {"window", "", "a window of its own", Group::Target, false,
     [](HackOptions& options, const std::string&) { return setTarget(options, Target::OwnWindow); }},
    {"speed", "MS", "milliseconds between two steps (greater is slower)", Group::Setting, true,
     [](HackOptions& options, const std::string& value) -> std::string {
         // Read as the settings dialog reads a typed speed: any number, to the nearest whole one.
         if (!SpeedFromEntry(value))
             return "-speed needs milliseconds from -32768 to 32767, not \"" + value + "\"";
         // Kept as typed apart from the blanks around it; the converted number served only as a
         // check.
         options.speed = std::string(WithoutBlanksAround(value));
         return {};
     }},
    {"extent", "X", "how far the picture's height grows, as a factor", Group::Setting, true,
     [](HackOptions& options, const std::string& value) -> std::string {
         // Blanks around it are the extent box's too; letters after the number are not taken here.
         const std::string_view typed = WithoutBlanksAround(value);
         // Text that is no decimal number becomes NAN, so the one test below refuses it along with
         // infinities and values too large for a float.
         const double number = IsDecimalNumber(typed) ? NumericValue(typed) : NAN;
         if (!std::isfinite(number) || std::fabs(number) > std::numeric_limits<float>::max())
             return "-extent needs a number, not \"" + value + "\"";
         options.extent = std::string(typed);
         return {};
     }},
    {"file", "PATH", "the picture to show (empty: the built-in one)", Group::Setting, true,
     [](HackOptions& options, const std::string& value) -> std::string {
         // Any text is accepted. "-file=" stores an empty string, which differs from leaving the
         // optional unset: it asks for the built-in picture instead of leaving the choice to the
         // settings file.
         options.file = value;
         return {};
     }},
    {"mode", "expanding|moving", "scale the picture, or move it at its natural size", Group::Setting, true,
     [](HackOptions& options, const std::string& value) -> std::string {
         if (value == "expanding")
             options.type = std::string(TypeExpanding);
         else if (value == "moving")
             options.type = std::string(TypeMoving);
         else
             return "-mode is expanding or moving, not \"" + value + "\"";
         return {};
     }},
    {"help", "", "this text", Group::Program, false,
     [](HackOptions& options, const std::string&) -> std::string {
         options.help = true;
         return {};
     }},
    {"h", "", "", Group::Program, false,
     [](HackOptions& options, const std::string&) -> std::string {
         options.help = true;
         return {};
     }},
    {"version", "", "the version", Group::Program, false,
     [](HackOptions& options, const std::string&) -> std::string {
         options.version = true;
         return {};
     }},
};

// Matches the exact name, case included, and returns null for an unknown one. The pointer refers
// to the static table, so it stays valid for the whole run.
const HackOption* findOption(std::string_view name)
{
    for (const HackOption& option : Table) {
        if (option.name == name)
            return &option;
    }
    return nullptr;
}

std::string_view groupHeading(Group group)
{
    switch (group) {
    case Group::Target:
        return "Where to draw (default: the window in XSCREENSAVER_WINDOW, else a window of its own):\n";
    case Group::Setting:
        return "Settings for this run (otherwise those of vortisk.ini):\n";
    case Group::Program:
        // This group gets no heading, so in the usage text its options follow a blank line alone.
        break;
    }
    return {};
}

} // namespace

std::span<const HackOption> HackOptionTable()
{
    return Table;
}

HackOptions ParseHackOptions(const std::vector<std::string>& arguments)
{
    HackOptions options;
    // Returns a copy of the options with the error set. What earlier arguments stored is still in
    // it, so a caller has to look at error before using the rest.
    auto fail = [&options](std::string message) {
        options.error = std::move(message);
        return options;
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        std::string_view name = argument;
        if (name.size() < 2 || name[0] != '-')
            return fail("unexpected argument \"" + argument + "\"");
        name.remove_prefix(name.starts_with("--") ? 2 : 1);
        // An optional, because "-file=" with an empty value must be told apart from "-file", which
        // takes the next argument.
        std::optional<std::string> attached;
        // Only the first "=" divides, so "-file=a=b" gives the value "a=b".
        if (const auto equals = name.find('='); equals != std::string_view::npos) {
            attached = std::string(name.substr(equals + 1));
            name = name.substr(0, equals);
        }
        const HackOption* option = findOption(name);
        const bool takesValue = option && !option->valueName.empty();
        if (!takesValue && attached)
            return fail("option -" + std::string(name) + " takes no value");
        std::string value;
        if (takesValue) {
            if (attached) {
                value = *attached;
            } else if (i + 1 < arguments.size()) {
                // The next argument is taken even if it starts with a dash, so that "-speed -5"
                // works. Advancing i keeps the loop from reading the value as an option.
                value = arguments[++i];
            } else {
                return fail("option -" + std::string(name) + " needs a value");
            }
        }
        if (!option)
            return fail("unknown option \"" + argument + "\"");
        if (std::string problem = option->take(options, value); !problem.empty())
            return fail(std::move(problem));
    }
    return options;
}

// Writes *windowId only when it returns Target::WindowId; otherwise the caller's variable is left
// as it was.
HackOptions::Target ChooseTarget(const HackOptions& options, std::optional<std::uint32_t> environmentWindow,
                                 std::uint32_t* windowId)
{
    using Target = HackOptions::Target;
    if (options.target == Target::WindowId) {
        *windowId = options.windowId;
        return Target::WindowId;
    }
    if (options.target == Target::OwnWindow)
        return Target::OwnWindow;
    // Tested before Root, so a host's window wins over -root as well as over no target at all.
    if (environmentWindow) {
        *windowId = *environmentWindow;
        return Target::WindowId;
    }
    if (options.target == Target::Root)
        return Target::Root;
    return Target::OwnWindow;
}

std::string IgnoredHostWindow(const HackOptions& options, std::optional<std::string_view> text)
{
    using Target = HackOptions::Target;
    // Speaks up only where ChooseTarget would have used the variable, which is when the target is
    // Unset or Root.
    if (!text || WindowIdFromText(*text) || options.target == Target::WindowId || options.target == Target::OwnWindow)
        return {};
    // The value comes from outside: shown short, and only as printable text.
    constexpr std::size_t Shown = 40;
    std::string shown;
    // The limit counts bytes of the input, before escaping, so the shown text can reach 160
    // characters when all 40 need an escape.
    for (const char c : text->substr(0, Shown)) {
        if (c >= ' ' && c <= '~' && c != '"' && c != '\\') {
            shown += c;
        } else {
            static constexpr char Hex[] = "0123456789abcdef";
            // A plain char may be negative, and shifting it would give an index outside Hex. As an
            // unsigned byte, a line feed becomes "\x0a".
            const auto byte = static_cast<unsigned char>(c);
            shown += std::string("\\x") + Hex[byte >> 4] + Hex[byte & 15];
        }
    }
    if (text->size() > Shown)
        shown += "...";
    return "XSCREENSAVER_WINDOW=\"" + shown + "\" names no window: ignored, drawing "
        + (options.target == Target::Root ? "on the root window" : "in a window of its own");
}

std::string HackUsage()
{
    constexpr std::size_t Column = 23; // where the help texts begin, after two blanks
    std::string usage = "Usage: vortisk-hack [options]\n"
                        "Draws Vortisk's zooming picture for a screen-saver host.\n";
    std::optional<Group> group;
    for (const HackOption& option : Table) {
        if (option.help.empty())
            continue;
        // The optional starts empty and so differs from any group, which gives the first row its
        // heading too.
        if (option.group != group) {
            group = option.group;
            usage += "\n";
            usage += groupHeading(option.group);
        }
        std::string left = "-" + std::string(option.name);
        if (!option.valueName.empty())
            left += " " + std::string(option.valueName);
        // Pads to the column but keeps at least one blank before the help. "-mode
        // expanding|moving" has 22 characters and just fits the 23; a longer entry would push its
        // own help text to the right.
        left.resize(std::max(left.size() + 1, Column), ' ');
        usage += "  " + left + std::string(option.help) + "\n";
    }
    return usage + "Options may start with one dash or two.\n";
}

std::string HackVersionText()
{
    return std::string("vortisk-hack ") + platform::Program::VersionText;
}

} // namespace vortisk
