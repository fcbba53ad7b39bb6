#pragma once

namespace platform {

// 1440 twips to the inch; at 96 DPI a pixel is 15 twips.
float twipsPerPixel();
int pixelsFromTwips(float twips);
float twipsFromPixels(double pixels);

} // namespace platform
