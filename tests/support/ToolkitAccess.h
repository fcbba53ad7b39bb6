#pragma once

// The toolkit's side of the face, for the tests alone: the forms never reach it.

#include "platform/Control.h"
#include "platform/Picture.h"
#include "platform/Window.h"

#include <memory>
#include <utility>

namespace platform::testing {

struct Access {
    static QWidget* widget(const Control& control) { return control.widget(); }
    static QWidget* widget(const Window& window) { return window.widget(); }
    static Picture picture(std::shared_ptr<const PictureData> data) { return Picture(std::move(data)); }
    static const PictureData* data(const Picture& picture) { return picture.data(); }
};

} // namespace platform::testing

// The widget that shows a control or a window (null while it has none).
inline QWidget* widgetOf(const platform::Control& control)
{
    return platform::testing::Access::widget(control);
}

inline QWidget* widgetOf(const platform::Window& window)
{
    return platform::testing::Access::widget(window);
}
