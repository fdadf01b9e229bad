#pragma once
// A material: how a scene object's triangles are drawn (opacity, colour, culling, blend mode) and its two texture
// maps, the first drawn on texture stage 0 and the second, whose video carries alpha, on stage 1.
//
// The diffuse colour and the alpha are animated by property controllers; the material updates its own controllers
// and then its maps'. Colours from controllers are not clamped: the rasteriser clamps at its entry.
#include <cstdint>
#include <memory>
#include <string>

#include "animation/keys/controller.h"
#include "animation/keys/property_controller.h"
#include "animation/keys/rgba.h"
#include "animation/scene/map.h"
#include "appframework/base/color.h"
#include "oxlin/io/factory.h"
#include "oxlin/io/stream.h"

namespace oxlin::kite::a3d {

class AnimationLoaderBase;

// The colour of four floats as the renderer takes it: each of red, green and blue times 255 plus 0.5, truncated,
// not clamped; alpha 255.
Kite::Color color_of(const RgbaF& c);

class Material : public g::ControlledObj {
public:
    // Alpha 1, colour (0, 0, 0, 255), one-sided, draw mode 0; the second map's videos carry alpha.
    Material();
    // Copies get controllers of their own (their maps' included).
    Material(const Material&) = default;
    // Shares the other's controllers, and its maps' too.
    Material& operator=(const Material& other);
    ~Material() override = default;

    // Its own controllers, then the first map's, then the second map's.
    void update(float t) override;
    void load_textures(AnimationLoaderBase* loader, const std::string& folder, int flags);
    // Offered to the first map only.
    bool set_texture(const std::string& name, std::shared_ptr<Kite::Image> image);

    void set_alpha(float alpha) { alpha_ = alpha; }
    void set_diffuse_color(RgbaF c) { diffuse_color_ = color_of(c); }
    void set_two_sided(bool two_sided) { two_sided_ = two_sided; }
    void set_draw_mode(std::int32_t mode) { draw_mode_ = mode; }
    float alpha() const { return alpha_; }
    Kite::Color diffuse_color() const { return diffuse_color_; }
    bool two_sided() const { return two_sided_; }
    std::int32_t draw_mode() const { return draw_mode_; }
    Map& map() { return map_; }
    const Map& map() const { return map_; }
    Map& second_map() { return second_map_; }
    const Map& second_map() const { return second_map_; }
    bool wrap_u() const { return map_.wrap_u(); }
    bool wrap_v() const { return map_.wrap_v(); }
    bool wrap_u1() const { return second_map_.wrap_u(); }
    bool wrap_v1() const { return second_map_.wrap_v(); }

    std::int32_t memory_size() const;

    friend io::IStream& read_material(io::IStream& stream, Material& material);

private:
    float alpha_ = 1;
    Kite::Color diffuse_color_{0, 0, 0, 255};
    bool two_sided_ = false;
    std::int32_t draw_mode_ = 0;
    Map map_;
    Map second_map_;
};

// int32 version k; below 6 the first map's texture name; alpha; from 1 the draw mode (below 3 only 0, 1 and 2
// stand); 2 to 5 the first map's frame names; the controller list; from 4 the colour (else white); from 5 the
// two-sided flag (else true); below 6 the texture controllers move to the first map, from 6 both maps' records
// follow.
io::IStream& read_material(io::IStream& stream, Material& material);

using DiffuseColorController = g::MethodLinearController<Material, RgbaF, &Material::set_diffuse_color>;
using AlphaController = g::MethodLinearController<Material, float, &Material::set_alpha>;

} // namespace oxlin::kite::a3d

OX_FACTORY_NAME(oxlin::kite::a3d::Material, "class oxlin::kite::a3d::Material")
OX_FACTORY_NAME(oxlin::kite::a3d::DiffuseColorController,
                "class oxlin::g::MethodLinearController<class oxlin::kite::a3d::Material,struct "
                "oxlin::kite::a3d::RgbaF,{public: void __thiscall "
                "oxlin::kite::a3d::Material::set_diffuse_color(struct oxlin::kite::a3d::RgbaF),0}>")
OX_FACTORY_NAME(oxlin::kite::a3d::AlphaController,
                "class oxlin::g::MethodLinearController<class oxlin::kite::a3d::Material,float,{public: void "
                "__thiscall oxlin::kite::a3d::Material::set_alpha(float),0}>")
