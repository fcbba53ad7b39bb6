#include "platform/Profile.h"

#include "platform/files/FileReplacement.h"
#include "platform/files/HomeFolder.h"
#include "platform/files/ProfileEncoding.h"
#include "platform/files/ProfileText.h"
#include "platform/files/RegularFile.h"
#include "platform/qt/QtConversions.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <optional>

namespace platform {

namespace {

void report(std::string* error, const QString& reason)
{
    if (error)
        *error = reason.toStdString();
}

// A settings file is small; anything larger is not one, and reading it whole
// could take all the memory there is.
constexpr std::int64_t MaxProfileBytes = 16 * 1024 * 1024;

// A missing file is an empty one; a file that exists but cannot be read (not a
// regular file, too large, no access) must not be replaced, or its contents would be lost.
std::optional<std::string> readFile(const std::string& path, std::string* error)
{
    // The three outcomes must stay apart: missing gives an empty string, so a write can start a
    // new file; refused gives nothing, which stops a write; otherwise the bytes are returned.
    RegularFileBytes file = readRegularFile(path, MaxProfileBytes);
    if (file.status == RegularFileStatus::Missing)
        return std::string();
    if (file.status == RegularFileStatus::Refused) {
        report(error, file.reason);
        return std::nullopt;
    }
    return std::move(file.bytes);
}

bool writeProfileFile(const std::string& path, const std::string& bytes, std::string* error)
{
    QString reason;
    if (!platform::replaceFile(QByteArray::fromStdString(path), bytes, &reason, true)) {
        report(error, reason);
        return false;
    }
    return true;
}

} // namespace

std::string GetPrivateProfileString(std::string_view section, std::string_view key, std::string_view defaultValue,
                                    std::string_view fileName)
{
    // No reason is asked for, since a reader gets the default whether the file is refused or the
    // key is absent.
    const auto bytes = readFile(profilePath(fileName), nullptr);
    if (!bytes)
        return std::string(defaultValue);
    const ProfileText text(ProfileEncoding(*bytes).text());
    return text.value(section, key).value_or(std::string(defaultValue));
}

bool WritePrivateProfileString(std::string_view section, std::string_view key, std::string_view value,
                               std::string_view fileName, std::string* error)
{
    return WritePrivateProfileStrings(section, {{std::string(key), std::string(value)}}, fileName, error);
}

bool WritePrivateProfileStrings(std::string_view section,
                                const std::vector<std::pair<std::string, std::string>>& entries,
                                std::string_view fileName, std::string* error)
{
    for (const auto& [key, value] : entries) {
        if (const auto reason = ProfileText::refusal(section, key, value)) {
            report(error, toQString(*reason));
            return false;
        }
    }
    if (entries.empty())
        return true;

    const std::string path = profilePath(fileName);
    if (path.empty()) {
        report(error, QStringLiteral("There is no home folder: HOME is not set, and the password database has none"));
        return false;
    }
    const auto old = readFile(path, error);
    if (!old)
        return false;
    const ProfileEncoding encoding(*old);
    ProfileText text(encoding.text());
    for (const auto& [key, value] : entries)
        text.setValue(section, key, value);
    QString reason;
    const auto bytes = encoding.fileBytes(text.bytes(), &reason);
    if (!bytes) {
        report(error, reason);
        return false;
    }
    return writeProfileFile(path, *bytes, error);
}

std::string profilePath(std::string_view fileName)
{
    if (fileName.find('/') != std::string_view::npos)
        return std::string(fileName);
    // Bytes all the way: a folder whose name is not UTF-8 is still that folder.
    QByteArray folder = qgetenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the XDG rules ask.
    if (!folder.startsWith('/')) {
        const QByteArray home = homeFolder();
        if (home.isEmpty())
            return {};
        folder = home + (home.endsWith('/') ? "" : "/") + ".config";
    }
    while (folder.size() > 1 && folder.endsWith('/'))
        folder.chop(1);
    return folder.toStdString() + (folder.endsWith('/') ? "" : "/") + std::string(fileName);
}

bool ProfileNamesMatch(std::string_view a, std::string_view b)
{
    return sameProfileName(a, b);
}

} // namespace platform
