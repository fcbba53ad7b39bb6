#pragma once

#include "hack/HackOptions.h"
#include "saver/Form1.h"
#include "startup/Globals.h"

namespace platform {
class HostWindow;
}

namespace vortisk {

// vortisk-hack's form: the saver window's scene, drawn in a window that a
// screen-saver host lends. The host owns the screen, the input and the end,
// so this form ends on nothing of its own and shows no splash.
class HackForm {
public:
    // The options' settings stand in for the file's for this run.
    HackForm(Globals& globals, const HackOptions& options);

    // Loads Form1 for the host's screen and shows it in the host's window,
    // scaled to the window, following it when it changes.
    void ShowIn(platform::HostWindow& host);

    Form1& form1() { return form1_; }

private:
    void fitToHost();

    Form1 form1_;
    platform::HostWindow* host_ = nullptr;
};

} // namespace vortisk
