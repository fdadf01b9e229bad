#pragma once
// The skin: the lookup service through which screens and controls find what they show, each thing named by a
// path: typed layout values ("position", "dimensions", "color", strings, bools, floats) of an entry, texts, images
// and fonts by manifest id or by file path, and the frame layout of animated images.
//
// Two skins live for the whole run: the main skin (get_skin) and the common skin (get_common_skin). Here their
// contents are tables that are filled from outside (skin_testing.h); the skin and text documents, the resource
// manifests and the caches take their place when the resource layer is built.
#include <map>
#include <memory>
#include <string>

#include "appframework/base/color.h"
#include "oxlin/kite/gui/skins/animation_data.h"
#include "oxlin/utils/math.h"

namespace Kite {
class Font;
class Image;
} // namespace Kite

namespace oxlin::kite::a3d {
class AnimationRender;
}

namespace oxlin::kite {

namespace testing {
struct SkinTables;
}

class Skin {
public:
    Skin();
    ~Skin();
    Skin(const Skin&) = delete;
    Skin& operator=(const Skin&) = delete;

    // Values of an entry: the attribute `name` of the element at `entry`.
    bool try_get_string(const std::string& entry, const std::string& name, std::string& out) const;
    std::string get_string(const std::string& entry, const std::string& name, const std::string& default_value) const;
    bool attribute_exists(const std::string& entry, const std::string& name) const;
    // From "true" / "false"; anything else gives the default.
    bool get_bool(const std::string& entry, const std::string& name, bool default_value) const;
    // A missing value gives 0.
    float get_float(const std::string& entry, const std::string& name) const;
    float get_float_or(const std::string& entry, const std::string& name, float default_value) const;
    // Two numbers "x; y" of "position", "width; height" of "dimensions"; zeros when missing.
    math::Point2<int> get_position(const std::string& entry) const;
    math::Dimensions2<int> get_dimensions(const std::string& entry) const;
    // Three or four numbers (alpha 255 when absent) of "color"; opaque black when missing.
    Kite::Color get_color(const std::string& entry) const;

    // The text at the path; a missing text gives the path itself.
    std::wstring get_text(const std::string& path) const;
    bool text_exists(const std::string& path) const;
    // Stores the text at the path (the layout editor edits texts in place).
    void set_text(const std::string& path, const std::wstring& text);

    // By manifest id: the find forms answer empty, the others throw when the id is unknown.
    std::shared_ptr<Kite::Image> find_image(const std::string& id) const;
    std::shared_ptr<Kite::Image> image(const std::string& id) const;
    std::shared_ptr<Kite::Font> find_font(const std::string& id) const;
    std::shared_ptr<Kite::Font> font(const std::string& id) const;
    // By file path; empty when there is none.
    std::shared_ptr<Kite::Image> image_by_path(const std::string& path, bool no_cache = false) const;
    // A font by file path; empty when there is none.
    std::shared_ptr<Kite::Font> get_font(const std::string& path) const;
    // The image named by the entry's "path" value (under the data folder "data/"); empty for an empty value.
    std::shared_ptr<Kite::Image> get_path_image(const std::string& entry, bool no_cache = false) const;
    // The font named by the entry's "id" value; empty for an empty value; throws for an unknown id.
    std::shared_ptr<Kite::Font> get_id_font(const std::string& entry) const;
    // A new player of the a3d animation named by the entry's "path" value (under the data folder); a player
    // without animation when the value is empty or names no animation.
    std::shared_ptr<a3d::AnimationRender> get_animation_render(const std::string& entry) const;
    // The frame layout of an animated image, or null.
    std::shared_ptr<AnimationData> animation_data(const Kite::Image* image, bool no_cache = false) const;

    // Loads (releases) a resource group of the skin's resource manager.
    void load_resources(const std::string& group);
    void unload_resources(const std::string& group);

private:
    friend testing::SkinTables& testing_tables(Skin& skin);

    std::unique_ptr<testing::SkinTables> tables_;
};

Skin& get_skin();
Skin& get_common_skin();

} // namespace oxlin::kite
