#pragma once

// The bridges between the design's values and Qt's.

#include "platform/Font.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

QColor toQColor(std::uint32_t color);
QFont toQFont(const Font& font);

inline QString toQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::string toStdString(const QString& text)
{
    return text.toStdString();
}

} // namespace platform
