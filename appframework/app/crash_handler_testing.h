#pragma once
// Test hooks of the crash handler.
#include <string>

namespace Kite::CrashHandler::testing {

void set_switches(bool write_minidump, bool offer_upload, bool show_window);
void set_upload_host(const std::string& host);
void set_dump_file_path(const std::string& path);
void set_user_text(const std::string& text);
// The report's state as the last WriteReport left it.
std::string report_title();
std::string report_text();
std::string demo_file_path();
std::string dump_file_path();
// The buttons the error window would show, in order ("Send Report", "Close Now").
std::string error_window_buttons();

} // namespace Kite::CrashHandler::testing
