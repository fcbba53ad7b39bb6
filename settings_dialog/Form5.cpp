/*
 * Builds the settings dialog and carries its values from the settings file to the controls and
 * back. The constructor lays out the controls, then ties their events to methods; Form_Load fills
 * the controls and globals_ from the stored texts. From then on globals_ holds the picture and the
 * speed as they are chosen, while the mode lives in Command1's caption and the extent in Combo2's
 * text until Command4_Click checks and saves them together. The picture lists work as a chain: the
 * drive sets the folder list, the folder sets the file list, and a click on a file sets the path.
 */
#include "settings_dialog/Form5.h"

#include "platform/Color.h"
#include "platform/CurrentDrive.h"
#include "platform/MessageBox.h"
#include "platform/Program.h"
#include "settings/NumberText.h"
#include "settings/NumericValue.h"
#include "settings/SettingConversions.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsKeys.h"
#include "settings/SpeedEntry.h"
#include "settings_dialog/PicturePath.h"
#include "startup/MousePointer.h"

#include <string>
#include <utility>
#include <vector>

namespace vortisk {

using platform::Label;
using platform::rgb;
using platform::SystemColor::WindowBackground;
using platform::SystemColor::WindowText;

Form5::Form5(Globals& globals) : globals_(globals)
{
    setBorderStyle(BorderStyle::FixedDouble);
    move(1125, 1545, 7365, 4020);
    setBackColor(rgb(128, 128, 128));
    setForeColor(rgb(255, 255, 255));
    setFont({"MS Sans Serif", 8.25f, true});
    setCaption("Form5");
    designControls();
    designPanels();
    setTabOrder({&Command1, &Command2, &Command3, &Dir1, &Drive1, &File1, &Combo1, &Text1, &Command4, &Command5,
                 &Command6, &Text3, &Combo2});

    // Attached only after the design calls, so the texts set there, such as Text3's "20", cannot
    // reach a handler and write to globals_ before Form_Load has run.
    onLoad = [this] { Form_Load(); };
    Command1.onClick = [this] { Command1_Click(); };
    Command2.onClick = [this] { Command2_Click(); };
    Command3.onClick = [this] { Command3_Click(); };
    Command4.onClick = [this] { Command4_Click(); };
    Command5.onClick = [this] { Command5_Click(); };
    Command6.onClick = [this] { Command6_Click(); };
    Text3.onChange = [this] { Text3_Change(); };
    Drive1.onChange = [this] { Drive1_Change(); };
    Dir1.onChange = [this] { Dir1_Change(); };
    Combo1.onChange = [this] { Combo1_Change(); };
    Combo1.onClick = [this] { Combo1_Click(); };
    File1.onClick = [this] { File1_Click(); };
    File1.onDblClick = [this] { File1_DblClick(); };
}

void Form5::designControls()
{
    Command4.move(5880, 240, 1335, 375);
    Command4.setCaption("&Ok");
    Command3.move(5880, 840, 1335, 375);
    Command3.setCaption("Select Pictu&re");
    Command5.move(5880, 1440, 1335, 375);
    Command5.setCaption("Select S&peed");
    Command6.move(5880, 2040, 1335, 375);
    Command6.setCaption("&Select Extent");
    Command1.move(5880, 2640, 1335, 375);
    // This caption is also the mode that gets saved when none is stored and the button is never
    // clicked.
    Command1.setCaption(std::string(TypeExpanding));
    Command2.move(5880, 3240, 1335, 375);
    Command2.setCaption("E&xit");

    Label1.move(120, 0, 2415, 255);
    Label1.setCaption("BMP File");
    Label1.setAlignment(Label::Alignment::Center);
    Label1.setBackStyle(Label::BackStyle::Transparent);
    Label1.setForeColor(rgb(128, 0, 0));
    Label1.setVisible(false);
    Text1.move(120, 240, 2415, 375);
    Text1.setLabelledBy(Label1);
    Text1.setVisible(false);
    File1.move(120, 720, 2415, 2370);
    File1.setLabelledBy(Label1);
    File1.setVisible(false);
    Dir1.move(2760, 720, 2655, 2280);
    Dir1.setBackColor(rgb(255, 255, 128));
    Dir1.setForeColor(rgb(0, 0, 128));
    Dir1.setVisible(false);
    Combo1.move(120, 3360, 2415, 300);
    Combo1.setText("*.*");
    Combo1.setVisible(false);
    Drive1.move(2760, 3360, 2655, 315);
    Drive1.setVisible(false);
}

void Form5::designPanels()
{
    Frame3.move(360, 1200, 4935, 1455);
    Frame3.setBackColor(rgb(64, 64, 64));
    Frame3.setVisible(false);
    Frame3.setLabelledBy(Label10);
    Label10.move(120, 360, 4470, 195);
    Label10.setCaption("Enter Speed : Greater the Number Slower the Speed");
    Label10.setBackColor(WindowBackground);
    Label10.setForeColor(WindowText);
    Label11.move(1080, 960, 555, 195);
    Label11.setCaption("Speed");
    Label11.setBackStyle(Label::BackStyle::Transparent);
    Label11.setForeColor(rgb(255, 255, 255));
    Text3.move(1800, 960, 1575, 285);
    // Has to agree with DefaultSpeed: Form_Load leaves this text alone when no speed is stored.
    Text3.setText("20");
    Text3.setLabelledBy(Label11);

    // Covers nearly the same area as Frame3 and parts of the picture lists, so showPanels must not
    // show two of them together.
    Frame4.move(240, 1200, 5055, 1455);
    Frame4.setBackColor(rgb(128, 128, 255));
    Frame4.setVisible(false);
    Frame4.setLabelledBy(Label12);
    Label12.move(240, 120, 4575, 495);
    Label12.setCaption("Enter extent of the Picture movement, greater the number more the extent. ");
    Label12.setAlignment(Label::Alignment::Center);
    Label12.setBackColor(WindowBackground);
    Label12.setForeColor(WindowText);
    Label14.move(360, 600, 4335, 255);
    Label14.setCaption("Enter Number between 1.2 to 6");
    Label14.setAlignment(Label::Alignment::Center);
    Label14.setBackColor(WindowBackground);
    Label14.setForeColor(WindowText);
    Label13.move(1440, 960, 555, 195);
    Label13.setCaption("Extent");
    Label13.setBackStyle(Label::BackStyle::Transparent);
    Label13.setForeColor(WindowText);
    Combo2.move(2160, 960, 495, 300);
    Combo2.setStyle(platform::ComboBox::Style::Simple);
    Combo2.setText("4");
    Combo2.setLabelledBy(Label13);
}

void Form5::Form_Load()
{
    using platform::Program;
    setCaption("Screen Saver Vortisk Ver " + std::to_string(Program::Major) + "." + std::to_string(Program::Minor));
    ShowMousePointer();

    // With nothing stored this gives 4 and the box shows "4"; a stored " 2.25" gives 2.25 and
    // shows "2.25".
    globals_.Extent = ExtentFromSetting(ReadSetting(KeyExtent));
    Combo2.setText(ExtentDisplayText(globals_.Extent));

    const std::string speed = ReadSetting(KeySpeed);
    if (speed.empty()) {
        globals_.Speed = DefaultSpeed;
    } else {
        // A stored " 12.5" becomes 12 and the box shows "12"; a number outside 16 bits, such as
        // "40000", becomes 20.
        globals_.Speed = SpeedFromSetting(speed);
        Text3.setText(std::to_string(globals_.Speed));
    }

    const std::string file = ReadSetting(KeyFileRead);
    if (!file.empty()) {
        // A drive or folder that is gone leaves the lists, and the current drive, where they are.
        const auto folder = FolderOfPicturePath(file);
        if (folder && platform::DirListBox::canShow(*folder)) {
            // The drive goes first: Drive1_Change points Dir1 at that drive's current folder,
            // which would replace the stored folder if it ran after setPath.
            Drive1.setDrive(file);
            Dir1.setPath(*folder);
        }
        // The path is shown and kept even when its folder cannot be listed, so saving again does
        // not lose it.
        Text1.setText(file);
        globals_.PictureFile = Text1.text();
    }

    const std::string mode = ReadSetting(KeyType);
    // Taken over unchanged, "&" included, because Command1_Click compares the whole caption with
    // the two mode names.
    if (!mode.empty())
        Command1.setCaption(mode);

    Combo1.addItem("*.Bmp");
    Combo1.setText("*.Bmp");
}

// Callers pass at most one true, since the panels share the same space; three times false clears
// them all.
void Form5::showPanels(bool speed, bool extent, bool picture)
{
    Frame3.setVisible(speed);
    Frame4.setVisible(extent);
    Label1.setVisible(picture);
    Text1.setVisible(picture);
    setPictureListsVisible(picture);
}

// Kept apart from Label1 and Text1, so that File1_DblClick can fold the lists away while the
// chosen path stays in view.
void Form5::setPictureListsVisible(bool visible)
{
    File1.setVisible(visible);
    Dir1.setVisible(visible);
    Drive1.setVisible(visible);
    Combo1.setVisible(visible);
}

void Form5::Command1_Click()
{
    showPanels(false, false, false);
    if (Command1.caption() == TypeExpanding)
        Command1.setCaption(std::string(TypeMoving));
    else if (Command1.caption() == TypeMoving)
        Command1.setCaption(std::string(TypeExpanding));
}

void Form5::Command2_Click()
{
    platform::Program::current().end();
}

void Form5::Command3_Click()
{
    showPanels(false, false, true);
    // Takes back the "Select again" that File1_DblClick leaves on the button.
    Command3.setCaption("Select Picture");
}

// Checks the extent, saves, and ends the program only when both succeed; otherwise the dialog
// stays open for another try.
void Form5::Command4_Click()
{
    using platform::MsgBox;
    // Compared as a double, before any rounding to float: "6" passes, but "6.0000001" is refused
    // although it would round to 6 as a float.
    if (NumericValue(Combo2.text()) > 6) {
        MsgBox("Extent is Too much");
        Combo2.setText(ExtentDisplayText(globals_.Extent));
        return;
    }
    const double extent = NumericValue(Combo2.text());
    // An empty text or one like "abc" reads as 0 and so ends up here; "1.2" itself is accepted.
    if (extent < 1.2) {
        MsgBox("Extent is Too Small");
        // Puts back the extent loaded at the start, since globals_.Extent changes only after a
        // successful save.
        Combo2.setText(ExtentDisplayText(globals_.Extent));
        return;
    }
    // A text like "3x" counts by the number it begins with, as the check did.
    const float accepted = static_cast<float>(extent);

    std::vector<std::pair<std::string, std::string>> settings;
    // Without a picture the key is left out of the save altogether rather than written with an
    // empty value.
    if (!globals_.PictureFile.empty())
        settings.emplace_back(KeyFileWritten, globals_.PictureFile);
    settings.emplace_back(KeyType, Command1.caption());
    // The speed comes from globals_, not from Text3, so it is the last valid number typed; 20 is
    // stored as " 20".
    settings.emplace_back(KeySpeed, SpeedText(globals_.Speed));
    settings.emplace_back(KeyExtent, ExtentText(accepted));
    std::string error;
    // On failure nothing has been written, so pressing the button again repeats the whole save.
    if (!SaveSettings(settings, &error)) {
        MsgBox("The settings could not be saved in " + SettingsFilePath() + ".\n" + error);
        return;
    }
    globals_.Extent = accepted;
    platform::Program::current().end();
}

void Form5::Command5_Click()
{
    showPanels(true, false, false);
}

void Form5::Command6_Click()
{
    showPanels(false, true, false);
}

void Form5::Text3_Change()
{
    // A text that is no number, such as "" or "3x", leaves the last valid speed in force, so the
    // box and globals_.Speed may differ while typing.
    if (const auto speed = SpeedFromEntry(Text3.text()))
        globals_.Speed = *speed;
}

void Form5::Drive1_Change()
{
    globals_.SelectedDrive = Drive1.list(Drive1.listIndex());
    // The program's current drive follows the list, so changing the drive here reaches beyond the
    // dialog's own controls.
    platform::ChDrive(globals_.SelectedDrive);
    // The folder list shows the drive's own current folder.
    Dir1.setPath(platform::CurDir(Drive1.drive()));
}

void Form5::Dir1_Change()
{
    // Second link of the chain: a folder set by Drive1_Change or Form_Load gets to the file list
    // through here.
    File1.setPath(Dir1.path());
}

void Form5::Combo1_Change()
{
    File1.setPattern(Combo1.text());
}

void Form5::Combo1_Click()
{
    File1.setPattern(Combo1.text());
}

void Form5::File1_Click()
{
    // The name in the list has no folder, so it is joined with the path File1 is showing, not with
    // a separately kept one.
    Text1.setText(ComposePicturePath(File1.path(), File1.list(File1.listIndex())));
    globals_.PictureFile = Text1.text();
}

void Form5::File1_DblClick()
{
    // Sets no path itself: the picture stays the one File1_Click last put into
    // globals_.PictureFile.
    setPictureListsVisible(false);
    Command3.setCaption("Select again");
}

} // namespace vortisk
