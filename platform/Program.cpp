/*
 * Carries one run from start-up to exit: it creates the toolkit's application on first need, takes
 * hold of the display for a saver, tracks loaded windows and ends the run. A window that needs the
 * screen goes through ensureGui, which checks the display, starts the toolkit and claims the
 * screen once. Lost claims arrive at screenClaimed, and the last window's unloading at
 * windowUnloaded; both can lead to end, which acts once and makes exec return. The pointer counter
 * may move before the toolkit exists, and is applied when it does.
 */
#include "platform/Program.h"

#include "platform/Clock.h"
#include "platform/SessionLockWatch.h"
#include "platform/Window.h"
#include "platform/wayland/Room.h"
#include "platform/x11/DisplayCheck.h"
#include "platform/x11/PointerHiding.h"
#include "platform/x11/SaverSelection.h"
#include "platform/x11/ScreenHoldCheck.h"
#include "platform/x11/ScreenOwnership.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QStringList>

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace platform {

namespace {

// Not owned: the constructor sets it and the destructor clears it, so a second Program may be made
// only after the first is gone.
Program* currentProgram = nullptr;

// The toolkit aborts when no platform of those it was told opens, after saying so on several
// lines. While it starts, its words are held back: on that failure the program
// says it in one line of its own and ends with status 1; otherwise they are passed on.
struct ToolkitStart {
    std::string program;
    QtMessageHandler previous = nullptr;
    struct Message {
        QtMsgType type;
        // A copy, because the context's pointer need not outlive the handler call.
        std::string category;
        QString text;
    };
    std::vector<Message> heldBack;
    bool pluginMissing = false;
};
// The message handler is a plain function and can capture nothing, so it finds its state here. It
// points at a local of ensureGui, valid only while the handler is installed.
ToolkitStart* toolkitStart = nullptr;

// The platform names without their options, joined for a caller that adds the outer quotes:
// "wayland;xcb:opt" gives wayland", "xcb.
std::string chosenPlatform()
{
    const QString chosen = qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("xcb"));
    QStringList names;
    for (const QString& entry : chosen.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        names << entry.section(QLatin1Char(':'), 0, 0);
    return names.join(QStringLiteral("\", \"")).toStdString();
}

// Leaves through _Exit because the toolkit may be half built: no exit handlers or static
// destructors run.
[[noreturn]] void refuseToolkitStart(const ToolkitStart& start)
{
    const std::string platform = chosenPlatform();
    const std::string line = start.pluginMissing
        ? start.program + ": cannot open a display: the toolkit has no platform \"" + platform + "\""
            + (platform.starts_with("wayland") ? " (install qt6-wayland)" : "")
        : start.program + ": cannot open a display through the toolkit's platform \"" + platform + "\"";
    std::fprintf(stderr, "%s\n", line.c_str());
    std::_Exit(1);
}

void duringToolkitStart(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    ToolkitStart& start = *toolkitStart;
    // Returning from a fatal message would let the toolkit abort, so this must be handled before
    // anything is stored.
    if (type == QtFatalMsg)
        refuseToolkitStart(start);
    if (message.contains(QLatin1String("Could not find the Qt platform plugin")))
        start.pluginMissing = true;
    start.heldBack.push_back({type, context.category ? context.category : "", message});
}

} // namespace

Program::Program(std::string argumentText, bool previousInstance, Clock& clock)
    : command_(std::move(argumentText)), prevInstance_(previousInstance), clock_(clock)
{
    assert(!currentProgram);
    currentProgram = this;
}

Program::~Program()
{
    sessionLockWatch_.reset();
    saverSelection_.reset();
    screenOwnership_.reset();
    waylandRoom_.reset();
    if (pointerHiddenEverywhere_)
        x11::setPointerHidden(false);
    if (blankPointerApplied_ && QGuiApplication::instance())
        QGuiApplication::restoreOverrideCursor();
    currentProgram = nullptr;
}

Program* Program::instance()
{
    return currentProgram;
}

Program& Program::current()
{
    assert(currentProgram);
    return *currentProgram;
}

void Program::end()
{
    // Closing the last window can come back here through windowUnloaded; the flag, set before any
    // window closes, stops that second pass.
    if (ended_)
        return;
    ended_ = true;
    clock_.stopAll();
    if (screenOwnership_)
        screenOwnership_->release();
    // Copy: closing a window changes the list.
    const auto windows = loadedWindows_;
    for (Window* window : windows)
        window->closeAtEnd();
    loadedWindows_.clear();
    if (onEnd)
        onEnd();
}

std::int16_t Program::showCursor(bool show)
{
    // Calls nest: two hides take the counter from 0 to -2, and the pointer returns only after two
    // shows.
    cursorCounter_ = static_cast<std::int16_t>(cursorCounter_ + (show ? 1 : -1));
    applyPointer();
    return cursorCounter_;
}

void Program::applyPointer()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    const bool wantBlank = cursorCounter_ < 0;
    // The flag follows only a successful change, so a refused one is tried again at the next call.
    if (wantBlank != pointerHiddenEverywhere_ && x11::setPointerHidden(wantBlank))
        pointerHiddenEverywhere_ = wantBlank;
    // Over the program's own windows also where the server cannot hide it.
    if (wantBlank == blankPointerApplied_)
        return;
    // Override cursors form a stack, so each one set needs exactly one restore;
    // blankPointerApplied_ keeps them paired.
    if (wantBlank)
        QGuiApplication::setOverrideCursor(Qt::BlankCursor);
    else
        QGuiApplication::restoreOverrideCursor();
    blankPointerApplied_ = wantBlank;
}

void Program::ensureGui(bool holdsScreen)
{
    auto refuse = [](const std::string& problem) {
        if (problem.empty())
            return;
        std::fprintf(stderr, "%s\n", problem.c_str());
        std::exit(1);
    };
    if (!QCoreApplication::instance()) {
        // A compositor whose layer surfaces take the keyboard holds the screen for us, also
        // where an X display (its XWayland) is set.
        if (holdsScreen)
            waylandRoom_ = wayland::Room::open();
        if (!waylandRoom_)
            refuse(x11::displayProblem(executableName_, holdsScreen));
        // The toolkit sees no arguments: the program alone decides what they mean.
        static int argc = 1;
        static char name[] = "vortisk";
        static char* argv[] = {name, nullptr};
        ToolkitStart start{executableName_, nullptr, {}, false};
        toolkitStart = &start;
        start.previous = qInstallMessageHandler(duringToolkitStart);
        new QApplication(argc, argv);
        // A platform with no screen aborts at the first window.
        if (!QGuiApplication::primaryScreen())
            refuseToolkitStart(start);
        // Must come before start goes out of scope, and before the replay, or the held messages'
        // successors would still reach duringToolkitStart.
        qInstallMessageHandler(start.previous);
        toolkitStart = nullptr;
        for (const auto& message : start.heldBack) {
            QMessageLogContext context(nullptr, 0, nullptr, message.category.c_str());
            start.previous(message.type, context, message.text);
        }
        QCoreApplication::setApplicationName(QString::fromLatin1(Name));
        QCoreApplication::setApplicationVersion(QString::fromLatin1(VersionText));
        // The run ends through windowUnloaded and end instead, so that timers stop and onEnd is
        // told.
        QGuiApplication::setQuitOnLastWindowClosed(false);
        QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/vortisk/vortisk.ico")));
        if (waylandRoom_)
            waylandRoom_->start();
    }
    if (!screenOwnership_)
        screenOwnership_ = std::make_unique<x11::ScreenOwnership>([this] { screenClaimed(); });
    // Separate from the toolkit's start: an earlier call for an ordinary window leaves this
    // undone, and a later one that holds the screen still gets the check.
    if (holdsScreen && !screenHoldChecked_) {
        screenHoldChecked_ = true;
        refuse(x11::screenHoldProblem(executableName_));
        holdDisplay();
    }
    applyPointer();
}

// Relies on screenOwnership_ being made already. The selection comes first, so a second saver
// leaves with status 0 before the keyboard is tried.
void Program::holdDisplay()
{
    saverSelection_ = std::make_unique<x11::SaverSelection>([this] { screenClaimed(); });
    if (!saverSelection_->acquire()) {
        // As a second copy of the same user's: the screen is being saved already.
        std::fprintf(stderr, "%s: another saver runs on this display already\n", executableName_.c_str());
        std::exit(0);
    }
    if (!screenOwnership_->keyboardAvailable()) {
        // A locker holds the screen: covering it would only fight the locker for the top.
        std::fprintf(stderr, "%s: another program (a screen locker?) holds the keyboard: the saver does not start\n",
                     executableName_.c_str());
        std::exit(1);
    }
    sessionLockWatch_ = std::make_unique<SessionLockWatch>([this] { screenClaimed(); });
}

void Program::screenClaimed()
{
    if (ended_)
        return;
    if (onScreenClaimed)
        onScreenClaimed();
    else
        end();
}

int Program::exec()
{
    // With no window left to unload, nothing would end the loop; and an exit requested before the
    // loop starts has no effect on it.
    if (ended_ || loadedWindows_.empty())
        return 0;
    // Wraps the handler set so far, which still runs first. Assigning onEnd after this point would
    // drop the call that leaves the loop.
    auto told = std::move(onEnd);
    onEnd = [told = std::move(told)] {
        if (told)
            told();
        QCoreApplication::exit(0);
    };
    QCoreApplication::exec();
    return 0;
}

void Program::windowLoaded(Window& window)
{
    if (std::find(loadedWindows_.begin(), loadedWindows_.end(), &window) == loadedWindows_.end())
        loadedWindows_.push_back(&window);
}

void Program::windowUnloaded(Window& window)
{
    std::erase(loadedWindows_, &window);
    if (loadedWindows_.empty())
        end();
}

std::int16_t ShowCursor(bool show)
{
    return Program::current().showCursor(show);
}

} // namespace platform
