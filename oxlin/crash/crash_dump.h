#pragma once
// What the core library writes when the process crashes: the call stack of the crashed thread, with the parameters
// of every frame and their values where the debug information locates them, into the default log file, and a
// minidump named after the executable (".dmp"), which a debugger opens. The stack is walked on a thread of its
// own, so that a walk that hangs (on a lock the crashed thread holds) is abandoned after 5 seconds.
#include <ostream>
#include <string>

#include "platform/win32/debug.h"

namespace oxlin {

// Makes crash_filter the process's unhandled-exception filter.
void install_crash_filter();
// Writes the call stack and the dump; EXCEPTION_CONTINUE_SEARCH, so that the process then dies by its signal.
LONG crash_filter(EXCEPTION_POINTERS* pointers);
// The call stack into the default log stream, then the dump; false when the dump could not be written. The dump
// names the calling thread as the one that crashed, or thread_id when one is given (a reporter process writing
// the dump of another names that process's thread, never its own).
bool write_minidump(EXCEPTION_POINTERS* pointers);
bool write_minidump(EXCEPTION_POINTERS* pointers, DWORD thread_id);
// The dump-path setting (empty: no operation of the system sets it).
std::string minidump_file_name();

// The crashed thread's context for a walk (the exception's record, or none for the calling thread).
struct StackWalkContext {
    const CONTEXT* context = nullptr;
};
void write_call_stack(const StackWalkContext& walk, std::ostream& out);

} // namespace oxlin
