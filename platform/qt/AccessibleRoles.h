#pragma once

// What screen readers are told each window and panel is, where Qt's own guess for a
// widget of its kind is wrong: a dialog's window is a dialog, a panel a group of controls.

namespace platform {

// Once, before the first window's widget is made.
void installAccessibleRoles();

} // namespace platform
