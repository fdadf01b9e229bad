#pragma once
// A scene object: what the animation draws, with its own transformation track, its material, a static and a
// morphing mesh, its visibility and the name by which the animation finds it.
//
// The file reader fills objects from their records; user-interface code builds them by hand (a mesh of textured
// quads, a name, a render type, material values). Copying an object copies its parts with controllers of their
// own; assigning one shares every controller list's controllers (the reader resets an object by assigning a
// default one). Objects have no factory: they are read in place.
#include <cstdint>
#include <string>

#include "animation/keys/controller.h"
#include "animation/keys/transformation_controller.h"
#include "animation/keys/visibility_controller.h"
#include "animation/scene/material.h"
#include "animation/scene/mesh.h"
#include "oxlin/io/factory.h"

namespace oxlin::kite::a3d {

// What an object draws.
enum class RenderType : std::int32_t {
    static_mesh = 0, // the mesh
    morph_mesh = 1,  // the morph
    sprite = 2,      // one textured quad from the material's current map frame
    none = 3,        // no geometry
};

class Object : public g::ControlledObj {
public:
    Object() = default;
    Object(const Object&) = default;
    Object& operator=(const Object& other);
    ~Object() override = default;

    void set_name(const std::string& name) { name_ = name; }
    void set_render_type(std::int32_t type) { render_type_ = type; }
    void set_visibility(float visibility) { visibility_ = visibility; }
    void set_depth_offset(std::int32_t offset) { depth_offset_ = offset; }
    void set_depth_pivot(const std::string& pivot) { depth_pivot_ = pivot; }

    g::TransformationController& transformation() { return transformation_; }
    const g::TransformationController& transformation() const { return transformation_; }
    Material& material() { return material_; }
    const Material& material() const { return material_; }
    Mesh& mesh() { return mesh_; }
    const Mesh& mesh() const { return mesh_; }
    MeshMorph& morph() { return morph_; }
    const MeshMorph& morph() const { return morph_; }
    std::int32_t depth_offset() const { return depth_offset_; }
    const std::string& depth_pivot() const { return depth_pivot_; }
    const std::string& name() const { return name_; }
    std::int32_t render_type() const { return render_type_; }
    float visibility() const { return visibility_; }

    // An estimate for reports: the object, its material's estimate, and the two names with their terminators.
    std::int32_t memory_size() const;

private:
    float visibility_ = 1.0f;
    g::TransformationController transformation_;
    Material material_;
    Mesh mesh_;
    MeshMorph morph_;
    std::int32_t depth_offset_ = 0;
    std::string depth_pivot_;
    std::string name_;
    std::int32_t render_type_ = static_cast<std::int32_t>(RenderType::none);
};

using VisibilityController = VisibilityControllerOf<Object>;
using DiscreteVisibilityController = DiscreteVisibilityControllerOf<Object>;

} // namespace oxlin::kite::a3d

OX_FACTORY_NAME(oxlin::kite::a3d::VisibilityController, "class oxlin::kite::a3d::VisibilityController")
OX_FACTORY_NAME(oxlin::kite::a3d::DiscreteVisibilityController, "class oxlin::kite::a3d::DiscreteVisibilityController")
