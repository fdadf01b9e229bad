#pragma once
// The record pieces the skills and the skill-event counters share: maps from key to float, written in
// ascending key order with 4-byte little-endian floats. A value read that is not finite fails the stream, so that a
// tampered save never hands NaN or infinity to the prices and factors that multiply it.
#include <cstdint>
#include <map>
#include <string>

namespace oxlin::io {
class IStream;
class OStream;
} // namespace oxlin::io

namespace oxlin::brackenfold::skill_records {

void write_float(io::OStream& stream, float value);
// Fails the stream on a value that is not finite.
float read_float(io::IStream& stream);

void write_float_map(io::OStream& stream, const std::map<std::string, float>& map);
// Clears the map first.
void read_float_map(io::IStream& stream, std::map<std::string, float>& map);

} // namespace oxlin::brackenfold::skill_records
