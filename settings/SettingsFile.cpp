/*
 * Reads and writes the settings through the platform's profile functions, with a list of overrides
 * in memory that reads consult first. Saving leaves that list alone, so an overridden key still
 * reads as its override after a save.
 */
#include "settings/SettingsFile.h"

#include "platform/Profile.h"
#include "settings/SettingsKeys.h"

#include <algorithm>

namespace vortisk {

namespace {

std::vector<std::pair<std::string, std::string>>& overrides()
{
    static std::vector<std::pair<std::string, std::string>> values;
    return values;
}

} // namespace

std::string ReadSetting(std::string_view key)
{
    // An override with an empty value also wins over the file.
    for (const auto& [overridden, value] : overrides()) {
        if (platform::ProfileNamesMatch(overridden, key))
            return value;
    }
    return platform::GetPrivateProfileString(SectionRead, key, "", SettingsFileName);
}

std::string SettingsFilePath()
{
    return platform::profilePath(SettingsFileName);
}

void OverrideSetting(std::string_view key, std::string value)
{
    auto& values = overrides();
    // Dropping the old entry first keeps one entry per key, so the latest override counts.
    std::erase_if(values, [key](const auto& entry) { return platform::ProfileNamesMatch(entry.first, key); });
    values.emplace_back(std::string(key), std::move(value));
}

void ClearSettingOverrides()
{
    overrides().clear();
}

bool SaveSettings(const std::vector<std::pair<std::string, std::string>>& keyValues, std::string* error)
{
    return platform::WritePrivateProfileStrings(SectionWritten, keyValues, SettingsFileName, error);
}

} // namespace vortisk
