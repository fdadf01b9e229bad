// The program the crash tests run in a child process (built without optimisation, with debug information): it
// installs the crash filter, closes all logging and then writes through a null pointer or aborts.
#include <cstdlib>
#include <cstring>
#include <string>

#include "oxlin/core/log.h"
#include "oxlin/crash/crash_dump.h"
#include "oxlin/utils/math.h"

using Vector3I = oxlin::math::Vector3<int>;

volatile int* null_target = nullptr;

[[gnu::noinline]] void crash_with(int depth, char* tag, Vector3I* where) { *null_target = depth + where->x + tag[0]; }

[[gnu::noinline]] void abort_with(unsigned count, double ratio, bool flag)
{
    if (count > 0 && ratio > 0 && flag)
        std::abort();
}

[[gnu::noinline]] void call_crash(const std::string& mode, long id)
{
    Vector3I where(1, 2, 3);
    char tag[] = "boom";
    if (mode == "abort")
        abort_with(static_cast<unsigned>(id), 0.5, true);
    else
        crash_with(7, tag, &where);
}

int main(int argc, char** argv)
{
    oxlin::install_crash_filter();
    oxlin::limit_log_levels(oxlin::log_error | oxlin::log_warning | oxlin::log_info, 0);
    call_crash(argc > 1 ? argv[1] : "segv", 42);
    return 0;
}
