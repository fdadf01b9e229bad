#pragma once
// The skin: the lookup service through which screens, controls and the game find what they show, each thing named
// by a path. Images, fonts and a3d animations come by manifest id (from the framework's resource catalogue) or by
// file path (cached per skin); frame data of cell-animated images by the image; texts from the language text
// document; layout values ("position", "dimensions", "color", strings, bools, numbers) from the skin document,
// except where the skin's property manager holds an edited property of the same path and name, which wins so that
// the layout editor can change them.
//
// Two skins live for the whole run: the main skin (get_skin), made from the language's skin and text documents and
// the resource manifests, and the common skin (get_common_skin), made from the language-independent skin document.
// Until create_skin (create_common_skin) has run, the getter answers an empty skin without documents or catalogue,
// so that controls made early read defaults instead of failing.
//
// The image, animation and frame-data caches are guarded by process-wide locks held for the whole lookup, load
// included, so lookups may come from loader threads; the font cache shares the image lock. Texts and values take
// no lock: they are read and edited on the main thread.
#include <map>

#include <boost/shared_ptr.hpp>
#include <memory>
#include <string>

#include "appframework/base/color.h"
#include "oxlin_kite/gui/skins/placeholder_map.h"
#include "oxlin_kite/resources/animation_data.h"
#include "kite_base/xml/pugi_xml_node_reader.h"
#include "oxlin/utils/math.h"

namespace Kite {
class Font;
class Image;
class ResourceManager;
} // namespace Kite

namespace oxlin::kite::a3d {
class Animation;
class AnimationRender;
} // namespace oxlin::kite::a3d

namespace oxlin::kite {

struct ParticleEffectInfo;

class Skin {
public:
    // The main skin: parses the resource manifests into the catalogue, then reads the skin document and the text
    // document. A malformed text document throws the reader's "Error loading " error.
    Skin(Kite::ResourceManager* manager, const char* skin_path, const char* language, const char* text_path);
    // The common skin (common true): no manifests are parsed.
    Skin(Kite::ResourceManager* manager, const char* skin_path, const char* language, const char* text_path,
         bool common);
    ~Skin();
    Skin(const Skin&) = delete;
    Skin& operator=(const Skin&) = delete;

    bool is_common() const { return common_; }
    const std::string& language() const { return language_; }
    Kite::ResourceManager* resource_manager() const { return manager_; }

    // The skin document's value of element + "/@" + attribute, or the default.
    std::string find_value(const std::string& element, const std::string& attribute,
                           const std::string& default_value) const;
    // The part before (after) the last "/@" of a full path.
    static std::string element_path(const std::string& path);
    static std::string attribute_name(const std::string& path);

    // Values of an entry: the edited property of that name when there is one, else the skin document's value,
    // which is then registered as the property.
    std::string get_string(const std::string& entry, const std::string& name, const std::string& default_value) const;
    bool try_get_string(const std::string& entry, const std::string& name, std::string& out) const;
    // True exactly for "true" in any letter case; a missing value registers "true" or "false" from the default.
    bool get_bool(const std::string& entry, const std::string& name, bool default_value) const;
    // A text that is not one number throws "Attempt to read incorrect value of parameter ..."; the forms with a
    // default use it for a missing or bad skin-document text (never for a bad edited property).
    float float_variator_(const std::string& entry, const std::string& name, bool has_default,
                          float default_value) const;
    float get_float(const std::string& entry, const std::string& name) const;
    float get_float_or(const std::string& entry, const std::string& name, float default_value) const;
    int get_int(const std::string& entry, const std::string& name) const;
    int get_int_or(const std::string& entry, const std::string& name, int default_value) const;
    // Exactly two integers in the skin text, else (0, 0).
    math::Point2<int> get_position(const std::string& entry) const;
    math::Dimensions2<int> get_dimensions(const std::string& entry) const;
    math::Vector2<int> get_offset(const std::string& entry) const;
    // Three integers (alpha 255) or four; fewer gives opaque black.
    Kite::Color get_color(const std::string& entry) const;
    // Path with "/@"; throws "Invalid path at attempt to check up existence of attribute" without "@".
    bool value_exist(const std::string& path) const;
    bool attribute_exists(const std::string& entry, const std::string& name) const;

    // Texts of the language document by element path or element path + "/@" + attribute. A missing text gives its
    // path, or with "debug/@create_path_in_language_xml" on is created (empty element, attribute named by itself).
    std::wstring get_text(const std::string& path) const;
    std::wstring get_formatted_text(const std::string& path, const PlaceholderMap<wchar_t>& map) const;
    bool text_exists(const std::string& path) const;
    bool attribute_text_exists(const std::string& element, const std::string& attribute) const;
    void set_text(const std::string& path, const std::wstring& text) const;
    void remove_text(const std::string& path);
    void remove_text_attribute(const std::string& element, const std::string& attribute);
    void save_texts();
    void disable_saving() { saving_disabled_ = true; }
    void set_fallback_text_document(const std::string& path);

    // Resource groups of the catalogue; a failing load writes the catalogue's error to the error log and throws it.
    void load_resources(const std::string& group);
    void unload_resources(const std::string& group);

    // By manifest id, loaded objects only: the find forms answer empty, the others throw "... resource not found".
    std::shared_ptr<Kite::Image> find_image(const std::string& id) const;
    std::shared_ptr<Kite::Font> find_font(const std::string& id) const;
    std::shared_ptr<Kite::Image> image(const std::string& id) const;
    std::shared_ptr<Kite::Font> font(const std::string& id) const;
    // By file path, the localised copy first; results are cached by the exact request text, empty ones too, unless
    // no_cache.
    std::shared_ptr<Kite::Image> get_image(const std::string& path, bool no_cache = false) const;
    std::shared_ptr<Kite::Image> image_by_path(const std::string& path, bool no_cache = false) const;
    boost::shared_ptr<a3d::Animation> get_a3d_animation(const std::string& path, bool no_cache = false) const;
    // By path with "\" as "/" in any letter case; failed loads are not cached.
    std::shared_ptr<Kite::Font> get_font(const std::string& path, bool no_cache = false) const;
    // The catalogue's loaded fonts under their file paths (normalised as get_font does).
    void index_manifest_fonts();
    // The catalogue's loaded images into the image cache, under their resource ids.
    void adopt_loaded_images();
    // Frame data of a cell-animated image: the optimised "<name>_anim.dat" beside its file, else a regular grid.
    std::shared_ptr<AnimationData> animation_data(const Kite::Image* image, bool no_cache = false) const;
    std::shared_ptr<AnimationData> animation_data_by_path(const std::string& path, bool no_cache = false) const;
    std::shared_ptr<AnimationData> animation_data_by_name(const std::string& name, const math::Dimensions2<int>& size,
                                                          const math::Dimensions2<int>& cells,
                                                          bool no_cache = false) const;
    void clear_image_cache();
    void clear_font_cache();
    void clear_a3d_cache();

    // Lookups driven by one value of an entry ("path" or "id"), read as get_string reads it.
    std::shared_ptr<Kite::Image> get_path_image(const std::string& entry, bool no_cache = false) const;
    std::shared_ptr<Kite::Image> get_path_image(const std::string& entry, const PlaceholderMap<char>& map,
                                                bool no_cache = false) const;
    std::shared_ptr<Kite::Font> get_id_font(const std::string& entry) const;
    // Always a new player; it plays the a3d animation of the entry's "path" when there is one.
    std::shared_ptr<a3d::AnimationRender> get_animation_render(const std::string& entry) const;
    std::shared_ptr<a3d::AnimationRender> get_animation_render(const std::string& entry,
                                                               const PlaceholderMap<char>& map) const;
    // The data folder + the entry's "path" (the folder alone for an empty value).
    std::string get_data_path(const std::string& entry) const;
    std::string get_data_path(const std::string& entry, const PlaceholderMap<char>& map) const;
    // The particle description named by the entry's "psi" value, read from "data/" + that value (zeroed when the
    // file is missing); no texture.
    ParticleEffectInfo get_particles(const std::string& entry) const;

private:
    friend struct SkinAccess;

    void parse_manifest(const std::string& path);
    [[noreturn]] static void stop_on_lookup(bool declared, const std::string& symptom);
    void load_documents(const char* skin_path, const char* text_path);
    void read_value_map(const std::string& path);
    std::wstring read_text(const std::string& path, const PlaceholderMap<wchar_t>* map) const;
    void import_fallback_text(const std::string& path) const;

    bool common_ = false;
    bool saving_disabled_ = false;
    std::string text_path_;
    std::string fallback_text_path_;
    std::map<std::string, std::wstring> values_;
    // Text reads create missing texts while the editor switch is on.
    mutable xml::PugiXmlNodeReader texts_;
    std::unique_ptr<xml::PugiXmlNodeReader> fallback_;
    std::string language_;
    Kite::ResourceManager* manager_ = nullptr;
    mutable std::map<std::string, std::shared_ptr<Kite::Image>> images_;
    mutable std::map<std::string, std::shared_ptr<AnimationData>> frame_data_;
    mutable std::map<std::string, boost::shared_ptr<a3d::Animation>> animations_;
    mutable std::map<std::string, std::shared_ptr<Kite::Font>> fonts_;
};

// The installed skins, or an empty skin while none is.
Skin& get_skin();
Skin& get_common_skin();
// Builds a new skin from the settings, installs it and only then deletes the previous one (which stays when the
// construction throws).
void create_skin(Kite::ResourceManager* manager);
void create_common_skin(Kite::ResourceManager* manager);
void create_skin_and_load(Kite::ResourceManager* manager, const std::string& group);
void create_common_skin_and_load(Kite::ResourceManager* manager, const std::string& group);
void destroy_skin();
void destroy_common_skin();

void set_screen_size(int width, int height);
// Width and height.
const int* get_screen_size();

} // namespace oxlin::kite
