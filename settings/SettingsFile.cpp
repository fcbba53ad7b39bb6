#include "settings/SettingsFile.h"

#include "platform/Profile.h"
#include "settings/SettingsKeys.h"

namespace vortisk {

std::string ReadSetting(std::string_view key)
{
    return platform::GetPrivateProfileString(SectionRead, key, "", SettingsFileName);
}

std::string SettingsFilePath()
{
    return platform::profilePath(SettingsFileName);
}

bool SaveSettings(const std::vector<std::pair<std::string, std::string>>& keyValues, std::string* error)
{
    return platform::WritePrivateProfileStrings(SectionWritten, keyValues, SettingsFileName, error);
}

} // namespace vortisk
