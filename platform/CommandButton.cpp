/*
 * Keeps the caption in the control and copies it to a Qt button, whose clicks run onClick. The
 * caption can be set before the widget exists, as applyProperties then does nothing.
 */
#include "platform/CommandButton.h"

#include "platform/qt/PushButton.h"
#include "platform/qt/QtConversions.h"

namespace platform {

CommandButton::~CommandButton() = default;

QWidget* CommandButton::createWidget(QWidget* parent)
{
    auto* button = new PushButton(parent);
    // The button is also the connection's context.
    QObject::connect(button, &QPushButton::clicked, button, [this] { raiseClick(); });
    return button;
}

void CommandButton::applyProperties()
{
    // Qt's own mnemonics use the same "&" mark as the design's captions.
    if (auto* button = static_cast<QPushButton*>(widget()))
        button->setText(toQString(caption_));
}

void CommandButton::setCaption(std::string caption)
{
    caption_ = std::move(caption);
    applyProperties();
}

void CommandButton::raiseClick()
{
    raise(onClick);
}

} // namespace platform
