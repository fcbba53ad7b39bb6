/*
 * Splits a ";"-separated list into case-folded UTF-32 patterns once, at construction, then folds
 * each name the same way and tries the patterns in turn until one fits. Both sides need the same
 * folding, or names differing only in case would not match. In UTF-32 a "?" takes one whole code
 * point. A list with only blank parts matches nothing.
 */
#include "platform/files/FilePattern.h"

#include "platform/qt/QtConversions.h"

#include <QString>
#include <QStringList>

namespace platform {

namespace {

std::u32string folded(std::string_view text)
{
    return toQString(text).toCaseFolded().toStdU32String();
}

// Greedy match that backs up to the last "*" on a mismatch.
bool wildcardMatch(const std::u32string& pattern, const std::u32string& name)
{
    std::size_t p = 0, n = 0;
    std::size_t star = std::u32string::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == U'*') {
            star = p++;
            resume = n;
        } else if (p < pattern.size() && (pattern[p] == U'?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (star != std::u32string::npos) {
            // The last star takes one more character and the rest is tried again: "*ab" on "aab"
            // fails at the second "a", then matches from n = 1.
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == U'*')
        ++p;
    return p == pattern.size();
}

} // namespace

FilePattern::FilePattern(std::string_view patterns)
{
    const QStringList parts = toQString(patterns).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        const QString pattern = part.trimmed();
        if (!pattern.isEmpty())
            patterns_.push_back(pattern.toCaseFolded().toStdU32String());
    }
}

bool FilePattern::matches(std::string_view name) const
{
    const std::u32string foldedName = folded(name);
    const bool hasDot = foldedName.find(U'.') != std::u32string::npos;
    for (const std::u32string& pattern : patterns_) {
        if (wildcardMatch(pattern, foldedName))
            return true;
        // For "readme", "read*.*" is tried again as "read*".
        if (!hasDot && pattern.size() >= 2 && pattern.ends_with(U".*")
            && wildcardMatch(pattern.substr(0, pattern.size() - 2), foldedName))
            return true;
    }
    return false;
}

} // namespace platform
