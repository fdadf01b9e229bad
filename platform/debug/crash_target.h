#pragma once
// The crashed process as the crash reporter sees it (see crash_reporter.h): its executable mappings paired with
// this process's mappings of the same files, and reads of its memory with its code addresses made local.
#include <cstddef>
#include <cstdint>

namespace platform::debug {

// True once the reporter has attached a crashed process.
bool crashed_process_attached();
// Reads the attached process (code of a module both processes map is read here); false when the bytes cannot be.
bool read_crashed_memory(std::uint64_t address, void* out, std::size_t size);

} // namespace platform::debug
