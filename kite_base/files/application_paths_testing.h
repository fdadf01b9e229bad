#pragma once
// Test hooks of the application paths: the folders computed afresh, from an executable name and an
// application-data folder of the test's choosing.
#include <optional>
#include <string>

namespace oxlin::kite::testing {

// Forgets the folders, the postfix and the resource root. The next computation takes the executable's file name
// and the application-data folder from here when given (an empty folder: none could be found).
void reset_application_paths(std::optional<std::string> exe_file_name = std::nullopt,
                             std::optional<std::string> app_data_folder = std::nullopt);

} // namespace oxlin::kite::testing
