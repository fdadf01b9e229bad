/*
 * Assigns one scene object to another field by field and estimates an object's size in bytes.
 */
#include "animation/scene/object.h"

namespace oxlin::kite::a3d {

Object& Object::operator=(const Object& other)
{
    if (this == &other)
        return *this;
    io::Object::operator=(other);
    controllers_ = other.controllers_;
    visibility_ = other.visibility_;
    transformation_ = other.transformation_;
    material_ = other.material_;
    mesh_ = other.mesh_;
    morph_ = other.morph_;
    depth_offset_ = other.depth_offset_;
    depth_pivot_ = other.depth_pivot_;
    name_ = other.name_;
    render_type_ = other.render_type_;
    return *this;
}

std::int32_t Object::memory_size() const
{
    // The mesh and the morph count only through sizeof, so the vertices and indices they hold on
    // the heap are left out.
    return static_cast<std::int32_t>(sizeof(Object)) + material_.memory_size() +
           static_cast<std::int32_t>(depth_pivot_.size() + 1) + static_cast<std::int32_t>(name_.size() + 1);
}

} // namespace oxlin::kite::a3d
