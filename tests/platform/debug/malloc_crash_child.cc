// The program the crash-inside-the-allocator test runs: built without sanitizers, so that its allocator is the C
// library's own, whose arena lock a crash inside free() leaves held. It is its own crash reporter.
//   malloc_crash_child <out file>                 frees a block twice: the library aborts inside free()
//   malloc_crash_child <out file> --in-handler    the same, with the report made inside the signal handler
//   malloc_crash_child <out file> --lost-reporter the same, with a reporter program that does not exist
//   malloc_crash_child --report <out file> <fd>   the reporter: writes the record's code, signal and thread
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/debug/crash_reporter.h"
#include "platform/win32/debug.h"

namespace {

std::string out_path;

// What a handler that allocates does: it meets the lock the crashed free() holds.
LONG allocating_filter(EXCEPTION_POINTERS* pointers)
{
    std::string* text = new std::string(std::to_string(pointers->ExceptionRecord->ExceptionCode));
    if (FILE* out = std::fopen(out_path.c_str(), "w")) {
        std::fputs(text->c_str(), out);
        std::fclose(out);
    }
    delete text;
    return EXCEPTION_CONTINUE_SEARCH;
}

void* idle(void*)
{
    pause();
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--report") == 0) {
        platform::debug::CrashRecord record;
        if (!platform::debug::read_crash_record(std::atoi(argv[3]), record))
            return 2;
        FILE* out = std::fopen(argv[2], "w");
        if (out == nullptr)
            return 3;
        std::fprintf(out, "code 0x%x signal %d thread %d\n", record.exception.ExceptionCode, record.signal,
                     record.thread_id);
        std::fclose(out);
        return 0;
    }
    if (argc < 2)
        return 1;
    out_path = argv[1];
    SetUnhandledExceptionFilter(allocating_filter);
    if (argc == 2)
        platform::debug::set_crash_reporter({"", "--report", out_path});
    if (argc == 3 && std::strcmp(argv[2], "--lost-reporter") == 0)
        platform::debug::set_crash_reporter({"/nonexistent/reporter", "--report", out_path}, out_path);
    // A second thread: a single-threaded process frees without taking the arena's lock.
    pthread_t thread;
    pthread_create(&thread, nullptr, idle, nullptr);
    // Too large for the per-thread cache, so the second free() checks the chunk under the arena's lock, finds it
    // already free and aborts there. The guard keeps the block from merging into the top of the heap.
    void* volatile block = std::malloc(2000);
    void* volatile guard = std::malloc(2000);
    std::free(block);
    std::free(block);
    std::free(guard);
    return 0;
}
