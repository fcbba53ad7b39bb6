#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vortisk {

// One key of the settings section, as stored; "" when the file, the section or
// the key is missing, or the value is empty.
std::string ReadSetting(std::string_view key);

// Where the settings file is, for messages about it.
std::string SettingsFilePath();

// From now on ReadSetting gives this value for the key (matched without regard
// to case, as the file's keys are) in place of the file's: a run's own
// settings, as a command line gives them.
void OverrideSetting(std::string_view key, std::string value);
// Back to the file's values for every key.
void ClearSettingOverrides();

// Writes the keys in the given order into the settings section in one step:
// either all of them or, on failure, nothing; *error (if given) then says why.
bool SaveSettings(const std::vector<std::pair<std::string, std::string>>& keyValues, std::string* error = nullptr);

} // namespace vortisk
