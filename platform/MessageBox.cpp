#include "platform/MessageBox.h"

#include "platform/Program.h"
#include "platform/qt/QtConversions.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

MessageBoxHandler& handler()
{
    static MessageBoxHandler current;
    return current;
}

void showModal(const std::string& prompt, const std::string& title)
{
    if (Program* program = Program::instance())
        program->ensureGui();
    QMessageBox box(QMessageBox::NoIcon, toQString(title), toQString(prompt), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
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
