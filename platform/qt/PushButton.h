#pragma once

// The Qt widget behind a CommandButton.

#include <QPushButton>

namespace platform {

// A push button as the old desktop had it: a click, its access key, Space or
// Enter presses it, and a pressed button becomes the focused control. It is
// never a default button: Enter presses only the button that has the focus.
class PushButton final : public QPushButton {
public:
    explicit PushButton(QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace platform
