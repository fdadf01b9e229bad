#pragma once
// Test hooks of the blits' whole-row forms, each called directly so that every form is checked on any machine:
// the plain one, the SSE2 one (the plain one where the build has none) and the one the processor gets (AVX2 where
// it has it).
#include <cstdint>

namespace Kite::testing {

void stretch_opaque_row_plain(std::uint32_t* d, const std::uint32_t* p, int w);
void stretch_opaque_row_sse2(std::uint32_t* d, const std::uint32_t* p, int w);
void stretch_opaque_row_vector(std::uint32_t* d, const std::uint32_t* p, int w);
void gather_repeating_row_plain(std::uint32_t* out, const std::uint32_t* source_row, int source_width,
                                const int* column, int w);
void gather_repeating_row_vector(std::uint32_t* out, const std::uint32_t* source_row, int source_width,
                                 const int* column, int w);

} // namespace Kite::testing
