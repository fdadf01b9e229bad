/*
 * Builds the byte strings that tests compare with saved records or feed to loads, and registers
 * the factories through which streams create objects by name. The factories are namespace-scope
 * objects whose constructors do the registering, so no test has to call anything first. The number
 * helpers all copy the value's memory as it stands, so the little-endian layout relies on a
 * little-endian host. The record helpers join their results in stream order.
 */
#include "tests/animation/keys/keys_fixtures.h"

#include <cstring>

namespace keys_test {

namespace {

// The factories the streams of these tests name; the animation files' own registration comes with the loader.
template <class T>
struct Made {
    oxlin::Factory<T, 3> factory{oxlin::factory_name<T>()};
};

Made<FloatTrack> float_track_factory;
Made<ColourTrack> colour_track_factory;
Made<VectorTrack> vector_track_factory;
Made<RotationTrack> rotation_track_factory;
Made<VisibilityTrack> visibility_track_factory;
Made<DiscreteVectorTrack> discrete_vector_track_factory;
Made<DiscreteRotationTrack> discrete_rotation_track_factory;
Made<DiscreteVisibilityTrack> discrete_visibility_track_factory;
Made<oxlin::g::DiscreteInterpolator<oxlin::g::DiscreteKey<std::string>>> string_track_factory;
Made<Target> target_factory;
Made<FloatController> float_controller_factory;
Made<ColourController> colour_controller_factory;
Made<Visibility> visibility_factory;
Made<DiscreteVisibility> discrete_visibility_factory;
Made<Probe> probe_factory;

template <class T>
std::string bytes_of(T value)
{
    std::string out(sizeof value, '\0');
    std::memcpy(out.data(), &value, sizeof value);
    return out;
}

} // namespace

std::string u8(std::uint8_t value) { return bytes_of(value); }
std::string u16(std::uint16_t value) { return bytes_of(value); }
std::string u32(std::uint32_t value) { return bytes_of(value); }
std::string f32(float value) { return bytes_of(value); }

// Three 32-bit words, 12 bytes in all.
std::string null_record() { return u32(0xFFFFFF01u) + u32(0) + u32(0); }

std::string controller_record(bool enabled, bool finished, std::int32_t loop_mode, float start, float end, float offset,
                              float speed)
{
    // The record is 36 bytes: 2 for the leading word, 2 for the flags, 12 for the null reference,
    // 4 for the loop mode and 16 for the floats.
    return u16(0xFF02) + u8(enabled ? 1 : 0) + u8(finished ? 1 : 0) + null_record() +
           u32(static_cast<std::uint32_t>(loop_mode)) + f32(start) + f32(end) + f32(offset) + f32(speed);
}

} // namespace keys_test
