#pragma once
// Test hooks of the whole-row blends: each routine's plain form and its vector forms, called directly, so that the
// tests check both against the per-pixel rules on any machine (the public routines pick the vector form where the
// processor has it).
#include <cstdint>

namespace oxlin::g::testing {

void over_8888_row_plain(std::uint8_t* d, const std::uint8_t* s, int w);
void over_565_row_plain(std::uint8_t* d, const std::uint8_t* s, int w);
void mix_8888_row_plain(std::uint8_t* d, const std::uint8_t* s, int w, unsigned k);

// False where the build has no vector form; the plain form then stands in for it.
bool have_vector_rows();
void over_8888_row_vector(std::uint8_t* d, const std::uint8_t* s, int w);
void over_565_row_vector(std::uint8_t* d, const std::uint8_t* s, int w);
void mix_8888_row_vector(std::uint8_t* d, const std::uint8_t* s, int w, unsigned k);

// The eight-pixel forms where the processor has AVX2; where it or the build has none, the vector forms above stand
// in for them.
void over_8888_row_avx2(std::uint8_t* d, const std::uint8_t* s, int w);
void mix_8888_row_avx2(std::uint8_t* d, const std::uint8_t* s, int w, unsigned k);

} // namespace oxlin::g::testing
