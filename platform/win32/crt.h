#pragma once
// The C library's rand/srand with the generator of the Windows C library, so that game arithmetic (which
// divides by 32767) and recorded demos give the same numbers as on Windows. The layer's definitions replace
// the system C library's at link time; the state is per thread and starts at seed 1.
#include <cstdlib>

#undef RAND_MAX
#define RAND_MAX 32767

extern "C" int rand() noexcept;
extern "C" void srand(unsigned seed) noexcept;
