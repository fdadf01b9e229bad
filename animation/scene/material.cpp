/*
 * Holds the drawing state of a material and reads its versioned record. Update, texture loading
 * and assignment each pass on to both maps, while set_texture reaches the first one alone.
 * read_material brings older layouts to the present form: texture names, frame names and texture
 * controllers once stored with the material end up in its first map. Each version test decides
 * which bytes are consumed, so the reads must keep their order.
 */
#include "animation/scene/material.h"

#include <vector>

#include "animation/scene/texture_controllers.h"

namespace oxlin::kite::a3d {

Kite::Color color_of(const RgbaF& c)
{
    // Out-of-range values stay unclamped; only a value no int can hold (or NaN, as 0) is brought to the int
    // range, so that the truncation stays defined.
    auto channel = [](float value) -> int {
        // Adding 0.5 before truncating rounds positive values: 0.5 gives 128, 1 gives 255 and 2
        // gives 510.
        const float scaled = value * 255.0f + 0.5f;
        // Only NaN differs from itself; it has to be caught here because both range tests below
        // are false for it.
        if (scaled != scaled)
            return 0;
        if (scaled <= -2147483648.0f)
            return -2147483647 - 1;
        if (scaled >= 2147483648.0f)
            return 2147483647;
        return static_cast<int>(scaled);
    };
    return Kite::Color(channel(c.r), channel(c.g), channel(c.b), 255);
}

Material::Material() { second_map_.enable_video_alpha(); }

Material& Material::operator=(const Material& other)
{
    if (this == &other)
        return *this;
    io::Object::operator=(other);
    controllers_ = other.controllers_;
    alpha_ = other.alpha_;
    diffuse_color_ = other.diffuse_color_;
    two_sided_ = other.two_sided_;
    draw_mode_ = other.draw_mode_;
    map_ = other.map_;
    second_map_ = other.second_map_;
    return *this;
}

void Material::update(float t)
{
    g::ControlledObj::update(t);
    map_.update(t);
    second_map_.update(t);
}

void Material::load_textures(AnimationLoaderBase* loader, const std::string& folder, int flags)
{
    map_.load_texture(loader, folder, flags);
    second_map_.load_texture(loader, folder, flags);
}

bool Material::set_texture(const std::string& name, std::shared_ptr<Kite::Image> image)
{
    return map_.set_texture(name, std::move(image));
}

std::int32_t Material::memory_size() const
{
    return static_cast<std::int32_t>(sizeof(Material)) + map_.memory_size() + second_map_.memory_size();
}

io::IStream& read_material(io::IStream& stream, Material& material)
{
    std::int32_t version = 0;
    stream.read_pod(version);
    if (version < 6) {
        std::string name;
        io::read_string(stream, name);
        material.map_.set_texture_name(name);
    }
    stream.read_pod(material.alpha_);
    if (version >= 1) {
        stream.read_pod(material.draw_mode_);
        // Before version 3 a stored mode of 5, say, falls back to 0; from version 3 on the number
        // is kept as read.
        if (version < 3 && material.draw_mode_ != 0 && material.draw_mode_ != 1 && material.draw_mode_ != 2)
            material.draw_mode_ = 0;
    } else {
        material.draw_mode_ = 0;
    }
    if (version >= 2 && version <= 5) {
        std::vector<std::string> names;
        io::read_string_vector(stream, names);
        // Cleared first, so the names read replace earlier frame records instead of joining them.
        material.map_.clear_frame_records();
        for (const std::string& name : names)
            material.map_.add_frame_record(name);
    }
    material.load(stream);

    if (version >= 4) {
        std::int32_t unused = 0;
        std::int32_t red = material.diffuse_color_.red;
        std::int32_t green = material.diffuse_color_.green;
        std::int32_t blue = material.diffuse_color_.blue;
        stream.read_pod(unused).read_pod(red).read_pod(green).read_pod(blue);
        // The record carries no alpha, so the present one is kept.
        material.diffuse_color_ = Kite::Color(red, green, blue, material.diffuse_color_.alpha);
    } else {
        material.diffuse_color_ = Kite::Color(255, 255, 255, 255);
    }
    if (version >= 5) {
        std::uint8_t two_sided = material.two_sided_ ? 1 : 0;
        stream.read_pod(two_sided);
        material.two_sided_ = two_sided != 0;
    } else {
        material.two_sided_ = true;
    }

    if (version < 6) {
        // Older files attached the texture controllers to the material; they drive its first map.
        std::vector<boost::shared_ptr<g::Controller>> moving;
        // Collected first and moved afterwards, since removing a controller would change the list
        // under this loop. The shared pointers in moving also keep each controller alive during
        // the move.
        for (const boost::shared_ptr<g::Controller>& c : material.controllers())
            if (dynamic_cast<TextureTransformationController*>(c.get()) ||
                dynamic_cast<TextureAnimationController*>(c.get()) ||
                dynamic_cast<DiscreteTextureTransformationController*>(c.get()))
                moving.push_back(c);
        for (const boost::shared_ptr<g::Controller>& c : moving) {
            material.map_.add_controller(c);
            material.remove_controller(c.get());
        }
        return stream;
    }
    // The first map's record precedes the second's.
    read_map(stream, material.map_);
    read_map(stream, material.second_map_);
    return stream;
}

} // namespace oxlin::kite::a3d
