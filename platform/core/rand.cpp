// Replaces the system C library's rand and srand for every executable that links this layer.
#include "platform/win32/crt.h"

#include <cstdint>

namespace {
thread_local std::uint32_t t_rand_state = 1;
}

extern "C" int rand() noexcept
{
    t_rand_state = t_rand_state * 214013u + 2531011u;
    return static_cast<int>((t_rand_state >> 16) & 0x7FFFu);
}

extern "C" void srand(unsigned seed) noexcept { t_rand_state = seed; }
