#pragma once

#include "platform/Control.h"
#include "platform/Picture.h"

#include <functional>

namespace platform {

class PictureWidget;

// The picture control. Stretch off: assigning a picture sizes the control to
// the picture, which is drawn unscaled from the top-left corner and clipped.
// Stretch on: the picture is scaled to the control; switching never resizes.
class PictureControl : public Control {
public:
    enum class BorderStyle { None, FixedSingle };
    // A single border takes this many pixels on each side.
    static constexpr int BorderPixels = 2;

    using Control::Control;
    ~PictureControl() override;

    const Picture& picture() const { return picture_; }
    void setPicture(const Picture& picture);
    bool stretch() const { return stretch_; }
    void setStretch(bool stretch);
    void setBorderStyle(BorderStyle style);
    BorderStyle borderStyle() const { return borderStyle_; }

    std::function<void()> onClick;
    std::function<void(int button, int shift, float x, float y)> onMouseDown;
    std::function<void(int button, int shift, float x, float y)> onMouseMove;

protected:
    QWidget* createWidget(QWidget* parent) override;
    void applyProperties() override;
    void placeWidget(int x, int y, int width, int height) override;

private:
    // The widget raises the events through these.
    friend class PictureWidget;
    void raiseClick();
    void raiseMouseDown(int button, int shift, float x, float y);
    void raiseMouseMove(int button, int shift, float x, float y);
    void sizeToPicture();
    void refreshWidget();

    Picture picture_;
    bool stretch_ = false;
    BorderStyle borderStyle_ = BorderStyle::None;
};

} // namespace platform
