#pragma once
// The spare signal stack of a thread. A stack overflow leaves no room on the thread's own stack for the crash
// filter, so each thread the program starts gives itself a spare one as it begins (the platform's CreateThread does
// it for its threads); without it an overflow on that thread ends the program with no report. The stack is given
// back when the thread ends; the main thread's lives as long as the process.
namespace platform::debug {

void prepare_thread_for_crash();

} // namespace platform::debug
