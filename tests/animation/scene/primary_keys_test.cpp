// The type-name keys under which streams written by this system name the scene classes, byte for byte.
#include <gtest/gtest.h>

#include <string>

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
using oxlin::factory_name;

// clang-format off
TEST(PrimaryKeys, SpellTheClassesAsFilesDo)
{
    // Each pair holds the key that factory_name gives for a class and the exact text expected.
    // Plain classes are spelled with a leading "class". The controllers that drive a setter are
    // spelled as their full template, including the owner class, the value type and the setter's
    // signature, and not by their short alias: AlphaController's key names Material, float and
    // set_alpha(float). Streams find classes by this text, so renaming a class, namespace or
    // setter in the code must leave these strings as they are, or existing streams would no longer
    // match.
    const std::pair<const char*, std::string> keys[] = {
        {factory_name<a3d::Material>(), "class oxlin::kite::a3d::Material"},
        {factory_name<a3d::MeshMorph>(), "class oxlin::kite::a3d::MeshMorph"},
        {factory_name<a3d::TextureTransformationController>(), "class oxlin::kite::a3d::TextureTransformationController"},
        {factory_name<a3d::TextureAnimationController>(), "class oxlin::kite::a3d::TextureAnimationController"},
        {factory_name<a3d::TextureSequence>(), "class oxlin::kite::a3d::TextureSequence"},
        {factory_name<a3d::TextureSwitcher>(), "class oxlin::kite::a3d::TextureSwitcher"},
        {factory_name<a3d::DiscreteTextureTransformationController>(), "class oxlin::kite::a3d::DiscreteTextureTransformationController"},
        {factory_name<a3d::Map>(), "class oxlin::kite::a3d::Map"},
        {factory_name<a3d::Camera>(), "class oxlin::kite::a3d::Camera"},
        {factory_name<a3d::Fog>(), "class oxlin::kite::a3d::Fog"},
        {factory_name<a3d::MapVideoTextureController>(), "class oxlin::kite::a3d::MapVideoTextureController"},
        {factory_name<a3d::DiffuseColorController>(), "class oxlin::g::MethodLinearController<class oxlin::kite::a3d::Material,struct oxlin::kite::a3d::RgbaF,{public: void __thiscall oxlin::kite::a3d::Material::set_diffuse_color(struct oxlin::kite::a3d::RgbaF),0}>"},
        {factory_name<a3d::FogColorController>(), "class oxlin::g::MethodLinearController<class oxlin::kite::a3d::Fog,struct oxlin::kite::a3d::RgbaF,{public: void __thiscall oxlin::kite::a3d::Fog::set_color(struct oxlin::kite::a3d::RgbaF),0}>"},
        {factory_name<a3d::VisibilityController>(), "class oxlin::kite::a3d::VisibilityController"},
        {factory_name<a3d::DiscreteVisibilityController>(), "class oxlin::kite::a3d::DiscreteVisibilityController"},
        {factory_name<a3d::MorphTimeController>(), "class oxlin::g::MethodLinearController<class oxlin::kite::a3d::MeshMorph,float,{public: void __thiscall oxlin::kite::a3d::MeshMorph::set_morph_time(float),0}>"},
        {factory_name<a3d::AlphaController>(), "class oxlin::g::MethodLinearController<class oxlin::kite::a3d::Material,float,{public: void __thiscall oxlin::kite::a3d::Material::set_alpha(float),0}>"},
        {factory_name<a3d::FogDensityController>(), "class oxlin::g::MethodLinearController<class oxlin::kite::a3d::Fog,float,{public: void __thiscall oxlin::kite::a3d::Fog::set_density(float),0}>"},
        {factory_name<a3d::FovController>(), "class oxlin::g::MethodLinearController<class oxlin::kite::a3d::Camera,float,{public: void __thiscall oxlin::kite::a3d::Camera::set_fov(float),0}>"},
    };
    // The expected side is a std::string, which makes the comparison go by content; with two char
    // pointers EXPECT_EQ would compare addresses. EXPECT rather than ASSERT lets the loop go on,
    // so one run reports every key that differs.
    for (const auto& [name, key] : keys)
        EXPECT_EQ(name, key);
}
// clang-format on

} // namespace
} // namespace scene_test
