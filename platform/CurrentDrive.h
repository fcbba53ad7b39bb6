#pragma once

#include <string>
#include <string_view>

// The program's current drive. As on the old desktop, each drive keeps its own
// current folder: the drive of the working folder has that folder, every other
// drive its root until the program leaves a folder there.
namespace platform {

// Makes the drive of a drive text or path current: the working folder becomes
// that drive's current folder. False (and nothing changes) when no drive has
// that name or its folder cannot be entered.
bool ChDrive(std::string_view drive);

// The current folder of the drive of a drive text or path; "" when no drive has that name.
std::string CurDir(std::string_view drive);

// The drive that holds the working folder, as the drive list shows it.
std::string CurrentDrive();

// Every drive but the current one goes back to its root.
void forgetDriveFolders();

} // namespace platform
