#pragma once

// Private to the platform layer: the bridges between the design's values and Qt's.

#include "platform/Font.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <cstdint>
#include <string>

namespace platform {

QColor toQColor(std::uint32_t color);
QFont toQFont(const Font& font);

inline QString toQString(const std::string& text) { return QString::fromStdString(text); }
inline std::string toStdString(const QString& text) { return text.toStdString(); }

} // namespace platform
