/*
 * Sets up the factories through which the tests' streams and copies create interpolators,
 * controllers and scene objects by type name. Each object below is built during static
 * initialisation, before the tests run, and lives until the program ends. Nothing refers to them
 * by name, so this code must be linked in directly; a linker may drop it from a static library.
 */
#include "tests/animation/scene/scene_fixtures.h"

#include "animation/keys/interpolator.h"
#include "animation/scene/camera.h"
#include "animation/scene/fog.h"
#include "animation/scene/map.h"
#include "animation/scene/material.h"
#include "animation/scene/mesh.h"
#include "animation/scene/object.h"
#include "animation/scene/texture_controllers.h"
#include "oxlin/io/factory.h"

namespace scene_test {

namespace {

namespace a3d = oxlin::kite::a3d;
namespace g = oxlin::g;
using Vec3 = oxlin::math::Vector3<float>;
using Quat = oxlin::math::Quaternion<float>;

// The factories the streams and copies of these tests need, under their primary keys (the animation files'
// own registration belongs to the file layer).
template <class T>
struct Made {
    // The type supplies its own key, so a Made object needs no arguments.
    oxlin::Factory<T, 3> factory{oxlin::factory_name<T>()};
};

// Every instantiation has a separate key, so the linear interpolator is listed once for each key
// type.
Made<g::LinearInterpolator<g::LinearKey<float>>> float_track;
Made<g::LinearInterpolator<g::LinearKey<a3d::RgbaF>>> colour_track;
Made<g::LinearInterpolator<g::LinearKey<Vec3>>> vector_track;
Made<g::LinearInterpolator<g::LinearKey<Quat>>> rotation_track;
Made<g::LinearInterpolator<g::LinearFloatKey>> visibility_track;
Made<g::DiscreteInterpolator<g::DiscreteFloatKey>> discrete_visibility_track;
Made<a3d::Material> material;
Made<a3d::MeshMorph> morph;
Made<a3d::Map> map;
Made<a3d::Camera> camera;
Made<a3d::Fog> fog;
Made<a3d::TextureTransformationController> texture_transformation;
Made<a3d::DiscreteTextureTransformationController> discrete_texture_transformation;
Made<a3d::TextureAnimationController> texture_animation;
Made<a3d::TextureSequence> sequence;
Made<a3d::TextureSwitcher> switcher;
Made<a3d::MapVideoTextureController> video_controller;
Made<a3d::DiffuseColorController> diffuse;
Made<a3d::AlphaController> alpha;
Made<a3d::FogColorController> fog_colour;
Made<a3d::FogDensityController> fog_density;
Made<a3d::MorphTimeController> morph_time;
Made<a3d::FovController> fov;
Made<a3d::VisibilityController> visibility;
Made<a3d::DiscreteVisibilityController> discrete_visibility;

} // namespace

} // namespace scene_test
