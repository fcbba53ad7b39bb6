#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vortisk {

// What the host asked of vortisk-hack on its command line. The settings are
// kept as the texts the settings file would hold, so that they go through the
// same conversions as the file's.
struct HackOptions {
    enum class Target { Unset, OwnWindow, Root, WindowId };

    Target target = Target::Unset;
    std::uint32_t windowId = 0;
    std::optional<std::string> speed;
    std::optional<std::string> extent;
    std::optional<std::string> file;
    std::optional<std::string> type;
    bool help = false;
    bool version = false;
    // Empty when the command line was understood; else what was wrong with it.
    std::string error;
};

// One option of the command line, as xscreensaver's hacks keep theirs: the parser and
// the usage text are made from HackOptionTable(), and the hosts' settings page
// (hosts/vortisk-hack.xml.in) may offer only what the table holds.
struct HackOption {
    enum class Group { Target, Setting, Program };

    std::string_view name; // without its dash
    std::string_view valueName; // empty for a switch; choices are written "a|b"
    std::string_view help; // empty for a second name that the usage leaves out
    Group group;
    bool offeredByHosts; // the hosts' settings page sets it
    // Takes the value into the options; empty, or what is wrong with the value.
    std::string (*take)(HackOptions& options, const std::string& value);
};

std::span<const HackOption> HackOptionTable();

// Reads the arguments after the program name. Options take one dash or two;
// a value follows as the next argument or after "=".
HackOptions ParseHackOptions(const std::vector<std::string>& arguments);

// A window id as hosts write it: "0x" and hexadecimal digits, or decimal
// digits, blanks around allowed; nothing for anything else or for 0.
std::optional<std::uint32_t> WindowIdFromText(std::string_view text);

// Where to draw: an explicit -window-id or -window first, then the host's
// XSCREENSAVER_WINDOW (it stands in for the root, as hosts expect), then -root,
// else a window of the hack's own.
HackOptions::Target ChooseTarget(const HackOptions& options, std::optional<std::uint32_t> environmentWindow,
                                 std::uint32_t* windowId);

// What to say, in one line without its break, when the host's
// XSCREENSAVER_WINDOW (`text`, when set) would choose where to draw but names
// no window (junk, empty, 0): the run then goes on as without a host. Empty
// when there is nothing to say.
std::string IgnoredHostWindow(const HackOptions& options, std::optional<std::string_view> text);

// What -version prints, without the line break.
std::string HackVersionText();
// The usage text, ending in a line break.
std::string HackUsage();

} // namespace vortisk
