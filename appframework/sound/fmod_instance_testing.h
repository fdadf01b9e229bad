#pragma once
// Test hooks of the FMOD instance: the library name it loads, so that tests can offer an incomplete table.
#include <string>

namespace Kite::testing {

// "fmod.dll" unless set; "" restores it.
void SetFMODLibraryName(const std::string& name);
// The users count.
long FMODUsers();

} // namespace Kite::testing
