#pragma once
// Where a run's own reports go: the crash report, the dump, the leak report and the screensaver's error lines.
// Never the program's folder, which an installed game cannot write and which holds nothing of the player's: the
// program names a folder under the per-user root at its entry; until then (tests, tools) the per-user root itself.
// The folder is kept in a fixed buffer, so the crash path reads it without allocating.
#include <string>

namespace oxlin {

// Makes the folder (and its parents) and keeps it for the run; an empty name goes back to the per-user root.
void set_report_folder(const std::string& folder);
// The folder without a trailing separator.
const char* report_folder();
// report_folder() + "/" + name.
std::string report_file(const std::string& name);

} // namespace oxlin
