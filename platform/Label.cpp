/*
 * Keeps the label's properties in its own fields and copies them to a QLabel whenever there is
 * one, so values set before the widget exists are not lost. Most setters store their value and
 * then apply the whole set again.
 */
#include "platform/Label.h"

#include "platform/qt/QtConversions.h"

#include <QLabel>

namespace platform {

Label::~Label() = default;

QWidget* Label::createWidget(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    // Otherwise Qt would guess the format, and a caption such as "<b>" could be taken as markup.
    label->setTextFormat(Qt::PlainText);
    label->setContentsMargins(0, 0, 0, 0);
    return label;
}

void Label::applyProperties()
{
    auto* label = static_cast<QLabel*>(widget());
    if (!label)
        return;
    label->setText(toQString(caption_));
    Qt::Alignment horizontal = Qt::AlignLeft;
    if (alignment_ == Alignment::Center)
        horizontal = Qt::AlignHCenter;
    else if (alignment_ == Alignment::Right)
        horizontal = Qt::AlignRight;
    // QLabel centres its text vertically by default, so the top has to be asked for.
    label->setAlignment(horizontal | Qt::AlignTop);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, toQColor(foreColor_));
    palette.setColor(QPalette::Window, toQColor(backColor_));
    label->setPalette(palette);
    // The background colour is always in the palette, but is painted only for an opaque label.
    label->setAutoFillBackground(backStyle_ == BackStyle::Opaque);
    label->setFrameStyle(borderStyle_ == BorderStyle::FixedSingle ? QFrame::Box | QFrame::Plain : QFrame::NoFrame);
    label->setLineWidth(1);
    if (font_)
        label->setFont(toQFont(*font_));
}

void Label::setCaption(std::string caption)
{
    caption_ = std::move(caption);
    // Only the text needs to change here, so the other properties are left alone.
    if (auto* label = static_cast<QLabel*>(widget()))
        label->setText(toQString(caption_));
    // Runs even without a widget, since the labelled controls take their names from the caption.
    renameLabelled();
}

void Label::setAlignment(Alignment alignment)
{
    alignment_ = alignment;
    applyProperties();
}

void Label::setBackStyle(BackStyle style)
{
    backStyle_ = style;
    applyProperties();
}

void Label::setBackColor(std::uint32_t color)
{
    backColor_ = color;
    applyProperties();
}

void Label::setForeColor(std::uint32_t color)
{
    foreColor_ = color;
    applyProperties();
}

void Label::setBorderStyle(BorderStyle style)
{
    borderStyle_ = style;
    applyProperties();
}

void Label::setFont(const Font& font)
{
    font_ = std::make_unique<Font>(font);
    applyProperties();
}

} // namespace platform
