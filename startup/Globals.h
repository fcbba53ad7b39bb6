#pragma once

#include <cstdint>
#include <string>

namespace vortisk {

// The program's global variables. One instance lives for a whole run, so every
// test starts from a fresh run; all start at 0 or empty, as the design says.
struct Globals {
    // Shared by the saver window and the settings dialog.
    std::int16_t Speed = 0;
    float Extent = 0.0f;

    // Settings dialog.
    std::string PictureFile;
    std::string SelectedDrive;

    // Saver animation.
    std::int16_t CycleBusy = 0;
    std::int16_t ColorStep = 0;
    std::int32_t SavedBackColor = 0;
    std::int16_t ZoomPhase = 0;
    std::int16_t DriftStep = 0;
    std::string LeftSign;
    std::string TopSign;
    std::string WidthSign;
    std::string HeightSign;

    // Held in 32 bits: a picture or screen over 32767 twips would overflow 16.
    std::int32_t HomeLeft = 0;
    std::int32_t HomeTop = 0;
    std::int32_t HomeWidth = 0;
    std::int32_t HomeHeight = 0;
    std::int32_t LastMouseX = 0;
    std::int32_t LastMouseY = 0;
};

} // namespace vortisk
