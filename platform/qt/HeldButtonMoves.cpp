/*
 * Filters the events of a top-level widget's window and remembers whether a button press came
 * through it. A move with a button held but no such press is sent on by hand to the child under
 * the pointer. All other events pass untouched.
 */
#include "platform/qt/HeldButtonMoves.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace platform {

HeldButtonMoves::HeldButtonMoves(QWidget& topLevel) : QObject(&topLevel), topLevel_(topLevel)
{
    if (QWindow* window = topLevel.windowHandle())
        window->installEventFilter(this);
}

bool HeldButtonMoves::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        pressSeen_ = true;
        return false;
    case QEvent::MouseButtonRelease:
        // buttons() holds what is still down: with left and right pressed, letting go of left
        // leaves right, and the flag stays set.
        if (static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton)
            pressSeen_ = false;
        return false;
    case QEvent::MouseMove:
        break;
    default:
        return false;
    }
    auto* move = static_cast<QMouseEvent*>(event);
    // With the press seen here the toolkit delivers the move itself.
    if (move->buttons() == Qt::NoButton || pressSeen_)
        return false;
    const QPoint at = move->position().toPoint();
    QWidget* target = topLevel_.childAt(at);
    if (!target)
        target = &topLevel_;
    // Only the local position is converted to the target's coordinates; scene and global positions
    // stay as they came.
    QMouseEvent passed(QEvent::MouseMove, target->mapFrom(&topLevel_, move->position()), move->scenePosition(),
                       move->globalPosition(), Qt::NoButton, move->buttons(), move->modifiers(),
                       move->pointingDevice());
    QCoreApplication::sendEvent(target, &passed);
    // The original stops here, so the move is not handled twice.
    return true;
}

} // namespace platform
