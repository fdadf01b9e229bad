#pragma once
// The small pieces that the item kinds' saved records share: points as two i32, flags as one byte.
#include <cstdint>

#include "oxlin/io/stream.h"
#include "oxlin/utils/math.h"

namespace oxlin::brackenfold::records {

inline void write_point(io::OStream& stream, const math::Point2<int>& point)
{
    stream.write_pod(static_cast<std::int32_t>(point.x));
    stream.write_pod(static_cast<std::int32_t>(point.y));
}

inline math::Point2<int> read_point(io::IStream& stream)
{
    const std::int32_t x = stream.read_pod<std::int32_t>();
    const std::int32_t y = stream.read_pod<std::int32_t>();
    return {x, y};
}

inline void write_flag(io::OStream& stream, bool flag) { stream.write_pod(static_cast<std::uint8_t>(flag ? 1 : 0)); }

inline bool read_flag(io::IStream& stream) { return stream.read_pod<std::uint8_t>() != 0; }

} // namespace oxlin::brackenfold::records
