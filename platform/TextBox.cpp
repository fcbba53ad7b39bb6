/*
 * text_ holds the value whether or not the line edit exists, and both ways in, the user's edits
 * and setText, store it before raising Change.
 */
#include "platform/TextBox.h"

#include "platform/qt/QtConversions.h"

#include <QLineEdit>

namespace platform {

TextBox::~TextBox() = default;

QWidget* TextBox::createWidget(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    // Qt emits textEdited for the user's edits but not for setText, so a write from the program
    // raises Change once, not twice.
    QObject::connect(edit, &QLineEdit::textEdited, edit,
                     [this](const QString& text) { textEdited(toStdString(text)); });
    return edit;
}

void TextBox::applyProperties()
{
    auto* edit = static_cast<QLineEdit*>(widget());
    // Setting an equal text would still move the cursor and clear the undo history.
    if (edit && toStdString(edit->text()) != text_)
        edit->setText(toQString(text_));
}

void TextBox::setText(std::string text)
{
    if (text == text_)
        return;
    text_ = std::move(text);
    applyProperties();
    raiseChange();
}

void TextBox::textEdited(std::string text)
{
    if (text == text_)
        return;
    text_ = std::move(text);
    raiseChange();
}

void TextBox::raiseChange()
{
    raise(onChange);
}

} // namespace platform
