/*
 * Shows the volumes in a combo box and keeps the selected one in listIndex_, which counts for
 * drive() even before a widget exists. The volumes are read once, on first need, by ensureListed,
 * which the public methods call before they touch volumes_. A pick by the user passes entryPicked,
 * which tests the folder first, and a call from the program passes setDrive; both end in select,
 * the one place that raises Change.
 */
#include "platform/DriveListBox.h"

#include "platform/CurrentDrive.h"
#include "platform/MessageBox.h"
#include "platform/files/FolderListing.h"
#include "platform/qt/QtConversions.h"

#include <QComboBox>

namespace platform {

DriveListBox::~DriveListBox() = default;

QWidget* DriveListBox::createWidget(QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    QObject::connect(combo, &QComboBox::activated, combo, [this](int index) { entryPicked(index); });
    return combo;
}

void DriveListBox::applyProperties()
{
    auto* combo = static_cast<QComboBox*>(widget());
    if (!combo)
        return;
    ensureListed();
    const QSignalBlocker quiet(combo);
    // The volumes never change once read, so an equal count means the combo is already filled.
    if (combo->count() != static_cast<int>(volumes_.size())) {
        combo->clear();
        for (const Volume& volume : volumes_)
            combo->addItem(toQString(volume.text()));
    }
    combo->setCurrentIndex(listIndex_);
}

void DriveListBox::ensureListed()
{
    if (listed_)
        return;
    listed_ = true;
    volumes_ = volumes();
    const std::string current = CurrentDrive();
    for (std::size_t i = 0; i < volumes_.size(); ++i) {
        // Without a match listIndex_ stays -1, and drive() then gives an empty text.
        if (volumes_[i].text() == current)
            listIndex_ = static_cast<int>(i);
    }
}

std::string DriveListBox::drive()
{
    ensureListed();
    return listIndex_ < 0 ? std::string() : volumes_[static_cast<std::size_t>(listIndex_)].text();
}

bool DriveListBox::setDrive(const std::string& drive)
{
    ensureListed();
    const auto volume = volumeFor(drive);
    if (!volume)
        return false;
    for (std::size_t i = 0; i < volumes_.size(); ++i) {
        // Roots are compared, not texts, so the caller's spelling need not equal the entry's.
        if (volumes_[i].root == volume->root) {
            select(static_cast<int>(i));
            return true;
        }
    }
    return false;
}

void DriveListBox::select(int index)
{
    if (index == listIndex_)
        return;
    listIndex_ = index;
    // The combo is brought up to date before Change, so a handler sees the new drive in both
    // places.
    applyProperties();
    raise(onChange);
}

void DriveListBox::entryPicked(int index)
{
    ensureListed();
    if (index < 0 || index >= static_cast<int>(volumes_.size()))
        return;
    const Volume& volume = volumes_[static_cast<std::size_t>(index)];
    const std::string problem = folderProblem(CurDir(volume.root));
    if (!problem.empty()) {
        MsgBox("Cannot use the drive " + volume.text() + ": " + problem + ".");
        // The combo already shows the refused entry; listIndex_ still holds the old one and puts
        // it back.
        applyProperties();
        return;
    }
    select(index);
}

std::string DriveListBox::list(int index)
{
    ensureListed();
    return volumes_.at(static_cast<std::size_t>(index)).text();
}

int DriveListBox::listIndex()
{
    ensureListed();
    return listIndex_;
}

} // namespace platform
