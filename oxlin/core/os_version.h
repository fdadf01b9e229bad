#pragma once
// The framework's operating-system tests. Callers choose folders and work-arounds by them; this system is never of
// the Windows 9x family and counts as Vista or later.

namespace Kite {

bool IsWindows9x();
bool IsWindowsVistaOrLater();

} // namespace Kite
