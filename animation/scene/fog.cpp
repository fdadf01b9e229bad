/*
 * Assigns a fog, sets its colour through the materials' color_of, and reads its record, where the
 * controller list comes before the plain fields.
 */
#include "animation/scene/fog.h"

#include "animation/scene/material.h"

namespace oxlin::kite::a3d {

Fog& Fog::operator=(const Fog& other)
{
    if (this == &other)
        return *this;
    io::Object::operator=(other);
    controllers_ = other.controllers_;
    density_ = other.density_;
    color_ = other.color_;
    enabled_ = other.enabled_;
    return *this;
}

void Fog::set_color(RgbaF c) { color_ = color_of(c); }

io::IStream& read_fog(io::IStream& stream, Fog& fog)
{
    std::int32_t unused = 0;
    stream.read_pod(unused);
    fog.load(stream);
    // Read as a byte and then compared with 0, so any non-zero value, 2 for instance, switches the
    // fog on.
    std::uint8_t enabled = fog.enabled_ ? 1 : 0;
    std::uint32_t packed = static_cast<std::uint32_t>(fog.color_.ToInt());
    stream.read_pod(enabled).read_pod(fog.density_).read_pod(packed);
    fog.enabled_ = enabled != 0;
    fog.color_ = Kite::Color(static_cast<int>(packed));
    return stream;
}

} // namespace oxlin::kite::a3d
