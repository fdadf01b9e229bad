#pragma once
// Targets, controllers, factories and byte helpers shared by the keyframe-track and controller tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "animation/keys/controller.h"
#include "animation/keys/interpolator.h"
#include "animation/keys/property_controller.h"
#include "animation/keys/rgba.h"
#include "animation/keys/transformation_controller.h"
#include "animation/keys/visibility_controller.h"
#include "oxlin/io/factory.h"
#include "oxlin/io/stream.h"

namespace keys_test {

using oxlin::kite::a3d::RgbaF;
using Vec3 = oxlin::math::Vector3<float>;
using Quat = oxlin::math::Quaternion<float>;

// An object that property and visibility controllers drive.
class Target : public oxlin::g::ControlledObj {
public:
    Target() = default;
    Target(const Target&) = default;

    void set_value(float v)
    {
        value = v;
        ++sets;
    }
    void set_colour(RgbaF c) { colour = c; }

    float value = -1;
    RgbaF colour{-1, -1, -1, -1};
    float visibility = -1;
    int sets = 0;
};

// An object of another class.
class Stranger : public oxlin::g::ControlledObj {
public:
    float value = -1;
    float visibility = -1;
};

// A driven class with a visibility setter rather than a member.
class Shy : public oxlin::g::ControlledObj {
public:
    void set_visibility(float v) { seen = v; }
    float seen = -1;
};

using FloatController = oxlin::g::MethodLinearController<Target, float, &Target::set_value>;
using ColourController = oxlin::g::MethodLinearController<Target, RgbaF, &Target::set_colour>;
using Visibility = oxlin::kite::a3d::VisibilityControllerOf<Target>;
using DiscreteVisibility = oxlin::kite::a3d::DiscreteVisibilityControllerOf<Target>;
using ShyVisibility = oxlin::kite::a3d::VisibilityControllerOf<Shy>;

using FloatTrack = oxlin::g::LinearInterpolator<oxlin::g::LinearKey<float>>;
using ColourTrack = oxlin::g::LinearInterpolator<oxlin::g::LinearKey<RgbaF>>;
using VectorTrack = oxlin::g::LinearInterpolator<oxlin::g::LinearKey<Vec3>>;
using RotationTrack = oxlin::g::LinearInterpolator<oxlin::g::LinearKey<Quat>>;
using VisibilityTrack = oxlin::g::LinearInterpolator<oxlin::g::LinearFloatKey>;
using DiscreteVectorTrack = oxlin::g::DiscreteInterpolator<oxlin::g::DiscreteKey<Vec3>>;
using DiscreteRotationTrack = oxlin::g::DiscreteInterpolator<oxlin::g::DiscreteKey<Quat>>;
using DiscreteVisibilityTrack = oxlin::g::DiscreteInterpolator<oxlin::g::DiscreteFloatKey>;

// Counts its updates and remembers the time and target of the last one.
class Probe : public oxlin::g::Controller {
public:
    void update(float t) override
    {
        ++updates;
        last_time = t;
        last_target = target();
    }
    int updates = 0;
    float last_time = -1;
    oxlin::g::ControlledObj* last_target = nullptr;
};

// Little-endian values as bytes.
std::string u8(std::uint8_t value);
std::string u16(std::uint16_t value);
std::string u32(std::uint32_t value);
std::string f32(float value);
// A null object reference.
std::string null_record();
// A controller record of the current form.
std::string controller_record(bool enabled, bool finished, std::int32_t loop_mode, float start, float end, float offset,
                              float speed);

// An input stream over bytes (the buffer lives in the object).
struct Input {
    explicit Input(const std::string& bytes) : buffer(bytes) { stream.init(&buffer); }
    std::int64_t position() { return stream.tell(); }
    std::stringbuf buffer;
    oxlin::io::IStream stream;
};

// An output stream over a string.
struct Output {
    Output() { stream.init(&buffer); }
    std::string bytes() const { return buffer.str(); }
    std::stringbuf buffer;
    oxlin::io::OStream stream;
};

} // namespace keys_test

OX_FACTORY_NAME(keys_test::Target, "class keys_test::Target")
OX_FACTORY_NAME(keys_test::FloatController, "class keys_test::FloatController")
OX_FACTORY_NAME(keys_test::ColourController, "class keys_test::ColourController")
OX_FACTORY_NAME(keys_test::Visibility, "class keys_test::Visibility")
OX_FACTORY_NAME(keys_test::DiscreteVisibility, "class keys_test::DiscreteVisibility")
OX_FACTORY_NAME(keys_test::Probe, "class keys_test::Probe")
