/*
 * Answers skin lookups from the in-memory tables behind tables_. Layout values are stored as wide
 * text under one flat key per attribute; the typed getters fetch that text through try_get_string,
 * narrow it and parse it on each call, so a changed table shows at the next read. The path and id
 * getters first read an attribute of the entry and then use its value as the key of a second
 * lookup. Font lookups and resource group calls are also recorded in the tables, even from const
 * methods, because constness does not reach through the pointer.
 */
#include "oxlin/kite/gui/skins/skin.h"

#include "animation/render/animation_loading.h"
#include "animation/render/animation_render.h"
#include "oxlin/core/exception.h"
#include "oxlin/kite/gui/skins/skin_testing.h"
#include "oxlin/kite/properties/value_text.h"
#include "oxlin/utils/string_utils.h"

namespace oxlin::kite {

namespace {

const char* const data_folder = "data/";

} // namespace

Skin::Skin() : tables_(std::make_unique<testing::SkinTables>()) {}

// Defined here because destroying tables_ needs the complete SkinTables, which skin.h only
// declares.
Skin::~Skin() = default;

// On a miss out keeps its old value. An attribute that is present but empty still counts as found.
bool Skin::try_get_string(const std::string& entry, const std::string& name, std::string& out) const
{
    // For entry "menu/ok" and name "color" the key is "menu/ok/@color".
    const auto at = tables_->values.find(entry + "/@" + name);
    if (at == tables_->values.end())
        return false;
    out = Kite::WideToMultiByte(at->second);
    return true;
}

std::string Skin::get_string(const std::string& entry, const std::string& name, const std::string& default_value) const
{
    std::string value;
    return try_get_string(entry, name, value) ? value : default_value;
}

bool Skin::attribute_exists(const std::string& entry, const std::string& name) const
{
    return tables_->values.count(entry + "/@" + name) != 0;
}

bool Skin::get_bool(const std::string& entry, const std::string& name, bool default_value) const
{
    std::string value;
    if (!try_get_string(entry, name, value))
        return default_value;
    // The match is exact, so "True" or "1" ends at the default just as a missing attribute does.
    if (value == "true")
        return true;
    if (value == "false")
        return false;
    return default_value;
}

float Skin::get_float(const std::string& entry, const std::string& name) const
{
    return get_float_or(entry, name, 0.0f);
}

float Skin::get_float_or(const std::string& entry, const std::string& name, float default_value) const
{
    std::string value;
    // The default covers a missing attribute only; text that is present goes to text_to_float
    // whatever it holds.
    return try_get_string(entry, name, value) ? properties::text_to_float(value) : default_value;
}

math::Point2<int> Skin::get_position(const std::string& entry) const
{
    const std::vector<int> n = properties::read_number_run(get_string(entry, "position", ""));
    // Fewer than two numbers give the default point, and numbers after the second are ignored.
    return n.size() < 2 ? math::Point2<int>() : math::Point2<int>(n[0], n[1]);
}

math::Dimensions2<int> Skin::get_dimensions(const std::string& entry) const
{
    const std::vector<int> n = properties::read_number_run(get_string(entry, "dimensions", ""));
    return n.size() < 2 ? math::Dimensions2<int>() : math::Dimensions2<int>(n[0], n[1]);
}

Kite::Color Skin::get_color(const std::string& entry) const
{
    const std::vector<int> n = properties::read_number_run(get_string(entry, "color", ""));
    if (n.size() < 3)
        return Kite::Color();
    // Three numbers such as 10, 20, 30 give alpha 255; a fourth replaces it, and later ones are
    // ignored.
    return Kite::Color(n[0], n[1], n[2], n.size() > 3 ? n[3] : 255);
}

std::wstring Skin::get_text(const std::string& path) const
{
    const auto at = tables_->texts.find(path);
    // Returning the path makes a missing text visible on screen; text_exists tells the two cases
    // apart.
    return at == tables_->texts.end() ? Kite::StringToWide(path) : at->second;
}

bool Skin::text_exists(const std::string& path) const
{
    return tables_->texts.count(path) != 0;
}

void Skin::set_text(const std::string& path, const std::wstring& text)
{
    tables_->texts[path] = text;
}

std::shared_ptr<Kite::Image> Skin::find_image(const std::string& id) const
{
    const auto at = tables_->images.find(id);
    return at == tables_->images.end() ? nullptr : at->second;
}

std::shared_ptr<Kite::Image> Skin::image(const std::string& id) const
{
    std::shared_ptr<Kite::Image> found = find_image(id);
    // Tests the pointer, so an id stored with a null image throws like an unknown one.
    if (!found)
        throw Exception(Kite::PrintfToString("Image resource not found: %s", id.c_str()));
    return found;
}

std::shared_ptr<Kite::Font> Skin::find_font(const std::string& id) const
{
    // Recorded before the search, so failed lookups are listed too. Calls through font and
    // get_id_font arrive here and add one record each.
    tables_->font_lookups.push_back("id:" + id);
    const auto at = tables_->fonts.find(id);
    return at == tables_->fonts.end() ? nullptr : at->second;
}

std::shared_ptr<Kite::Font> Skin::font(const std::string& id) const
{
    std::shared_ptr<Kite::Font> found = find_font(id);
    if (!found)
        throw Exception(Kite::PrintfToString("Font resource not found: %s", id.c_str()));
    return found;
}

std::shared_ptr<Kite::Image> Skin::image_by_path(const std::string& path, bool) const
{
    const auto at = tables_->path_images.find(path);
    return at == tables_->path_images.end() ? nullptr : at->second;
}

std::shared_ptr<Kite::Font> Skin::get_font(const std::string& path) const
{
    tables_->font_lookups.push_back("path:" + path);
    const auto at = tables_->path_fonts.find(path);
    return at == tables_->path_fonts.end() ? nullptr : at->second;
}

std::shared_ptr<Kite::Image> Skin::get_path_image(const std::string& entry, bool no_cache) const
{
    const std::string value = get_string(entry, "path", "");
    // Checked before the folder is added, since "data/" alone would no longer look empty.
    if (value.empty())
        return nullptr;
    return image_by_path(data_folder + value, no_cache);
}

std::shared_ptr<Kite::Font> Skin::get_id_font(const std::string& entry) const
{
    const std::string value = get_string(entry, "id", "");
    if (value.empty())
        return nullptr;
    // Uses the throwing form: an id that is named but unknown is an error, while an absent id is
    // not.
    return font(value);
}

std::shared_ptr<a3d::AnimationRender> Skin::get_animation_render(const std::string& entry) const
{
    // Created before the path is read, so callers get a player in every case and need no null
    // check.
    auto render = std::make_shared<a3d::AnimationRender>();
    const std::string value = get_string(entry, "path", "");
    if (!value.empty())
        if (std::shared_ptr<a3d::Animation> animation = load_player_animation(data_folder + value))
            render->set_animation(animation);
    return render;
}

void Skin::load_resources(const std::string& group) { tables_->loaded_groups.push_back(group); }

void Skin::unload_resources(const std::string& group) { tables_->unloaded_groups.push_back(group); }

std::shared_ptr<AnimationData> Skin::animation_data(const Kite::Image* image, bool) const
{
    // Keyed by the image's address, which does not keep the image alive.
    const auto at = tables_->animation_data.find(image);
    return at == tables_->animation_data.end() ? nullptr : at->second;
}

Skin& get_skin()
{
    // Built on the first call and shared by all later ones; the common skin has its own object and
    // tables.
    static Skin skin;
    return skin;
}

Skin& get_common_skin()
{
    static Skin skin;
    return skin;
}

testing::SkinTables& testing_tables(Skin& skin) { return *skin.tables_; }

void testing::reset_skins()
{
    // Assigns into the existing tables object, so a SkinTables reference obtained earlier stays
    // valid, but references to its elements do not.
    testing_tables(get_skin()) = SkinTables();
    testing_tables(get_common_skin()) = SkinTables();
}

} // namespace oxlin::kite
