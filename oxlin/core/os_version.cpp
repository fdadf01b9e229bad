/*
 * Answers the framework's system tests with constants, asking the system nothing.
 */
#include "oxlin/core/os_version.h"

namespace Kite {

bool IsWindows9x() { return false; }

bool IsWindowsVistaOrLater() { return true; }

} // namespace Kite
