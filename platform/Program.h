#pragma once

#include "platform/Version.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class Clock;
class SessionLockWatch;
class Window;
namespace wayland {
class Room;
}
namespace x11 {
class SaverSelection;
class ScreenOwnership;
} // namespace x11

// One run of the program: its command line, the previous-copy flag, its clock,
// the pointer counter and its lifetime. Exactly one exists at a time.
class Program {
public:
    static constexpr std::int16_t Major = version::Major;
    static constexpr std::int16_t Minor = version::Minor;
    static constexpr std::int16_t Revision = version::Revision;
    static constexpr const char* VersionText = version::Text;
    static constexpr const char* Title = "SCRNSAVE :vortisk";
    static constexpr const char* Name = "VORTISK";

    Program(std::string argumentText, bool previousInstance, Clock& clock);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    static Program& current();
    // Null when no run exists (before start-up, or after the run object is gone).
    static Program* instance();

    // The arguments joined by single blanks, untouched by the toolkit.
    const std::string& command() const { return command_; }
    bool prevInstance() const { return prevInstance_; }
    Clock& clock() { return clock_; }

    // Ends the run at once: every window closes, every timer stops, and no
    // event procedure runs afterwards.
    void end();
    bool ended() const { return ended_; }
    // Told once when the run ends (the program leaves its event loop here).
    std::function<void()> onEnd;
    // Told when a saver run must give the screen up at once: the session is locked or
    // the machine goes to sleep, a locker or another saver takes the screen, or the
    // keyboard is lost. Unset, the run just ends.
    std::function<void()> onScreenClaimed;

    // The program's own pointer counter; below 0 the pointer is hidden over the whole
    // display, and every window of the program shows a blank pointer as well.
    std::int16_t showCursor(bool show);
    std::int16_t cursorCounter() const { return cursorCounter_; }
    bool pointerHidden() const { return cursorCounter_ < 0; }

    // The executable's name, as messages on standard error begin.
    const std::string& executableName() const { return executableName_; }
    void setExecutableName(std::string name) { executableName_ = std::move(name); }

    // Creates the toolkit's application on first need, so that a run that opens
    // no window never touches the display. For a window that holds the screen it
    // first makes sure the screen can be held, or says why not and exits with 1.
    void ensureGui(bool holdsScreen = false);

    // Runs the event loop while a window is open; the run's exit status.
    int exec();

    // Windows tell the program when they load and unload.
    void windowLoaded(Window& window);
    void windowUnloaded(Window& window);
    bool hasLoadedWindows() const { return !loadedWindows_.empty(); }
    // The hold of a saver run on the screen; null before the toolkit starts.
    x11::ScreenOwnership* screenOwnership() { return screenOwnership_.get(); }
    // Where a saver run is shown when the compositor holds the screen; null elsewhere.
    wayland::Room* waylandRoom() { return waylandRoom_.get(); }

private:
    void applyPointer();
    void holdDisplay();
    void screenClaimed();

    std::string command_;
    std::string executableName_ = "vortisk";
    bool prevInstance_;
    Clock& clock_;
    bool ended_ = false;
    std::int16_t cursorCounter_ = 0;
    bool blankPointerApplied_ = false;
    bool pointerHiddenEverywhere_ = false;
    bool screenHoldChecked_ = false;
    std::unique_ptr<x11::ScreenOwnership> screenOwnership_;
    std::unique_ptr<x11::SaverSelection> saverSelection_;
    std::unique_ptr<SessionLockWatch> sessionLockWatch_;
    std::unique_ptr<wayland::Room> waylandRoom_;
    std::vector<Window*> loadedWindows_;
};

// The window system's pointer function: moves the counter by one and returns it.
std::int16_t ShowCursor(bool show);

} // namespace platform
