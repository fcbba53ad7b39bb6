#pragma once

#include "platform/Control.h"

#include <functional>
#include <string>

namespace platform {

// A one-line text box. Change follows every edit of the text, and every write
// of Text that changes it, before the write returns.
class TextBox : public Control {
public:
    using Control::Control;
    ~TextBox() override;

    const std::string& text() const { return text_; }
    void setText(std::string text);

    std::function<void()> onChange;

protected:
    QWidget* createWidget(QWidget* parent) override;
    void applyProperties() override;

private:
    // The user edited the text.
    void textEdited(std::string text);
    void raiseChange();

    std::string text_;
};

} // namespace platform
