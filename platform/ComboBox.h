#pragma once

#include "platform/Control.h"

#include <functional>
#include <string>
#include <vector>

class QLineEdit;

namespace platform {

// A combo box: an edit field with a list. Dropdown shows the list on its
// button; Simple has no button and shows the list below the edit field, as far
// as the height reaches. Change follows every edit of the text and every write
// of Text that changes it; Click follows the choice of a list entry.
class ComboBox : public Control {
public:
    enum class Style { Dropdown, Simple };

    using Control::Control;
    ~ComboBox() override;

    void setStyle(Style style) { style_ = style; }

    const std::string& text() const { return text_; }
    void setText(std::string text);
    void addItem(std::string item);
    int listCount() const { return static_cast<int>(items_.size()); }
    const std::string& list(int index) const { return items_.at(static_cast<std::size_t>(index)); }

    std::function<void()> onChange;
    std::function<void()> onClick;

protected:
    QWidget* createWidget(QWidget* parent) override;
    void applyProperties() override;
    void applyGeometry() override;

private:
    // The user edited the text, or chose a list entry.
    void textEdited(std::string text);
    void itemChosen(int index);
    QLineEdit* edit() const;
    void raiseChange();

    Style style_ = Style::Dropdown;
    std::string text_;
    std::vector<std::string> items_;
};

} // namespace platform
