#pragma once

#include "platform/Color.h"
#include "platform/Control.h"

#include <cstdint>

namespace platform {

// A panel without a caption: its children are placed relative to it and are
// hidden with it.
class Frame : public Control {
public:
    using Control::Control;
    ~Frame() override;

    void setBackColor(std::uint32_t color);

protected:
    QWidget* createWidget(QWidget* parent) override;
    void applyProperties() override;

private:
    std::uint32_t backColor_ = SystemColor::ButtonFace;
};

} // namespace platform
