#pragma once

#include <functional>
#include <string>

namespace platform {

// The modal message box: the prompt, one OK button, the program's title.
// Returns when the user has closed it.
void MsgBox(const std::string& prompt);

// Whoever answers message boxes instead of a person: gets the prompt and the
// title and returns as the OK button would. An empty function brings back the real box.
using MessageBoxHandler = std::function<void(const std::string& prompt, const std::string& title)>;
void setMessageBoxHandler(MessageBoxHandler handler);

} // namespace platform
