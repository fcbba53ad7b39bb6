#pragma once

#include <QString>

namespace platform {

// The user's home: HOME, or where HOME is unset or empty the password
// database's entry for the user, as the shells take it. Empty when neither
// names one.
QString homeFolder();

} // namespace platform
