#pragma once

// The Qt widget behind a Frame: a panel, which screen readers hear as a group of controls.

#include <QFrame>

namespace platform {

class PanelWidget final : public QFrame {
public:
    using QFrame::QFrame;
};

} // namespace platform
