#pragma once

#include "platform/Control.h"
#include "platform/Volume.h"

#include <functional>
#include <string>
#include <vector>

namespace platform {

// The drive list: the volumes, each by its root path and label, the drive of
// the working folder selected at first. Change follows every change of Drive.
class DriveListBox : public Control {
public:
    using Control::Control;
    ~DriveListBox() override;

    // The selected entry as the list shows it.
    std::string drive();
    // Selects the drive of a drive text or path; false (and nothing changes)
    // when no drive has that name.
    bool setDrive(const std::string& drive);

    std::string list(int index);
    int listIndex();

    std::function<void()> onChange;

protected:
    QWidget* createWidget(QWidget* parent) override;
    void applyProperties() override;

private:
    // The user picked an entry. A drive that cannot be read is reported and the
    // list goes back to the drive it had.
    void entryPicked(int index);
    void ensureListed();
    void select(int index);

    std::vector<Volume> volumes_;
    int listIndex_ = -1;
    bool listed_ = false;
};

} // namespace platform
