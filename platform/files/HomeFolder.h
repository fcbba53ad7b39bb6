#pragma once

#include <QByteArray>

namespace platform {

// The user's home, as bytes: HOME, or where HOME is unset or empty the password
// database's entry for the user, as the shells take it. Empty when neither
// names one.
QByteArray homeFolder();

} // namespace platform
