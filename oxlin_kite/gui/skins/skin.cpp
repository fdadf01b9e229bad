/*
 * Turns a skin's documents and resource files into the values, pictures, fonts and animations the
 * GUI asks for, and holds the current main and common skins. Construction flattens the layout
 * document into a map from paths to values; getters that take an entry read a path or id from that
 * map and pass it on to a loader or the resource manager. Caches fill on demand inside const
 * methods, under locks shared by both skins. A picture, font or animation missed by path comes
 * back null, while image() and font() throw for a missed id. Testing functions at the end install
 * skins without documents.
 */
#include "oxlin_kite/gui/skins/skin.h"

#include "oxlin_kite/gui/skins/missing_lookups.h"

#include <algorithm>
#include <cctype>

#include "animation/render/animation_render.h"
#include "appframework/base/crit_sect_lock.h"
#include "appframework/fonts/font_host.h"
#include "appframework/image/memory_image.h"
#include "appframework/pak/damaged_data.h"
#include "appframework/resources/resource_font.h"
#include "appframework/resources/resource_manager.h"
#include "appframework/xml/xml_parser.h"
#include "oxlin/core/exception.h"
#include "oxlin/core/log.h"
#include "oxlin/core/profiler.h"
#include "kite_base/config/skin_settings.h"
#include "kite_base/files/application_paths.h"
#include "oxlin_kite/gui/controls/particles.h"
#include "oxlin_kite/gui/skins/missing_lookups.h"
#include "oxlin_kite/gui/skins/skin_testing.h"
#include "oxlin_kite/resources/resource_a3d.h"
#include "oxlin_kite/resources/resource_manager.h"
#include "oxlin/utils/string_utils.h"

using Kite::PrintfToString;
using Kite::WideToMultiByte;

namespace oxlin::kite {

namespace {

// Guards images_ and fonts_ of both skins; animation_lock does the same for animations_ and
// frame_data_lock for frame_data_. Loading happens with the lock held, so two threads asking for
// one uncached path do not both load it.
Kite::CriticalSection image_lock;
Kite::CriticalSection animation_lock;
Kite::CriticalSection frame_data_lock;

// Held for the whole of a group load, so groups load one at a time across both skins.
Kite::CriticalSection& load_lock()
{
    static Kite::CriticalSection lock;
    return lock;
}

std::unique_ptr<Skin> main_skin;
std::unique_ptr<Skin> common_skin;
int screen_size[2] = {0, 0};

// An empty loader means the hook is off and pictures come from the global font host.
testing::ImageLoader& image_loader_hook()
{
    static testing::ImageLoader loader;
    return loader;
}

std::shared_ptr<Kite::Image> load_image_by_path(const std::string& path)
{
    if (const testing::ImageLoader& hook = image_loader_hook())
        return hook(path);
    return Kite::GetGlobalFontHost()->GetImageByPath(path, true);
}

// Makes one key of the spellings of a path: "Fonts\Big.TXT" becomes "fonts/big.txt". Whatever
// writes to fonts_ has to use it, or get_font will not find the entry.
std::string normalise_font_path(const std::string& path)
{
    std::string out = path;
    for (char& c : out)
        c = c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The cast to unsigned char above matters for bytes over 127: std::tolower is undefined for
    // negative values other than EOF.
    return out;
}

// "x/cow.png" has its optimised frames in "x/cow_anim.dat".
std::string optimised_data_path(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder, so "v1.2/cow" keeps its whole path and
    // gives "v1.2/cow_anim.dat".
    const std::string stem =
        dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path : path.substr(0, dot);
    return stem + "_anim.dat";
}

// Null means there is no usable optimised data; callers then fall back to a regular grid.
std::shared_ptr<AnimationData> load_optimised(const std::string& path)
{
    auto data = std::make_shared<AnimationOptimizedData>();
    if (!data->load(optimised_data_path(path)))
        return nullptr;
    return data;
}

// Frame data worked out from the picture's size and its columns and rows alone, with no file read.
std::shared_ptr<AnimationData> regular_data(const Kite::Image& image)
{
    const std::int32_t size[2] = {image.mWidth, image.mHeight};
    const std::int32_t grid[2] = {image.mColumns, image.mRows};
    return std::make_shared<AnimationRegularData>(size, grid);
}

// "_" + language before the file name's extension, or at the end when it has none.
std::string localised_manifest(const std::string& path, const std::string& language)
{
    // With language "de", "res/main.xml" gives "res/main_de.xml", and "res.d/main", whose only dot
    // is in the folder, gives "res.d/main_de".
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + "_" + language;
    return path.substr(0, dot) + "_" + language + path.substr(dot);
}

Skin& empty_skin(bool common)
{
    static Skin main_empty(nullptr, "", "", "");
    static Skin common_empty(nullptr, "", "", "", true);
    return common ? common_empty : main_empty;
}

} // namespace

// Reads the main manifest first, then one more: the override when one is set, otherwise the
// language's own. A null manager skips both and leaves only the documents to read.
Skin::Skin(Kite::ResourceManager* manager, const char* skin_path, const char* language, const char* text_path)
    : language_(language ? language : ""), manager_(manager)
{
    if (manager_) {
        parse_manifest(resource_manifest_path());
        const std::string override_path = resource_manifest_override();
        parse_manifest(override_path.empty() ? localised_manifest(resource_manifest_path(), language_) : override_path);
    }
    load_documents(skin_path, text_path);
}

// Reads no manifest, whatever the value of common: the manager has to come with its resources
// already declared.
Skin::Skin(Kite::ResourceManager* manager, const char* skin_path, const char* language, const char* text_path,
           bool common)
    : common_(common), language_(language ? language : ""), manager_(manager)
{
    load_documents(skin_path, text_path);
}

Skin::~Skin() = default;

namespace {

// A skin document that is there but cannot be read whole stops the game as a damaged archive does: a layout
// read from half a document would put controls where nobody can reach them, with nothing said.
[[noreturn]] void stop_on_damaged_document(const std::string& path, const std::string& symptom)
{
    const std::string message = Kite::damaged_document_message(path, symptom);
    // Logged before the throw, so the reason is on record even when a caller catches the
    // exception.
    error_log << message << std::endl;
    throw Kite::DamagedGameData(message);
}

} // namespace

// Returns quietly when the parse worked or when there is no file at the path; the latter holds for
// the main manifest too.
void Skin::parse_manifest(const std::string& path)
{
    // A language's own manifest is optional; one that is there and does not read whole is damage, as is the
    // main one: a picture it no longer declares would stop the game later, where a player's file is open.
    if (manager_->ParseManifestFile(path) || !file_exists_in_paks_or_disk(path))
        return;
    stop_on_damaged_document(path, manager_->GetErrorMessage());
}

// Either path may be null or empty, which leaves that document out. A text document's load error
// is turned into DamagedGameData, so callers see one kind of exception for both documents.
void Skin::load_documents(const char* skin_path, const char* text_path)
{
    if (skin_path && *skin_path)
        read_value_map(skin_path);
    if (text_path && *text_path) {
        // Stored before the load, because the message for a damaged document names it.
        text_path_ = text_path;
        try {
            texts_.load(text_path_);
        } catch (const std::runtime_error& e) {
            stop_on_damaged_document(text_path_, e.what());
        }
    }
}

// Flattens the document: attribute "d" of an element with section "a/b" and value "c" is kept as
// "a/b/c/@d". When two elements share a path, the later one's attributes replace those of the same
// name.
void Skin::read_value_map(const std::string& path)
{
    Kite::XMLParser parser;
    if (!parser.OpenDocument(path)) {
        // A missing document leaves the defaults; one that is there and cannot be opened is damage.
        if (file_exists_in_paks_or_disk(path))
            stop_on_damaged_document(path, "it cannot be opened");
        return;
    }
    Kite::XMLElement element;
    bool rooted = false;
    while (parser.NextElement(&element)) {
        // Set before the attribute test below, so a root element without attributes still counts
        // and the document is not taken for an empty one.
        rooted = rooted || element.type == Kite::XMLElement::TYPE_START;
        if (element.type != Kite::XMLElement::TYPE_START || element.attributes.empty())
            continue;
        const std::string prefix = WideToMultiByte(element.section) + "/" + WideToMultiByte(element.value) + "/@";
        for (const auto& [name, value] : element.attributes)
            values_[prefix + WideToMultiByte(name)] = value;
    }
    // The parser ends quietly at the end of the bytes even inside an element: an element still open there means
    // the document was cut short.
    if (parser.IsFailed())
        stop_on_damaged_document(path, WideToMultiByte(parser.ErrorText()) + " on line " +
                                           std::to_string(parser.GetLineNumber()));
    // Relies on element still holding what the last NextElement call left in it, which is why it
    // is declared outside the loop.
    if (!element.section.empty() || !rooted)
        stop_on_damaged_document(path, rooted ? "the document ends inside <" + WideToMultiByte(element.section) + ">"
                                              : "the document holds no element");
}

// The default stands in only for an attribute that is absent; one that is present but empty
// returns an empty string. Values are stored wide and narrowed here.
std::string Skin::find_value(const std::string& element, const std::string& attribute,
                             const std::string& default_value) const
{
    const auto at = values_.find(element + "/@" + attribute);
    return at == values_.end() ? default_value : WideToMultiByte(at->second);
}

// Splits at the last "/@": "a/b/@c" gives "a/b", and a path without an attribute comes back whole.
std::string Skin::element_path(const std::string& path)
{
    const std::size_t at = path.rfind("/@");
    return at == std::string::npos ? path : path.substr(0, at);
}

// The other half of element_path: "a/b/@c" gives "c", the 2 stepping over "/@". Without an
// attribute part the result is empty.
std::string Skin::attribute_name(const std::string& path)
{
    const std::size_t at = path.rfind("/@");
    return at == std::string::npos ? std::string() : path.substr(at + 2);
}

void Skin::load_resources(const std::string& group)
{
    Kite::CritSectLock lock(load_lock());
    if (!manager_)
        throw_runtime_error(SourceLocation{__FILE__, __LINE__, "oxlin::kite::Skin::load_resources"},
                            "The skin has no resource manager");
    // What a group could not load is the game's data (the manager's words name its archive): damaged data,
    // never a fault of whatever asked for the group, a saved game being restored included.
    if (!manager_->LoadResources(group)) {
        const std::string message = manager_->GetErrorMessage();
        error_log << message << std::endl;
        throw Kite::DamagedGameData(message);
    }
}

// Does nothing without a manager, where load_resources throws.
void Skin::unload_resources(const std::string& group)
{
    if (manager_)
        manager_->DeleteResources(group);
}

// Asks the manager only, and neither notes a miss nor throws by itself; use image() where the
// picture is required. find_font and font() are paired the same way.
std::shared_ptr<Kite::Image> Skin::find_image(const std::string& id) const
{
    return manager_ ? manager_->PeekImage(id) : nullptr;
}

std::shared_ptr<Kite::Font> Skin::find_font(const std::string& id) const
{
    return manager_ ? manager_->PeekFont(id) : nullptr;
}

// Does not return: both branches throw, so image() and font() give back only what was found.
void Skin::stop_on_lookup(bool declared, const std::string& symptom)
{
    // An id the manifest does not declare at all is the data's fault (a damaged or cut manifest), whoever asked:
    // told as damaged data, so that a saved game being restored is not blamed for it. One declared but not
    // loaded yet is the program's own mistake and stays a plain error.
    const std::string manifest = resource_manifest_path();
    // Without a manifest path there is no file to blame, so an undeclared id then gets the plain
    // error as well.
    if (!declared && !manifest.empty()) {
        std::string message = Kite::damaged_data_message(manifest, symptom);
        // Getting the symptom back unchanged means the message names no file, so one that names
        // the manifest is put together here.
        if (message == symptom)
            message = "The game data file \"" + manifest +
                      "\" is damaged: it does not declare what the game asks of it. Reinstalling the game should "
                      "mend it.\n(" +
                      symptom + ")";
        error_log << message << std::endl;
        throw Kite::DamagedGameData(message);
    }
    throw_runtime_error(SourceLocation{__FILE__, __LINE__, "oxlin::kite::Skin::stop_on_lookup"}, symptom.c_str());
}

std::shared_ptr<Kite::Image> Skin::image(const std::string& id) const
{
    std::shared_ptr<Kite::Image> found = find_image(id);
    if (!found) {
        // Noted before anything throws, so the miss stays listed even if the caller catches the
        // exception.
        note_missing_lookup("image", id);
        const std::string symptom = PrintfToString("Image resource not found: %s", id.c_str());
        if (!manager_)
            throw_runtime_error(SourceLocation{__FILE__, __LINE__, "oxlin::kite::Skin::image"}, symptom.c_str());
        // Having reached this line means manager_ is not null: the check above has to throw, as
        // the map is read through the pointer here.
        stop_on_lookup(manager_->GetImageMap().count(id) != 0, symptom);
    }
    return found;
}

std::shared_ptr<Kite::Font> Skin::font(const std::string& id) const
{
    std::shared_ptr<Kite::Font> found = find_font(id);
    if (!found) {
        note_missing_lookup("font", id);
        const std::string symptom = PrintfToString("Font resource not found: %s", id.c_str());
        if (!manager_)
            throw_runtime_error(SourceLocation{__FILE__, __LINE__, "oxlin::kite::Skin::font"}, symptom.c_str());
        stop_on_lookup(manager_->GetFontMap().count(id) != 0, symptom);
    }
    return found;
}

// Tries the localised path first, then the path as given. The cache key is the path asked for, not
// the one that loaded. no_cache only keeps the result from being stored; a picture already cached
// is still returned.
std::shared_ptr<Kite::Image> Skin::get_image(const std::string& path, bool no_cache) const
{
    ProfileScope scope("Skin::get_image");
    Kite::CritSectLock lock(image_lock);
    const auto at = images_.find(path);
    if (at != images_.end()) {
        ProfileScope hit("exists in cache");
        return at->second;
    }
    std::shared_ptr<Kite::Image> result;
    {
        ProfileScope local("load by resource_local_path");
        const std::string local_path = resource_local_path(path);
        result = load_image_by_path(local_path);
        // When localising changed nothing, a second attempt would only repeat the failed load.
        if (!result && local_path != path) {
            ProfileScope orig("load by orig path");
            result = load_image_by_path(path);
        }
    }
    if (!result)
        note_missing_lookup("image", path);
    // A miss is stored too, as null: later calls return null at once, and a file that turns up
    // afterwards is not seen until clear_image_cache.
    if (!no_cache)
        images_[path] = result;
    return result;
}

std::shared_ptr<Kite::Image> Skin::image_by_path(const std::string& path, bool no_cache) const
{
    return get_image(path, no_cache);
}

// Works as get_image does, with the localised path first and misses cached as null, but under its
// own lock and map.
boost::shared_ptr<a3d::Animation> Skin::get_a3d_animation(const std::string& path, bool no_cache) const
{
    ProfileScope scope("Skin::get_a3d_animation");
    Kite::CritSectLock lock(animation_lock);
    const auto at = animations_.find(path);
    if (at != animations_.end())
        return at->second;
    const std::string local_path = resource_local_path(path);
    boost::shared_ptr<a3d::Animation> result = load_a3d_animation(local_path);
    if (!result && local_path != path)
        result = load_a3d_animation(path);
    if (!result)
        note_missing_lookup("animation", path);
    if (!no_cache)
        animations_[path] = result;
    return result;
}

// Looks for the localised key first, then the plain one, which is where fonts loaded here are
// stored. An empty path returns null without a note.
std::shared_ptr<Kite::Font> Skin::get_font(const std::string& path, bool no_cache) const
{
    const std::string normalised = normalise_font_path(path);
    if (normalised.empty())
        return nullptr;
    Kite::CritSectLock lock(image_lock);
    auto at = fonts_.find(resource_local_path(normalised));
    if (at != fonts_.end())
        return at->second;
    at = fonts_.find(normalised);
    if (at != fonts_.end())
        return at->second;
    std::shared_ptr<Kite::Font> loaded = Kite::load_font_resource(normalised);
    if (!loaded)
        note_missing_lookup("font", normalised);
    // Unlike get_image, a miss is not cached, so the next call tries to load the font again.
    if (!no_cache && loaded)
        fonts_[normalised] = loaded;
    return loaded;
}

// Lets get_font find the manifest's fonts by path instead of loading them again. Call it after
// load_resources: a record whose font is still null is passed over.
void Skin::index_manifest_fonts()
{
    if (!manager_)
        return;
    Kite::CritSectLock lock(image_lock);
    for (const auto& [id, record] : manager_->GetFontMap()) {
        // The cast is unchecked and relies on the font map holding FontRes records only.
        const auto* font = static_cast<const Kite::ResourceManager::FontRes*>(record);
        if (font->font)
            fonts_[normalise_font_path(font->path)] = font->font;
    }
}

// Puts the manager's loaded pictures into the path cache under their manifest ids, so
// get_image(id) finds them. An entry already there is replaced, including a null left by an
// earlier miss.
void Skin::adopt_loaded_images()
{
    if (!manager_)
        return;
    Kite::CritSectLock lock(image_lock);
    for (const auto& [id, record] : manager_->GetImageMap()) {
        const auto* image = static_cast<const Kite::ResourceManager::ImageRes*>(record);
        if (image->image)
            images_[id] = image->image;
    }
}

// Prefers the optimised frames beside the picture and falls back to its regular grid. The result
// is cached by the picture's path, so pictures with the same path share one set of frame data.
std::shared_ptr<AnimationData> Skin::animation_data(const Kite::Image* image, bool no_cache) const
{
    if (!image)
        return nullptr;
    Kite::CritSectLock lock(frame_data_lock);
    // A picture without a path has no file to look beside, and an empty cache key would be shared
    // by unrelated pictures, so its grid is built anew on each call.
    if (image->mPath.empty())
        return regular_data(*image);
    const auto at = frame_data_.find(image->mPath);
    if (at != frame_data_.end())
        return at->second;
    std::shared_ptr<AnimationData> result = load_optimised(image->mPath);
    if (!result)
        result = regular_data(*image);
    if (!no_cache)
        frame_data_[image->mPath] = result;
    return result;
}

// Looks in the cache, then for optimised data, and only then loads the picture, whose size and
// grid are needed for regular data.
std::shared_ptr<AnimationData> Skin::animation_data_by_path(const std::string& path, bool no_cache) const
{
    {
        // The lock ends with this block, before get_image takes image_lock, so the two are not
        // held together here; animation_data then takes frame_data_lock again for itself.
        Kite::CritSectLock lock(frame_data_lock);
        const auto at = frame_data_.find(path);
        if (at != frame_data_.end())
            return at->second;
        if (std::shared_ptr<AnimationData> optimised = load_optimised(path)) {
            if (!no_cache)
                frame_data_[path] = optimised;
            return optimised;
        }
    }
    // The picture serves only to describe its frames, so it is not added to images_. The caller's
    // no_cache applies to the frame data, which animation_data stores under the picture's own
    // mPath.
    std::shared_ptr<Kite::Image> found = get_image(path, true);
    return found ? animation_data(found.get(), no_cache) : nullptr;
}

// For frames whose size and cells the caller already knows. Once a name is cached, size and cells
// of later calls are not looked at. An empty name skips both the file and the store.
std::shared_ptr<AnimationData> Skin::animation_data_by_name(const std::string& name, const math::Dimensions2<int>& size,
                                                            const math::Dimensions2<int>& cells, bool no_cache) const
{
    Kite::CritSectLock lock(frame_data_lock);
    const auto at = frame_data_.find(name);
    if (at != frame_data_.end())
        return at->second;
    std::shared_ptr<AnimationData> result = name.empty() ? nullptr : load_optimised(name);
    if (!result) {
        const std::int32_t s[2] = {size.width, size.height};
        const std::int32_t grid[2] = {cells.width, cells.height};
        result = std::make_shared<AnimationRegularData>(s, grid);
    }
    if (!no_cache && !name.empty())
        frame_data_[name] = result;
    return result;
}

void Skin::clear_image_cache()
{
    // Pictures handed out earlier live on through their shared pointers; only the cache's share is
    // dropped.
    Kite::CritSectLock lock(image_lock);
    images_.clear();
}

void Skin::clear_font_cache()
{
    Kite::CritSectLock lock(image_lock);
    fonts_.clear();
}

void Skin::clear_a3d_cache()
{
    Kite::CritSectLock lock(animation_lock);
    animations_.clear();
}

std::shared_ptr<Kite::Image> Skin::get_path_image(const std::string& entry, bool no_cache) const
{
    return get_path_image(entry, PlaceholderMap<char>(), no_cache);
}

std::shared_ptr<Kite::Image> Skin::get_path_image(const std::string& entry, const PlaceholderMap<char>& map,
                                                  bool no_cache) const
{
    std::string value = get_string(entry, "path", "");
    // Filled in before the empty test, since a replacement can leave nothing. With "%state%" set
    // to "down", "ok_%state%.png" becomes "ok_down.png", and the skin's data folder goes in front.
    map.apply(value);
    if (value.empty())
        return nullptr;
    return get_image(skin_data_folder() + value, no_cache);
}

// Null only when the entry names no id. An id that is named but not found ends in font()'s
// exception.
std::shared_ptr<Kite::Font> Skin::get_id_font(const std::string& entry) const
{
    const std::string value = get_string(entry, "id", "");
    if (value.empty())
        return nullptr;
    return font(value);
}

std::shared_ptr<a3d::AnimationRender> Skin::get_animation_render(const std::string& entry) const
{
    return get_animation_render(entry, PlaceholderMap<char>());
}

// The render is returned in every case, without an animation when the path is empty or does not
// load. It bypasses get_a3d_animation, so the animations_ cache is neither read nor filled.
std::shared_ptr<a3d::AnimationRender> Skin::get_animation_render(const std::string& entry,
                                                                 const PlaceholderMap<char>& map) const
{
    auto render = std::make_shared<a3d::AnimationRender>();
    std::string value = get_string(entry, "path", "");
    map.apply(value);
    if (!value.empty())
        if (boost::shared_ptr<a3d::Animation> animation = load_a3d_animation(skin_data_folder() + value))
            render->set_animation(animation);
    return render;
}

std::string Skin::get_data_path(const std::string& entry) const { return get_data_path(entry, PlaceholderMap<char>()); }

// An entry without a path gives the data folder alone, not an empty string.
std::string Skin::get_data_path(const std::string& entry, const PlaceholderMap<char>& map) const
{
    std::string value = get_string(entry, "path", "");
    map.apply(value);
    return skin_data_folder() + value;
}

// The reference is good until the skin is replaced or destroyed, so ask again rather than keep it
// across create_skin or destroy_skin.
Skin& get_skin() { return main_skin ? *main_skin : empty_skin(false); }

Skin& get_common_skin() { return common_skin ? *common_skin : empty_skin(true); }

void create_skin(Kite::ResourceManager* manager)
{
    // The old skin stays current while the new one is read, and stays when reading fails.
    auto skin = std::make_unique<Skin>(manager, skin_path().c_str(), skin_language().c_str(), skin_text_path().c_str());
    // The local now holds the old skin, which is destroyed on return, when get_skin already gives
    // the new one.
    std::swap(main_skin, skin);
}

// The flag picks the constructor that reads no manifest, and the empty text path leaves this skin
// without texts.
void create_common_skin(Kite::ResourceManager* manager)
{
    auto skin = std::make_unique<Skin>(manager, common_skin_path().c_str(), skin_language().c_str(), "", true);
    std::swap(common_skin, skin);
}

// The new skin is already current when the group loads, so it stays installed if load_resources
// throws.
void create_skin_and_load(Kite::ResourceManager* manager, const std::string& group)
{
    create_skin(manager);
    main_skin->load_resources(group);
}

void create_common_skin_and_load(Kite::ResourceManager* manager, const std::string& group)
{
    create_common_skin(manager);
    common_skin->load_resources(group);
}

// Moved out first, so main_skin is already null while the destructor runs, and a get_skin call
// made from there gets the empty skin.
void destroy_skin() { std::unique_ptr<Skin> skin = std::move(main_skin); }

void destroy_common_skin() { std::unique_ptr<Skin> skin = std::move(common_skin); }

void set_screen_size(int width, int height)
{
    screen_size[0] = width;
    screen_size[1] = height;
}

// Points at the static pair, width then height, so a kept pointer sees later changes. Both are 0
// until set_screen_size is called.
const int* get_screen_size() { return screen_size; }

void testing::set_image_loader(ImageLoader loader) { image_loader_hook() = std::move(loader); }

// Takes no lock itself: add_path_font and set_animation_data hold the map's own lock around their
// writes.
struct SkinAccess {
    static std::map<std::string, std::shared_ptr<Kite::Font>>& fonts(Skin& skin) { return skin.fonts_; }
    static std::map<std::string, std::wstring>& values(Skin& skin) { return skin.values_; }
    static std::map<std::string, std::shared_ptr<AnimationData>>& frame_data(Skin& skin) { return skin.frame_data_; }
    static const xml::PugiXmlNodeReader& texts(const Skin& skin) { return skin.texts_; }
};

// Attribute names in document order. An element that does not exist gives an empty list, as
// pugixml's null node tests false.
std::vector<std::string> testing::text_names(const Skin& skin, const std::string& element_path)
{
    std::vector<std::string> names;
    if (const pugi::xml_node element = SkinAccess::texts(skin).node(element_path))
        for (const pugi::xml_attribute attribute : element.attributes())
            names.emplace_back(attribute.name());
    return names;
}

namespace {

testing::SkinTables& tables_of(bool common)
{
    static testing::SkinTables main_tables;
    static testing::SkinTables common_tables;
    return common ? common_tables : main_tables;
}

} // namespace

// Builds the key as read_value_map does, so find_value cannot tell it from a value read from a
// document. skin must be set, which reset_skins, clear_skins and testing_tables each see to.
void testing::SkinTables::set_value(const std::string& entry, const std::string& name, const std::wstring& value)
{
    SkinAccess::values(*skin)[entry + "/@" + name] = value;
}

void testing::SkinTables::add_path_font(const std::string& path, const std::shared_ptr<Kite::Font>& font)
{
    Kite::CritSectLock lock(image_lock);
    // Normalised as get_font normalises its argument; with the raw path, any capital letter or
    // backslash would hide the font.
    SkinAccess::fonts(*skin)[normalise_font_path(path)] = font;
}

// The key is used exactly as given, since frame data paths are not normalised on lookup.
void testing::SkinTables::set_animation_data(const std::string& path, const std::shared_ptr<AnimationData>& data)
{
    Kite::CritSectLock lock(frame_data_lock);
    SkinAccess::frame_data(*skin)[path] = data;
}

// Installs two fresh skins with empty managers and no documents. Passing common for both picks the
// constructor that reads no manifest, for the main skin as well.
void testing::reset_skins()
{
    clear_skins();
    for (bool common : {false, true}) {
        SkinTables& tables = tables_of(common);
        tables.manager_ptr = std::make_unique<SkinResourceManager>();
        std::unique_ptr<Skin>& slot = common ? common_skin : main_skin;
        slot = std::make_unique<Skin>(tables.manager_ptr.get(), "", "", "", common);
        tables.skin = slot.get();
    }
    // The tables are searched at each call, main before common, so pictures may be added after the
    // reset. Add one before its path is first asked for, though, as get_image caches a miss.
    set_image_loader([](const std::string& path) -> std::shared_ptr<Kite::Image> {
        for (bool common : {false, true}) {
            const SkinTables& tables = tables_of(common);
            const auto at = tables.path_images.find(path);
            if (at != tables.path_images.end())
                return at->second;
        }
        return nullptr;
    });
}

// Skins go before their managers are replaced, because a skin keeps a plain pointer to its
// manager.
void testing::clear_skins()
{
    set_image_loader(ImageLoader());
    main_skin.reset();
    common_skin.reset();
    for (bool common : {false, true}) {
        SkinTables& tables = tables_of(common);
        // Points at the empty skin, since the skin it pointed to has just been destroyed.
        tables.skin = &empty_skin(common);
        tables.path_images.clear();
        tables.manager_ptr = std::make_unique<SkinResourceManager>();
    }
}

// Tables are chosen by the skin's common flag, not by the object itself. The skin passed in is
// recorded only when none has been recorded yet.
testing::SkinTables& testing_tables(Skin& skin)
{
    testing::SkinTables& tables = tables_of(skin.is_common());
    if (!tables.skin)
        tables.skin = &skin;
    return tables;
}

// The "psi" value is taken relative to "data/", not to skin_data_folder(), and no placeholders are
// filled in.
ParticleEffectInfo Skin::get_particles(const std::string& entry) const
{
    ParticleEffectInfo info;
    info.load("data/" + get_string(entry, "psi", ""));
    return info;
}

} // namespace oxlin::kite
