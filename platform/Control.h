#pragma once

#include "platform/EventProcedure.h"

#include <string>
#include <utility>

class QWidget;

namespace platform {

class Label;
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

    // The label a sighted user reads beside the control, or at the head of a panel: screen
    // readers call the control by its caption.
    void setLabelledBy(const Label& label);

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
    // What screen readers call a control that no label names: nothing, unless it shows
    // a text of its own that says what it is.
    virtual std::string spokenName() const { return {}; }
    // The name screen readers call the control by changed: tell the toolkit.
    void applyName();
    // This label's caption changed: so did the names of the controls it labels.
    void renameLabelled() const;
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
    const Label* label_ = nullptr;
    QWidget* widget_ = nullptr;
    float left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool visible_ = true;
    bool placeable_ = true; // the geometry lies within what the toolkit can place
};

} // namespace platform
