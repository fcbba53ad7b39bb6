#include "startup/Main.h"

#include "platform/Program.h"
#include "platform/Window.h"
#include "startup/MousePointer.h"

namespace vortisk {

void Main(platform::Window& Form2, platform::Window& Form5)
{
    platform::Program& program = platform::Program::current();
    // Before the command line: a second copy ends whatever its switch.
    if (program.prevInstance()) {
        program.end();
        return;
    }
    const std::string& command = program.command();
    if (command == "/c" || command.empty()) {
        Form5.Show();
        return;
    }
    if (command == "/s") {
        HideMousePointer();
        Form2.Show();
    }
}

} // namespace vortisk
