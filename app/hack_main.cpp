#include "hack/HackForm.h"
#include "hack/HackOptions.h"
#include "platform/EventLoopClock.h"
#include "platform/HostWindow.h"
#include "platform/Program.h"
#include "platform/SessionBus.h"
#include "platform/StandardStreams.h"
#include "platform/TerminationSignals.h"
#include "startup/Globals.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// vortisk-hack: the saver's scene for xscreensaver, mate-screensaver and
// xfce4-screensaver, which own the screen, the input and the end of the run.
int main(int argc, char** argv)
{
    platform::StandardStreams::openMissing();
    platform::SessionBus::neverLaunch();
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const vortisk::HackOptions options = vortisk::ParseHackOptions(arguments);
    if (!options.error.empty()) {
        std::fprintf(stderr, "vortisk-hack: %s\n%s", options.error.c_str(), vortisk::HackUsage().c_str());
        return 1;
    }
    if (options.help) {
        std::fputs(vortisk::HackUsage().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::puts(vortisk::HackVersionText().c_str());
        return 0;
    }

    // The host owns the screen, the pointer and the input: nothing to put back, so a
    // request to end is met at once, whatever the run is busy with.
    platform::TerminationSignals::installEndingAtOnce();
    std::string command;
    for (const std::string& argument : arguments)
        command += (command.empty() ? "" : " ") + argument;
    platform::EventLoopClock clock;
    // Hosts start one hack per monitor: no single-copy rule here.
    platform::Program program(command, false, clock);
    program.setExecutableName("vortisk-hack");

    const char* hostText = std::getenv("XSCREENSAVER_WINDOW");
    const auto hostTextView = hostText ? std::optional<std::string_view>(hostText) : std::nullopt;
    if (const std::string ignored = vortisk::IgnoredHostWindow(options, hostTextView); !ignored.empty())
        std::fprintf(stderr, "vortisk-hack: %s\n", ignored.c_str());
    std::uint32_t windowId = 0;
    using Target = vortisk::HackOptions::Target;
    const Target target =
        vortisk::ChooseTarget(options, hostText ? vortisk::WindowIdFromText(hostText) : std::nullopt, &windowId);
    std::unique_ptr<platform::HostWindow> host;
    std::string refusal;
    if (target == Target::WindowId)
        host = platform::HostWindow::openForeign(windowId, &refusal);
    else if (target == Target::Root)
        host = platform::HostWindow::openRoot();
    else
        host = platform::HostWindow::openOwn("vortisk-hack");
    if (!host && !refusal.empty()) {
        std::fprintf(stderr, "vortisk-hack: %s: not drawing there (DISPLAY names the screen to draw on)\n",
                     refusal.c_str());
        return 1;
    }
    if (!host) {
        std::fprintf(stderr, "vortisk-hack: there is no window 0x%lx to draw in\n",
                     static_cast<unsigned long>(windowId));
        return 1;
    }
    host->onGone = [&program] { program.end(); };

    vortisk::Globals globals;
    vortisk::HackForm form(globals, options);
    form.ShowIn(*host);
    return program.exec();
}
