#pragma once

#include "platform/ComboBox.h"
#include "platform/CommandButton.h"
#include "platform/DirListBox.h"
#include "platform/DriveListBox.h"
#include "platform/FileListBox.h"
#include "platform/Frame.h"
#include "platform/Label.h"
#include "platform/TextBox.h"
#include "platform/Window.h"
#include "startup/Globals.h"

namespace vortisk {

// The settings dialog: picture, mode, speed and extent, saved by "&Ok".
class Form5 : public platform::Window {
public:
    explicit Form5(Globals& globals);

    // Containers come before their children: the window builds them in this order.
    platform::CommandButton Command4{*this}; // "&Ok": checks the extent, saves, ends
    platform::CommandButton Command3{*this}; // "Select Pictu&re"
    platform::CommandButton Command5{*this}; // "Select S&peed"
    platform::CommandButton Command6{*this}; // "&Select Extent"
    platform::CommandButton Command1{*this}; // "Expand&ing" / "Mov&ing": the mode
    platform::CommandButton Command2{*this}; // "E&xit": ends without saving
    platform::Label Label1{*this}; // "BMP File"
    platform::TextBox Text1{*this}; // the chosen picture's path
    platform::FileListBox File1{*this}; // the picture files of Dir1's folder
    platform::DirListBox Dir1{*this}; // the folders
    platform::ComboBox Combo1{*this}; // "*.Bmp": File1's pattern
    platform::DriveListBox Drive1{*this}; // the drives
    platform::Frame Frame3{*this}; // the speed panel
    platform::Label Label10{*this, Frame3}; // "Enter Speed : Greater the Number Slower the Speed"
    platform::Label Label11{*this, Frame3}; // "Speed"
    platform::TextBox Text3{*this, Frame3}; // the speed, "20"
    platform::Frame Frame4{*this}; // the extent panel
    platform::Label Label12{*this, Frame4}; // "Enter extent of the Picture movement, ..."
    platform::Label Label14{*this, Frame4}; // "Enter Number between 1.2 to 6"
    platform::Label Label13{*this, Frame4}; // "Extent"
    platform::ComboBox Combo2{*this, Frame4}; // the extent, "4"

private:
    void designControls();
    void designPanels();

    void Form_Load();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command6_Click();
    void Text3_Change();
    void Drive1_Change();
    void Dir1_Change();
    void Combo1_Change();
    void Combo1_Click();
    void File1_Click();
    void File1_DblClick();

    void showPanels(bool speed, bool extent, bool picture);
    void setPictureListsVisible(bool visible);

    Globals& globals_;
};

} // namespace vortisk
