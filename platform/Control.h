#pragma once

#include "platform/EventProcedure.h"

#include <utility>

class QWidget;

namespace platform {

class Window;
namespace testing {
struct Access;
}

// A control on a window, or inside a frame of it. Geometry is kept in twips
// exactly as written; only the widget snaps to whole pixels.
class Control {
public:
    explicit Control(Window& owner);
    Control(Window& owner, Control& container);
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    float left() const { return left_; }
    float top() const { return top_; }
    float width() const { return width_; }
    float height() const { return height_; }
    // All given values change together, as one update of the control.
    void move(float left, float top);
    void move(float left, float top, float width, float height);

    bool visible() const { return visible_; }
    void setVisible(bool visible);

protected:
    // The toolkit's side, for the control's own widget and for its window.
    QWidget* widget() const { return widget_; }
    Window& owner() const { return owner_; }
    virtual QWidget* createWidget(QWidget* parent) = 0;
    // The widget exists: give it every property held so far.
    virtual void applyProperties() {}
    virtual void applyGeometry();
    // Sets the widget to the control's rectangle in pixels.
    virtual void placeWidget(int x, int y, int width, int height);
    // True while the control's event procedures may run.
    bool acceptsEvents() const;
    // Runs one of the control's event procedures.
    template <typename Procedure, typename... Arguments>
    void raise(const Procedure& procedure, Arguments&&... arguments) const
    {
        runEventProcedure(acceptsEvents(), procedure, std::forward<Arguments>(arguments)...);
    }

private:
    friend class Window;
    friend struct testing::Access;
    void realize();
    void unrealize();
    // The window's view changed: place the widget again.
    void refreshGeometry();
    void setGeometry(float left, float top, float width, float height);

    Window& owner_;
    Control* container_ = nullptr;
    QWidget* widget_ = nullptr;
    float left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool visible_ = true;
    bool placeable_ = true; // the geometry lies within what the toolkit can place
};

} // namespace platform
