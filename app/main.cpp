/*
 * Starts the saver as a desktop program: the arguments become one command string, the forms are
 * built over shared globals, and vortisk::Main gets two of them before the event loop runs and
 * gives the exit status.
 */
#include "startup/Main.h"
#include "platform/EventLoopClock.h"
#include "platform/Program.h"
#include "platform/SessionBus.h"
#include "platform/SingleCopyLock.h"
#include "platform/StandardStreams.h"
#include "platform/TerminationSignals.h"
#include "saver/Form1.h"
#include "settings_dialog/Form5.h"
#include "startup/Form2.h"
#include "startup/Globals.h"
#include "startup/MousePointer.h"

#include <string>

int main(int argc, char** argv)
{
    platform::StandardStreams::openMissing();
    platform::TerminationSignals::install();
    platform::SessionBus::neverLaunch();

    // Joined by single spaces without quoting: the arguments a and "b c" give "a b c", and no
    // arguments give an empty string.
    std::string command;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            command += ' ';
        command += argv[i];
    }

    platform::SingleCopyLock lock;
    platform::EventLoopClock clock;
    // A lock not acquired does not end the run here; Program is only told of it.
    platform::Program program(command, !lock.acquired(), clock);

    // Destroyed in reverse order, so the globals outlive the forms built from them.
    vortisk::Globals globals;
    vortisk::Form1 form1(globals);
    vortisk::Form5 form5(globals);
    vortisk::Form2 form2(form1);

    // The session, a locker or another saver wants the screen: give way as at a key.
    program.onScreenClaimed = [&program] {
        vortisk::ShowMousePointer();
        program.end();
    };
    vortisk::Main(form2, form5);

    // Asked after Main, which runs with the forms first.
    if (program.hasLoadedWindows()) {
        platform::TerminationSignals::watch([&program] {
            vortisk::ShowMousePointer();
            program.end();
        });
    }
    return program.exec();
}
