#pragma once

#include "platform/Color.h"
#include "platform/Control.h"
#include "platform/Font.h"

#include <memory>
#include <string>

namespace platform {

// A label: its caption wraps at word boundaries inside its rectangle.
class Label : public Control {
public:
    enum class Alignment { Left, Right, Center };
    enum class BackStyle { Transparent, Opaque };
    enum class BorderStyle { None, FixedSingle };

    using Control::Control;
    ~Label() override;

    const std::string& caption() const { return caption_; }
    void setCaption(std::string caption);
    void setAlignment(Alignment alignment);
    void setBackStyle(BackStyle style);
    void setBackColor(std::uint32_t color);
    void setForeColor(std::uint32_t color);
    void setBorderStyle(BorderStyle style);
    // Without a font of its own the label uses its window's.
    void setFont(const Font& font);

protected:
    QWidget* createWidget(QWidget* parent) override;
    void applyProperties() override;

private:
    std::string caption_;
    Alignment alignment_ = Alignment::Left;
    BackStyle backStyle_ = BackStyle::Opaque;
    std::uint32_t backColor_ = SystemColor::ButtonFace;
    std::uint32_t foreColor_ = SystemColor::ButtonText;
    BorderStyle borderStyle_ = BorderStyle::None;
    std::unique_ptr<Font> font_;
};

} // namespace platform
