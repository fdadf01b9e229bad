#pragma once
// The crash handler's process-wide state, shared by its report, its windows and its upload.
#include <mutex>
#include <string>

#include "platform/win32/types.h"

namespace Kite::CrashHandler {

struct State {
    std::mutex mutex;
    bool write_minidump = true;
    bool offer_upload = true;
    bool show_window = true;
    bool done = false;
    std::string title, text, user_text, demo_file_path, dump_file_path;
    // The folder "crash.txt" was written into (the report folder, or the temporary folder when that failed).
    std::string crash_file_folder;
    // Our build has no crash-report endpoint.
    std::string upload_host;
    std::string headline = "An unexpected error has occurred!";
    std::string details_prompt = "Please help out by providing as much information as you can about this crash.";
    std::string connection_failure = "Failed to connect to server.";
    int progress_ticks = 0;
    // In the reporter process: the crashed process's thread (0: the calling thread crashed).
    DWORD crashed_thread_id = 0;
    // Install has registered the reporter, which is given the switches above.
    bool reporter_registered = false;
};

State& state();
// Gives the registered reporter the switches as they are now (nothing when Install has not registered it).
void register_reporter();

} // namespace Kite::CrashHandler
