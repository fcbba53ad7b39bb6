#include "saver/Form1.h"

namespace vortisk {

Form1::Form1(Globals& globals) : globals_(globals)
{
    setBorderStyle(BorderStyle::None);
    setWindowState(WindowState::Maximized);
    setBackColor(0);
    setCaption("Form1");
}

} // namespace vortisk
