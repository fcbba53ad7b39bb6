/*
 * Turns the program's colour numbers and font descriptions into Qt's. A colour with its top bit
 * set names a desktop colour and is looked up in the application's palette at each call, so a
 * result kept for later does not follow a palette change; other colours carry their own channels.
 */
#include "platform/qt/QtConversions.h"

#include "platform/Color.h"

#include <QGuiApplication>
#include <QPalette>

namespace platform {

QColor toQColor(std::uint32_t color)
{
    if (color & 0x80000000u) {
        const QPalette palette = QGuiApplication::palette();
        switch (color) {
        case SystemColor::WindowBackground:
            return palette.color(QPalette::Base);
        case SystemColor::WindowText:
            return palette.color(QPalette::WindowText);
        case SystemColor::ButtonText:
            return palette.color(QPalette::ButtonText);
        case SystemColor::ButtonFace:
        default:
            return palette.color(QPalette::Button);
        }
    }
    // Red sits in the lowest byte: 0x00FF8000 gives red 0, green 128 and blue 255, at full
    // opacity.
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

QFont toQFont(const Font& font)
{
    // The old desktop's dialog font is installed almost nowhere; the faces cut to
    // Arial's widths come closest, where fontconfig's own guess is much wider.
    static const bool substituted = [] {
        // Qt keeps this table for the whole application, so filling it once is enough.
        QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                                   {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Arial"),
                                    QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")});
        return true;
    }();
    (void)substituted;
    QFont result(QString::fromStdString(font.name));
    result.setPointSizeF(font.size);
    result.setBold(font.bold);
    return result;
}

} // namespace platform
