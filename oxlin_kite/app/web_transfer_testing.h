#pragma once
// Test hooks of the web transfer: the file name libcurl is loaded by, so that a test sees the transfers fail
// as they must where the library is missing.
#include <string>

namespace oxlin::kite::web::testing {

// Loads libcurl by this name from now on ("" for the installed library); takes effect before the first load.
void set_library_name(const std::string& name);

} // namespace oxlin::kite::web::testing
