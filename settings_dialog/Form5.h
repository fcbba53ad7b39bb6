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
    platform::CommandButton Command4{*this};
    platform::CommandButton Command3{*this};
    platform::CommandButton Command5{*this};
    platform::CommandButton Command6{*this};
    platform::CommandButton Command1{*this};
    platform::CommandButton Command2{*this};
    platform::Label Label1{*this};
    platform::TextBox Text1{*this};
    platform::FileListBox File1{*this};
    platform::DirListBox Dir1{*this};
    platform::ComboBox Combo1{*this};
    platform::DriveListBox Drive1{*this};
    platform::Frame Frame3{*this};
    platform::Label Label10{*this, Frame3};
    platform::Label Label11{*this, Frame3};
    platform::TextBox Text3{*this, Frame3};
    platform::Frame Frame4{*this};
    platform::Label Label12{*this, Frame4};
    platform::Label Label14{*this, Frame4};
    platform::Label Label13{*this, Frame4};
    platform::ComboBox Combo2{*this, Frame4};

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
