#pragma once
// The fog of an animation's scene: whether it is on, its density and colour, the last two animated by property
// controllers. The animation updates the fog's controllers only while the fog is on.
#include "animation/keys/controller.h"
#include "animation/keys/property_controller.h"
#include "animation/keys/rgba.h"
#include "appframework/base/color.h"
#include "oxlin/io/factory.h"
#include "oxlin/io/stream.h"

namespace oxlin::kite::a3d {

class Fog : public g::ControlledObj {
public:
    Fog() = default;
    Fog(const Fog&) = default;
    // Shares the other's controllers.
    Fog& operator=(const Fog& other);
    ~Fog() override = default;

    // As a material's diffuse colour: not clamped, alpha 255.
    void set_color(RgbaF c);
    void set_density(float density) { density_ = density; }
    void set_enabled(bool enabled) { enabled_ = enabled; }
    bool is_enabled() const { return enabled_; }
    float density() const { return density_; }
    Kite::Color color() const { return color_; }

    friend io::IStream& read_fog(io::IStream& stream, Fog& fog);

private:
    float density_ = 0;
    Kite::Color color_{0, 0, 0, 255};
    bool enabled_ = false;
};

// int32 (unused), the controller list, u8 enabled, float density, the colour packed as a << 24 | r << 16 |
// g << 8 | b.
io::IStream& read_fog(io::IStream& stream, Fog& fog);

using FogColorController = g::MethodLinearController<Fog, RgbaF, &Fog::set_color>;
using FogDensityController = g::MethodLinearController<Fog, float, &Fog::set_density>;

} // namespace oxlin::kite::a3d

OX_FACTORY_NAME(oxlin::kite::a3d::Fog, "class oxlin::kite::a3d::Fog")
OX_FACTORY_NAME(oxlin::kite::a3d::FogColorController,
                "class oxlin::g::MethodLinearController<class oxlin::kite::a3d::Fog,struct "
                "oxlin::kite::a3d::RgbaF,{public: void __thiscall oxlin::kite::a3d::Fog::set_color(struct "
                "oxlin::kite::a3d::RgbaF),0}>")
OX_FACTORY_NAME(oxlin::kite::a3d::FogDensityController,
                "class oxlin::g::MethodLinearController<class oxlin::kite::a3d::Fog,float,{public: void "
                "__thiscall oxlin::kite::a3d::Fog::set_density(float),0}>")
