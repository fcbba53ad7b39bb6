#include "platform/Profile.h"

#include "platform/files/ProfileText.h"
#include "platform/qt/QtConversions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace platform {

namespace {

void report(std::string* error, const QString& reason)
{
    if (error)
        *error = reason.toStdString();
}

bool hasLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

bool isBlank(std::string_view text)
{
    return text.find_first_not_of(" \t") == std::string_view::npos;
}

// Names or values that would change the file's structure once written.
std::optional<QString> refusal(std::string_view section, std::string_view key, std::string_view value)
{
    if (isBlank(section))
        return QStringLiteral("The section name is empty");
    if (hasLineBreak(section) || section.find_first_of("[]") != std::string_view::npos)
        return QStringLiteral("The section name holds a line break or a bracket");
    if (isBlank(key))
        return QStringLiteral("The key is empty");
    if (hasLineBreak(key) || key.find_first_of("=[") != std::string_view::npos)
        return QStringLiteral("The key holds a line break, \"=\" or \"[\"");
    if (hasLineBreak(value))
        return QStringLiteral("The value holds a line break");
    return std::nullopt;
}

// A missing file is an empty one; a file that exists but cannot be read must
// not be replaced, or its contents would be lost.
std::optional<std::string> readFile(const QString& path, std::string* error)
{
    const QFileInfo info(path);
    if (!info.exists())
        return std::string();
    if (info.isDir()) {
        report(error, QStringLiteral("%1 is a folder").arg(QDir::toNativeSeparators(path)));
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        report(error, file.errorString());
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        report(error, file.errorString());
        return std::nullopt;
    }
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

bool replaceFile(const QString& path, const std::string& bytes, std::string* error)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        report(error, QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(folder)));
        return false;
    }
    // The new text goes to a file beside the old one and is renamed over it,
    // so a crash or a full disk leaves the old file whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        report(error, file.errorString());
        return false;
    }
    const auto size = static_cast<qint64>(bytes.size());
    if (file.write(bytes.data(), size) != size) {
        report(error, file.errorString());
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        report(error, file.errorString());
        return false;
    }
    return true;
}

} // namespace

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, std::string_view fileName)
{
    QFile file(toQString(profilePath(fileName)));
    if (!file.open(QIODevice::ReadOnly))
        return std::string(defaultValue);
    const QByteArray bytes = file.readAll();
    const ProfileText text(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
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
        if (const auto reason = refusal(section, key, value)) {
            report(error, *reason);
            return false;
        }
    }
    if (entries.empty())
        return true;

    const QString path = toQString(profilePath(fileName));
    const auto old = readFile(path, error);
    if (!old)
        return false;
    ProfileText text(*old);
    for (const auto& [key, value] : entries)
        text.setValue(section, key, value);
    return replaceFile(path, text.bytes(), error);
}

std::string profilePath(std::string_view fileName)
{
    const QString name = toQString(fileName);
    if (name.contains(QLatin1Char('/')) || name.contains(QDir::separator()) || QDir::isAbsolutePath(name))
        return std::string(fileName);
    QString folder = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the XDG rules ask.
    if (!QDir::isAbsolutePath(folder))
        folder = QDir::homePath() + QStringLiteral("/.config");
    return QDir(folder).filePath(name).toStdString();
}

} // namespace platform
