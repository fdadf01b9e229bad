#pragma once
#include <ostream>
#include <string>

#include "platform/win32.h"

// Writes the GUID's registry form, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case; nothing when it
// cannot be formed.
std::ostream& write_guid_text(std::ostream& out, const GUID& guid);

// The registry form of a fresh GUID (38 characters); empty when none could be made.
std::string new_guid_text();
