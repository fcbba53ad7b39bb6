#pragma once

namespace platform {
class Window;
}

namespace vortisk {

// The program's entry: picks the run from the command line.
void Main(platform::Window& Form2, platform::Window& Form5);

} // namespace vortisk
