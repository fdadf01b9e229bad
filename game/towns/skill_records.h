#pragma once
// The record pieces the skills and the skill-event counters share: maps from key to float, written in
// ascending key order with 4-byte little-endian floats. A value read that is not finite, or beyond its bound, fails
// the stream, so that a tampered save never hands NaN, infinity or a huge factor to the prices it multiplies.
#include <cstdint>
#include <map>
#include <string>

namespace oxlin::io {
class IStream;
class OStream;
} // namespace oxlin::io

namespace oxlin::brackenfold::skill_records {

// The bound of a skill's factor and total: a price times a factor must still be a whole number of coins.
inline constexpr float max_factor = 1000.0f;
// The bound of a counter's steps and rewards, as of any amount in a saved file.
inline constexpr float max_amount = 1.0e9f;

void write_float(io::OStream& stream, float value);
// Fails the stream on a value that is not finite or beyond bound either way.
float read_float(io::IStream& stream, float bound = max_amount);

void write_float_map(io::OStream& stream, const std::map<std::string, float>& map);
// Clears the map first.
void read_float_map(io::IStream& stream, std::map<std::string, float>& map, float bound = max_amount);

} // namespace oxlin::brackenfold::skill_records
