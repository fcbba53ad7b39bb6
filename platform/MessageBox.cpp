#include "platform/MessageBox.h"

#include "platform/Program.h"
#include "platform/qt/QtConversions.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QSpacerItem>

#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

MessageBoxHandler& handler()
{
    static MessageBoxHandler current;
    return current;
}

// The window the box belongs to: the active one, or else the program's visible window.
QWidget* ownerWindow()
{
    if (QWidget* active = QApplication::activeWindow())
        return active;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && (widget->windowType() == Qt::Window || widget->windowType() == Qt::Dialog))
            return widget;
    }
    return nullptr;
}

// Wide enough that its frame shows the whole title: title bars draw it bold,
// beside the window's icon and up to three buttons (some window managers draw
// minimize and maximize whatever the window allows), each about a line high.
void widenForTitle(QMessageBox& box)
{
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(box.windowTitle()) + 6 * metrics.height();
    auto* spacer = new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(spacer, grid->rowCount(), 0, 1, grid->columnCount());
    else
        box.layout()->addItem(spacer);
}

void showModal(const std::string& prompt, const std::string& title)
{
    if (Program* program = Program::instance())
        program->ensureGui();
    const QPointer<QWidget> owner = ownerWindow();
    const QPointer<QWidget> focus = QApplication::focusWidget();
    // A dialog frame with the close command alone, as the program's own dialog.
    QMessageBox box(QMessageBox::NoIcon, toQString(title), toQString(prompt), QMessageBox::Ok, owner,
                    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                        | Qt::WindowCloseButtonHint);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    widenForTitle(box);
    box.exec();
    // Without a window manager nobody gives the keyboard back: the owner takes it
    // again, with the focus on the control that had it.
    if (owner && owner->isVisible()) {
        owner->activateWindow();
        if (focus && focus->window() == owner)
            focus->setFocus(Qt::ActiveWindowFocusReason);
    }
}

} // namespace

void MsgBox(const std::string& prompt)
{
    const std::string title = Program::Title;
    // End-to-end tests read the text here; the screen shows it only as pixels.
    if (std::getenv("VORTISK_MESSAGE_REPORT"))
        std::fprintf(stderr, "message box \"%s\": %s\n", title.c_str(), prompt.c_str());
    if (handler())
        handler()(prompt, title);
    else
        showModal(prompt, title);
}

void setMessageBoxHandler(MessageBoxHandler newHandler)
{
    handler() = std::move(newHandler);
}

} // namespace platform
