// The software blits of memory images: nearest stretch, rotated and scaled blits and textured triangle lists.
#include "bench/bench_support.h"
