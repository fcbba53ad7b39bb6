#include "settings_dialog/Form5.h"

#include "platform/Program.h"
#include "startup/MousePointer.h"

#include <string>

namespace vortisk {

Form5::Form5(Globals& globals) : globals_(globals)
{
    setBorderStyle(BorderStyle::FixedDouble);
    move(1125, 1545, 7365, 4020);
    setBackColor(platform::rgb(128, 128, 128));
    setForeColor(platform::rgb(255, 255, 255));
    setFont({"MS Sans Serif", 8.25f, true});
    setCaption("Form5");
    onLoad = [this] { Form_Load(); };
}

void Form5::Form_Load()
{
    using platform::Program;
    setCaption("Screen Saver Vortisk Ver " + std::to_string(Program::Major) + "." + std::to_string(Program::Minor));
    ShowMousePointer();
}

} // namespace vortisk
