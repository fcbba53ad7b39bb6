#pragma once

#include "platform/Control.h"

#include <functional>
#include <string>

namespace platform {

// A push button. The letter after "&" in the caption is its access key
// (Alt with that letter presses it); Space and Enter press the focused button,
// and a pressed button takes the focus. It is never the default or cancel button.
class CommandButton : public Control {
public:
    using Control::Control;
    ~CommandButton() override;

    const std::string& caption() const { return caption_; }
    void setCaption(std::string caption);

    std::function<void()> onClick;

protected:
    QWidget* createWidget(QWidget* parent) override;
    void applyProperties() override;

private:
    void raiseClick();

    std::string caption_;
};

} // namespace platform
