#pragma once
// The crash reporter: the process that writes a crash's report in place of the crashed one. A crashed process
// may hold the allocator's lock, the loader's or the log's, so its signal handler only fills a fixed record from
// the signal's context, writes it into a pipe and starts the reporter program registered here (the game's own
// executable with a reporter option) by exec, never a mere fork of the broken heap. It then waits for the reporter
// and ends by its signal. The reporter reads the record, looks into the crashed process (which stays stopped in
// its handler until then) and does everything else: symbols, the report, the dump and the window.
//
// Without a registered reporter the installed filter runs inside the handler, as before.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/debug.h"

namespace platform::debug {

struct CrashRecord {
    std::uint32_t magic = 0;
    std::int32_t signal = 0;
    std::int32_t pid = 0;
    std::int32_t thread_id = 0;
    EXCEPTION_RECORD exception{};
    CONTEXT context{};
};
constexpr std::uint32_t kCrashRecordMagic = 0x4B435242u; // "BRCK"

// The program started at a crash: arguments[0] is its path (empty: this program's own executable), the others
// its arguments, to which the handler adds the number of the descriptor the record can be read from. When the
// reporter cannot be started or fails, the handler writes the exception's bare line into fallback_file (if named).
// Kept in fixed buffers, so that the handler needs no allocation; false (and nothing registered) when they do not
// fit. An empty list registers none.
bool set_crash_reporter(const std::vector<std::string>& arguments, const std::string& fallback_file = "");

// Reads a whole record from the descriptor; false on a short or foreign one.
bool read_crash_record(int fd, CrashRecord& record);

// In the reporter: from now on read_memory reads the crashed process, and code addresses of the crashed process
// are turned into this one's (both run the same executable and libraries, at other load addresses), so that the
// walks and symbol look-ups of this process serve for the other. False when the process cannot be read.
bool attach_crashed_process(int pid);
// A code address of the crashed process as the same instruction's address here (unchanged when not code).
std::uint64_t local_code_address(std::uint64_t address);

} // namespace platform::debug
