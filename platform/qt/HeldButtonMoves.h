#pragma once

// Passes on the pointer movements that the toolkit drops: those made with a button
// held that was pressed somewhere else (during the splash, say). A saver must see
// every movement, whatever the user leans on.

#include <QObject>

class QWidget;

namespace platform {

class HeldButtonMoves final : public QObject {
    Q_OBJECT

public:
    // Watches the window of a shown top-level widget; goes with the widget.
    explicit HeldButtonMoves(QWidget& topLevel);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& topLevel_;
    bool pressSeen_ = false;
};

} // namespace platform
