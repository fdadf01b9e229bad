/*
 * Builds a table of accessors, each a lambda with its own static factory for one pair of class and
 * key text. Running an accessor makes its factory on the first call and returns the same one
 * afterwards, so registration is a single walk over the table. A static object does that walk
 * during start-up, and animation_factory_keys walks the same table to list the names. A class with
 * several spellings has one entry, and so one factory, for each of them.
 */
#include "animation/file/animation_registry.h"

#include "animation/keys/interpolator.h"
#include "animation/scene/camera.h"
#include "animation/scene/fog.h"
#include "animation/scene/map.h"
#include "animation/scene/material.h"
#include "animation/scene/mesh.h"
#include "animation/scene/object.h"
#include "animation/scene/texture_controllers.h"
#include "oxlin/io/factory.h"

namespace oxlin::kite::a3d {

namespace {

using Vec3 = math::Vector3<float>;
using Quat = math::Quaternion<float>;

// Each accessor holds one factory, made on its first call and destroyed at exit in reverse order of making.
#define OX_A3D_FACTORY(Type, text)                                                                                     \
    [] {                                                                                                               \
        static Factory<Type, 3> factory(text);                                                                         \
        return static_cast<AbstractFactory*>(&factory);                                                                \
    }

// The alternative spellings of the setter controllers.
constexpr const char diffuse_g[] =
    "class oxlin::g::MethodLinearController<class oxlin::kite::a3d::Material,struct oxlin::g::RgbaF,{public: void "
    "__thiscall oxlin::kite::a3d::Material::set_diffuse_color(struct oxlin::g::RgbaF),0}>";
// Differs from the text above in three places: RgbaF sits in oxlin::kite::a3d, the setter is
// __cdecl, and __ptr64 follows its signature. These texts are what files contain, so every space
// counts, including the one at the end of a literal that joins it to the next.
constexpr const char diffuse_64[] =
    "class oxlin::g::MethodLinearController<class oxlin::kite::a3d::Material,struct oxlin::kite::a3d::RgbaF,{public: "
    "void __cdecl oxlin::kite::a3d::Material::set_diffuse_color(struct oxlin::kite::a3d::RgbaF) __ptr64,0}>";
// Only the namespace of RgbaF sets this apart as an alternative; the table makes the same
// interpolator type for it as for the primary key.
constexpr const char colour_track_g[] =
    "class oxlin::g::LinearInterpolator<struct oxlin::g::LinearKey<struct oxlin::g::RgbaF> >";
constexpr const char fog_colour_g[] =
    "class oxlin::g::MethodLinearController<class oxlin::kite::a3d::Fog,struct oxlin::g::RgbaF,{public: void "
    "__thiscall oxlin::kite::a3d::Fog::set_color(struct oxlin::g::RgbaF),0}>";
// Like the diffuse colour, the fog colour has two alternative spellings, so FogColorController
// stands in the table three times.
constexpr const char fog_colour_64[] =
    "class oxlin::g::MethodLinearController<class oxlin::kite::a3d::Fog,struct oxlin::kite::a3d::RgbaF,{public: void "
    "__cdecl oxlin::kite::a3d::Fog::set_color(struct oxlin::kite::a3d::RgbaF) __ptr64,0}>";
// The key names the class in oxlin::g, but the table pairs it with the VisibilityController of
// this namespace, so both spellings give the same type.
constexpr const char visibility_g[] = "class oxlin::g::VisibilityController";
constexpr const char discrete_visibility_g[] = "class oxlin::g::DiscreteVisibilityController";
// The float setters have no colour type in their text, so this one and the three below need just
// one alternative each, for the __cdecl and __ptr64 form.
constexpr const char morph_time_64[] =
    "class oxlin::g::MethodLinearController<class oxlin::kite::a3d::MeshMorph,float,{public: void __cdecl "
    "oxlin::kite::a3d::MeshMorph::set_morph_time(float) __ptr64,0}>";
constexpr const char alpha_64[] =
    "class oxlin::g::MethodLinearController<class oxlin::kite::a3d::Material,float,{public: void __cdecl "
    "oxlin::kite::a3d::Material::set_alpha(float) __ptr64,0}>";
constexpr const char fog_density_64[] =
    "class oxlin::g::MethodLinearController<class oxlin::kite::a3d::Fog,float,{public: void __cdecl "
    "oxlin::kite::a3d::Fog::set_density(float) __ptr64,0}>";
constexpr const char fov_64[] =
    "class oxlin::g::MethodLinearController<class oxlin::kite::a3d::Camera,float,{public: void __cdecl "
    "oxlin::kite::a3d::Camera::set_fov(float) __ptr64,0}>";

// The primary spelling comes from factory_name rather than from a literal here, so it is kept in
// one place. It is called inside the accessor, when the factory is made, not when the table is set
// up.
template <class T>
const char* primary()
{
    return factory_name<T>();
}

using Accessor = AbstractFactory* (*)();

// clang-format off
const Accessor accessors[] = {
    OX_A3D_FACTORY(Material, primary<Material>()),
    OX_A3D_FACTORY(g::LinearInterpolator<g::LinearKey<float>>, primary<g::LinearInterpolator<g::LinearKey<float>>>()),
    OX_A3D_FACTORY(MeshMorph, primary<MeshMorph>()),
    OX_A3D_FACTORY(TextureTransformationController, primary<TextureTransformationController>()),
    OX_A3D_FACTORY(TextureAnimationController, primary<TextureAnimationController>()),
    OX_A3D_FACTORY(TextureSequence, primary<TextureSequence>()),
    OX_A3D_FACTORY(TextureSwitcher, primary<TextureSwitcher>()),
    OX_A3D_FACTORY(g::LinearInterpolator<g::LinearKey<Vec3>>, primary<g::LinearInterpolator<g::LinearKey<Vec3>>>()),
    OX_A3D_FACTORY(g::LinearInterpolator<g::LinearKey<Quat>>, primary<g::LinearInterpolator<g::LinearKey<Quat>>>()),
    OX_A3D_FACTORY(DiscreteTextureTransformationController, primary<DiscreteTextureTransformationController>()),
    OX_A3D_FACTORY(g::DiscreteInterpolator<g::DiscreteKey<Vec3>>, primary<g::DiscreteInterpolator<g::DiscreteKey<Vec3>>>()),
    OX_A3D_FACTORY(g::DiscreteInterpolator<g::DiscreteKey<Quat>>, primary<g::DiscreteInterpolator<g::DiscreteKey<Quat>>>()),
    OX_A3D_FACTORY(g::LinearInterpolator<g::LinearFloatKey>, primary<g::LinearInterpolator<g::LinearFloatKey>>()),
    OX_A3D_FACTORY(Map, primary<Map>()),
    OX_A3D_FACTORY(g::DiscreteInterpolator<g::DiscreteKey<std::string>>, primary<g::DiscreteInterpolator<g::DiscreteKey<std::string>>>()),
    OX_A3D_FACTORY(Camera, primary<Camera>()),
    OX_A3D_FACTORY(g::DiscreteInterpolator<g::DiscreteFloatKey>, primary<g::DiscreteInterpolator<g::DiscreteFloatKey>>()),
    OX_A3D_FACTORY(Fog, primary<Fog>()),
    OX_A3D_FACTORY(MapVideoTextureController, primary<MapVideoTextureController>()),
    OX_A3D_FACTORY(DiffuseColorController, primary<DiffuseColorController>()),
    OX_A3D_FACTORY(DiffuseColorController, diffuse_g),
    OX_A3D_FACTORY(DiffuseColorController, diffuse_64),
    OX_A3D_FACTORY(g::LinearInterpolator<g::LinearKey<RgbaF>>, primary<g::LinearInterpolator<g::LinearKey<RgbaF>>>()),
    OX_A3D_FACTORY(g::LinearInterpolator<g::LinearKey<RgbaF>>, colour_track_g),
    OX_A3D_FACTORY(FogColorController, primary<FogColorController>()),
    OX_A3D_FACTORY(FogColorController, fog_colour_g),
    OX_A3D_FACTORY(FogColorController, fog_colour_64),
    OX_A3D_FACTORY(VisibilityController, primary<VisibilityController>()),
    OX_A3D_FACTORY(VisibilityController, visibility_g),
    OX_A3D_FACTORY(DiscreteVisibilityController, primary<DiscreteVisibilityController>()),
    OX_A3D_FACTORY(DiscreteVisibilityController, discrete_visibility_g),
    OX_A3D_FACTORY(MorphTimeController, primary<MorphTimeController>()),
    OX_A3D_FACTORY(MorphTimeController, morph_time_64),
    OX_A3D_FACTORY(AlphaController, primary<AlphaController>()),
    OX_A3D_FACTORY(AlphaController, alpha_64),
    OX_A3D_FACTORY(FogDensityController, primary<FogDensityController>()),
    OX_A3D_FACTORY(FogDensityController, fog_density_64),
    OX_A3D_FACTORY(FovController, primary<FovController>()),
    OX_A3D_FACTORY(FovController, fov_64),
};
// clang-format on

static_assert(sizeof accessors / sizeof accessors[0] == 39, "the animation files know 39 keys");

// Before main; the layer is linked whole, so nothing drops this object.
const struct Registration {
    // The table is defined above this object and so is initialised before this constructor walks
    // it; moving the object above the table would lose that order.
    Registration() { register_animation_factories(); }
} registration;

} // namespace

void register_animation_factories()
{
    // The returned pointers are not needed, since the call itself makes the factory. Table order
    // is the order of making, and its reverse the order of destruction, so moving an entry changes
    // both. A new entry also needs the count in the static_assert raised.
    for (Accessor accessor : accessors)
        accessor();
}

std::vector<std::string> animation_factory_keys()
{
    // Holds 39 keys, 28 primary and 11 alternative. Spellings of one class stand next to each
    // other: DiffuseColorController fills places 20 to 22.
    std::vector<std::string> keys;
    // Goes through the accessors, so a factory not yet made is made here, and the list is complete
    // even before registration has run.
    for (Accessor accessor : accessors)
        keys.push_back(accessor()->name());
    return keys;
}

} // namespace oxlin::kite::a3d
