#pragma once

#include <string_view>

// The settings file's names in the letter case each caller uses; the profile
// functions match them without regard to case, so "speed" finds "Speed".
namespace vortisk {

inline constexpr std::string_view SettingsFileName = "vortisk.ini";
inline constexpr std::string_view SectionRead = "screensaver.vortisk";
inline constexpr std::string_view SectionWritten = "Screensaver.vortisk";

inline constexpr std::string_view KeyExtent = "Extent";
inline constexpr std::string_view KeySpeed = "Speed"; // read by the dialog, and written
inline constexpr std::string_view KeySaverSpeed = "speed"; // read by the saver window
inline constexpr std::string_view KeyFileRead = "file";
inline constexpr std::string_view KeyFileWritten = "File";
inline constexpr std::string_view KeyType = "type";
// The values of "type": the dialog's button caption, stored as it stands.
inline constexpr std::string_view TypeExpanding = "Expand&ing";
inline constexpr std::string_view TypeMoving = "Mov&ing";

} // namespace vortisk
