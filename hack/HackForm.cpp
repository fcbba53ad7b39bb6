/*
 * Lays the command-line settings over the stored ones, takes the input handlers off Form1 and
 * shows it in the host's window, fitting the view again whenever the host resizes.
 */
#include "hack/HackForm.h"

#include "hack/SceneFit.h"
#include "platform/HostWindow.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsKeys.h"

namespace vortisk {

HackForm::HackForm(Globals& globals, const HackOptions& options) : form1_(globals)
{
    if (options.speed)
        OverrideSetting(KeySaverSpeed, *options.speed);
    if (options.extent)
        OverrideSetting(KeyExtent, *options.extent);
    // An empty path still counts as given and overrides the stored one.
    if (options.file)
        OverrideSetting(KeyFileRead, *options.file);
    if (options.type)
        OverrideSetting(KeyType, *options.type);

    // Input belongs to the host: no key, click or movement ends this run.
    form1_.onClick = nullptr;
    form1_.onKeyDown = nullptr;
    form1_.onKeyPress = nullptr;
    form1_.onMouseDown = nullptr;
    form1_.onMouseMove = nullptr;
    form1_.Image1.onClick = nullptr;
    form1_.Image1.onMouseDown = nullptr;
    form1_.Image1.onMouseMove = nullptr;
}

void HackForm::ShowIn(platform::HostWindow& host)
{
    // Must be set before fitToHost, which reads the sizes through it.
    host_ = &host;
    host.onResize = [this] { fitToHost(); };
    fitToHost();
    form1_.ShowIn(host);
}

void HackForm::fitToHost()
{
    // Window and screen size both go into the fit.
    form1_.setView(FitScene(host_->width(), host_->height(), host_->screenWidth(), host_->screenHeight()));
}

} // namespace vortisk
