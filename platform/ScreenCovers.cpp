/*
 * Keeps a cover on each screen but the primary, laid out by Show and again on every change
 * ScreenChanges reports. Covers go to screens by index, so a cover may move to a different screen
 * when the list changes.
 */
#include "platform/ScreenCovers.h"

#include "platform/Program.h"
#include "platform/Screens.h"
#include "platform/qt/ScreenChanges.h"

namespace platform {

ScreenCovers::ScreenCovers(Window& standsFor) : standsFor_(standsFor) {}

ScreenCovers::~ScreenCovers() = default;

void ScreenCovers::Show()
{
    if (!changes_)
        changes_ = std::make_unique<ScreenChanges>([this] { layOut(); });
    layOut();
}

void ScreenCovers::layOut()
{
    // A screen change may still arrive after the window was unloaded; it must not bring covers
    // back.
    if (Program::current().ended() || !standsFor_.loaded())
        return;
    const std::vector<ScreenArea> areas = otherScreens();
    for (std::size_t i = 0; i < areas.size(); ++i) {
        const ScreenArea& area = areas[i];
        if (i == covers_.size())
            covers_.push_back(std::make_unique<CoverWindow>(standsFor_, area));
        CoverWindow& cover = *covers_[i];
        cover.move(area.left, area.top, area.width, area.height);
        if (!cover.loaded())
            cover.Show();
    }
    // With 3 covers and 1 screen left, covers 1 and 2 are unloaded but kept.
    for (std::size_t i = areas.size(); i < covers_.size(); ++i)
        covers_[i]->Unload();
}

} // namespace platform
