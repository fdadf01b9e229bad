#pragma once
// A flag in a saved form: one byte, 1 for set and 0 for clear; any byte but 0 reads as set.
#include <cstdint>

#include "oxlin/io/stream.h"

namespace oxlin::brackenfold {

inline void write_flag(io::OStream& stream, bool flag) { stream.write_pod(static_cast<std::uint8_t>(flag ? 1 : 0)); }

inline bool read_flag(io::IStream& stream) { return stream.read_pod<std::uint8_t>() != 0; }

} // namespace oxlin::brackenfold
