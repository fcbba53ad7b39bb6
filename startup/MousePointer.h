#pragma once

namespace vortisk {

// Hide or show the pointer whatever the pointer counter stood at before.
void HideMousePointer();
void ShowMousePointer();

} // namespace vortisk
