/*
 * Checks a built data set against what the game's code and documents ask of it. Faults are
 * gathered as misses in the DataSet, which also keeps the set of files something refers to, and
 * both grow as the checks run. The helpers in detail read the manifest and the skins and follow a
 * name to its file, and the checks for the manifest and the skins use them. After most faults a
 * check goes on, so one run can report many. The final step of lint turns each file without a
 * reference into a miss, so it depends on all the steps before it.
 */
#include "tests/data/support/data_lint.h"
#include "tests/data/support/data_lint_detail.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <iterator>
#include <map>

#include "appframework/fonts/font_data.h"
#include "appframework/fonts/font_host.h"
#include "appframework/fonts/image_font.h"
#include "animation/file/animation.h"
#include "animation/file/animation_loading.h"
#include "animation/scene/object.h"
#include "animation/scene/texture_cache.h"

namespace data_test {

namespace detail {

// The attribute at "a/b/@c" of a document ("" when missing).
std::string value_at(const pugi::xml_document& doc, const std::string& path)
{
    // Splits at the last "/@": "root/main_menu/backgroundA3D-image/@path" gives the element's path
    // and the attribute "path". The path must hold that mark. A missing element, a missing
    // attribute and an empty value all come back as "", so a caller cannot tell them apart.
    const std::size_t at = path.rfind("/@");
    const pugi::xml_node node = doc.first_element_by_path(path.substr(0, at).c_str());
    return node ? node.attribute(path.substr(at + 2).c_str()).value() : "";
}

std::string element_path(pugi::xml_node node)
{
    // Climbs from the node to the document, which is not an element and so ends the loop, and puts
    // each name in front of the path. The logo element under the root comes out as "root/logo",
    // and a null node gives "".
    std::string path;
    for (; node && node.type() == pugi::node_element; node = node.parent())
        path = path.empty() ? std::string(node.name()) : std::string(node.name()) + "/" + path;
    return path;
}

std::set<std::string> children_names(const pugi::xml_node& node)
{
    // Being a set, it holds a repeated name once; comments and text are passed over, and a null
    // node gives an empty set.
    std::set<std::string> names;
    for (pugi::xml_node child : node.children())
        if (child.type() == pugi::node_element)
            names.insert(child.name());
    return names;
}

// The manifest's ids by kind ("Image", "Sound", "Font").
std::map<std::string, std::set<std::string>> manifest_ids(DataSet& data)
{
    std::map<std::string, std::set<std::string>> ids;
    const pugi::xml_node root = data.document(manifest_doc).child("ResourceManifest");
    // These stand outside the loop over the groups, so a prefix set in one group holds for the
    // following ones until another SetDefaults replaces it.
    std::string default_path, prefix;
    for (pugi::xml_node group : root.children("Resources"))
        for (pugi::xml_node entry : group.children()) {
            const std::string kind = entry.name();
            if (kind == "SetDefaults") {
                if (pugi::xml_attribute p = entry.attribute("path")) {
                    default_path = p.value();
                    if (!default_path.empty() && (default_path.back() == '/' || default_path.back() == '\\'))
                        default_path.pop_back();
                    default_path += "/";
                }
                if (pugi::xml_attribute p = entry.attribute("idprefix"))
                    prefix = p.value();
                continue;
            }
            std::string id = entry.attribute("id").value();
            // An entry without an id takes its file's name without folder and ending:
            // "sounds/tick.wav" becomes "tick", and the prefix goes in front as it does for a
            // written id. A name without a dot is kept whole.
            if (id.empty()) {
                std::string path = entry.attribute("path").value();
                path = path.substr(path.find_last_of("/\\") + 1);
                id = path.substr(0, path.rfind('.'));
            }
            ids[kind].insert(prefix + id);
        }
    return ids;
}

// Marks and checks the textures an animation file names (they load from the animation's own folder).
void lint_a3d(DataSet& data, const std::string& file, const std::string& where)
{
    const std::optional<std::string> bytes = data.read(file);
    if (!bytes) {
        data.miss(where + ": the animation " + file + " is missing");
        return;
    }
    // Both names come from the file's own path: "data/anims/menu_background.a3d" gives the folder
    // "data/anims/" and the sound list "data/anims/menu_background.snd".
    const std::string folder = file.substr(0, file.rfind('/') + 1);
    // Its sound list, which the loader reads beside it.
    const std::string sound_list = file.substr(0, file.rfind('.')) + ".snd";
    // The list is optional, so its absence is no miss; it only needs a mark when it is there.
    if (data.has(sound_list))
        data.reference(sound_list);
    // The animation loads, and every map that names a texture has its picture (read afresh, not from a cache an
    // earlier data set filled).
    oxlin::kite::a3d::TextureCache::instance().clear();
    if (const auto animation = oxlin::kite::a3d::create_animation_default(file, 2); !animation) {
        data.miss(where + ": the animation " + file + " does not load");
    } else {
        // The file can load although a texture does not, so every object's two maps are looked at.
        // A map without a texture name is fine; one with a name but no image is a miss.
        for (const auto& object : animation->objects)
            for (const auto* map : {&object->material().map(), &object->material().second_map()})
                if (!map->texture_name().empty() && !map->image())
                    data.miss(file + ": the texture " + map->texture_name() + " does not load");
    }
    // Each run of name characters that ends in ".png".
    auto name_char = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '/' || c == '-';
    };
    // The loaded objects show whether a texture came up; this pass over the raw bytes finds the
    // file names, so the pictures can be marked. From each ".png" it walks back while the bytes
    // can belong to a name, so a zero byte or a quote before "cloud.png" ends the walk. Capitals
    // are not among the name characters.
    for (std::size_t at = bytes->find(".png"); at != std::string::npos; at = bytes->find(".png", at + 4)) {
        std::size_t start = at;
        while (start > 0 && name_char((*bytes)[start - 1]))
            --start;
        // A bare ".png" with no name before it refers to nothing.
        if (start == at)
            continue;
        const std::string texture = bytes->substr(start, at + 4 - start);
        if (data.has(folder + texture))
            data.reference(folder + texture);
        else
            data.miss(file + ": the texture " + texture + " is not in " + folder);
    }
}

// A skin "path" value: a picture or a sound under "data/", an animation file, or a file named exactly.
void lint_skin_path(DataSet& data, const std::string& value, const std::string& where)
{
    // Skin values are relative to "data/". The animation ending is tested first, since such a file
    // brings its own textures and sound list to check. The other kinds are tried in turn, and the
    // exact name comes last, so a value without an ending can still match a picture, a button or a
    // sound.
    const std::string file = "data/" + value;
    if (value.ends_with(".a3d")) {
        data.reference(file);
        lint_a3d(data, file, where);
        return;
    }
    if (!data.resolve_image(file).empty() || data.resolve_button(file) || !data.resolve_sound(file).empty())
        return;
    if (data.has(file))
        data.reference(file);
    else
        data.miss(where + ": path \"" + value + "\" names no file");
}

// The manifest's images by id, with their paths as the catalogue completes them.
std::map<std::string, std::string> manifest_images(DataSet& data)
{
    // Reads the defaults in the way manifest_ids does, but keeps only images with a written id. A
    // path that begins with "!" stays as it is; others get the default folder in front, so "logo"
    // under "data/images" becomes "data/images/logo". If an id stands twice, the later entry wins.
    std::map<std::string, std::string> images;
    std::string default_path, prefix;
    for (pugi::xml_node group : data.document(manifest_doc).child("ResourceManifest").children("Resources"))
        for (pugi::xml_node entry : group.children()) {
            if (std::string(entry.name()) == "SetDefaults") {
                if (pugi::xml_attribute p = entry.attribute("path")) {
                    default_path = p.value();
                    if (!default_path.empty() && (default_path.back() == '/' || default_path.back() == '\\'))
                        default_path.pop_back();
                    default_path += "/";
                }
                if (pugi::xml_attribute p = entry.attribute("idprefix"))
                    prefix = p.value();
            } else if (std::string(entry.name()) == "Image" && entry.attribute("id")) {
                const std::string path = entry.attribute("path").value();
                images[prefix + entry.attribute("id").value()] = path.rfind('!', 0) == 0 ? path : default_path + path;
            }
        }
    return images;
}

// A picture the game asks the skin for by name: the manifest image of that id (as `Skin::image` finds it), else
// the skin entry's "path"; the file it resolves to, or "" (reported).
std::string skin_image(DataSet& data, const std::string& entry, const std::string& where)
{
    const std::map<std::string, std::string> images = manifest_images(data);
    // The manifest decides once it has the id: if its picture is missing, that is reported and the
    // skin is not tried, so a broken manifest entry cannot hide behind a skin entry of the same
    // name.
    if (const auto found = images.find(entry); found != images.end()) {
        const std::string file = data.resolve_image(found->second);
        if (file.empty())
            data.miss(where + ": the manifest image " + entry + " (\"" + found->second + "\") is missing");
        return file;
    }
    // The name serves here as an element path in the skin document, so it must be written from the
    // root down.
    const std::string value = value_at(data.document(skin_doc), entry + "/@path");
    if (value.empty()) {
        data.miss(where + ": neither the manifest nor the skin has the picture " + entry);
        return {};
    }
    const std::string file = data.resolve_image("data/" + value);
    if (file.empty())
        data.miss(where + ": the picture of " + entry + " (\"" + value + "\") is missing");
    return file;
}

void lint_font_descriptor(DataSet& data, const std::string& file, const std::string& where)
{
    const std::optional<std::string> bytes = data.read(file);
    if (!bytes) {
        data.miss(where + ": the font " + file + " is missing");
        return;
    }
    data.reference(file);
    // Loading the descriptor with the framework's own font class finds errors in its commands that
    // a search through the text would not. The scan below is still needed, to learn which glyph
    // pictures it uses.
    Kite::ImageFont font(Kite::GetGlobalFontHost(), file);
    if (font.mFontData == nullptr || !font.mFontData->IsLoaded())
        data.miss(where + ": the font " + file + " does not load as an image font");
    // Its glyph images, named beside it by "LayerSetImage".
    std::string text;
    // The descriptor holds two bytes for each character, the low one first. A leading FF FE mark
    // is skipped, then the first byte of each pair is taken, so 4C 00 becomes "L". Values from 128
    // up become "?", and an odd last byte is dropped. This is enough for commands and file names
    // in plain ASCII.
    for (std::size_t i = bytes->rfind("\xFF\xFE", 0) == 0 ? 2 : 0; i + 1 < bytes->size(); i += 2)
        text += static_cast<char>(static_cast<unsigned char>((*bytes)[i]) < 128 ? (*bytes)[i] : '?');
    // "LayerSetImage <layer> '<file>'".
    const std::string folder = file.substr(0, file.rfind('/') + 1);
    const std::string command = "LayerSetImage";
    for (std::size_t at = text.find(command); at != std::string::npos; at = text.find(command, at + 1)) {
        std::size_t i = at + command.size();
        const std::size_t layer = text.find_first_not_of(' ', i);
        // With no blank after the command, the match is only the start of a longer word, so it is
        // passed over.
        if (layer == i || layer == std::string::npos)
            continue;
        i = layer;
        while (i < text.size() && (std::isalpha(static_cast<unsigned char>(text[i])) || text[i] == '_'))
            ++i;
        const std::size_t quote = text.find_first_not_of(' ', i);
        // The layer must be letters or underscores, then blanks, then a quote. For "LayerSetImage
        // Main 'title.png'" the layer is "Main" and the name is read from behind the quote.
        // Anything else, such as a definition of the command or a layer with a digit, is skipped
        // without a miss.
        if (i == layer || quote == i || quote == std::string::npos || text[quote] != '\'')
            continue;
        const std::size_t end = text.find('\'', quote + 1);
        if (end == std::string::npos || end == quote + 1)
            continue;
        const std::string image = text.substr(quote + 1, end - quote - 1);
        // The name is looked up exactly as written, with its ending, in the descriptor's own
        // folder.
        if (data.has(folder + image))
            data.reference(folder + image);
        else
            data.miss(file + ": its image " + image + " is missing");
    }
}

int to_int(const pugi::xml_node& node, const char* key, int fallback)
{
    const pugi::xml_attribute a = node.attribute(key);
    return a ? a.as_int(fallback) : fallback;
}

} // namespace detail

using namespace detail;

void lint_manifest(DataSet& data)
{
    const pugi::xml_document& doc = data.document(manifest_doc);
    const pugi::xml_node root = doc.child("ResourceManifest");
    // Without the root, the loop below has nothing to walk, and the check for the main font at the
    // end reports a miss as well.
    if (!root)
        data.miss(std::string(manifest_doc) + ": the root is not ResourceManifest");
    std::string default_path;
    for (pugi::xml_node group : root.children()) {
        if (std::string(group.name()) != "Resources" || std::string(group.attribute("id").value()).empty()) {
            data.miss(std::string(manifest_doc) + ": <" + group.name() + "> is not a group with an id");
            continue;
        }
        for (pugi::xml_node entry : group.children()) {
            const std::string kind = entry.name();
            const std::string where = std::string(manifest_doc) + " group " + group.attribute("id").value();
            if (kind == "SetDefaults") {
                default_path = entry.attribute("path").value();
                if (!default_path.empty() && (default_path.back() == '/' || default_path.back() == '\\'))
                    default_path.pop_back();
                default_path += "/";
                continue;
            }
            const std::string raw = entry.attribute("path").value();
            if (raw.empty()) {
                data.miss(where + ": <" + kind + "> has no path");
                continue;
            }
            // A system font has no file to look for, but it does need a size of at least 1, and a
            // missing size counts as 0.
            if (kind == "Font" && raw.rfind("!sys:", 0) == 0) {
                if (entry.attribute("size").as_int(0) < 1)
                    data.miss(where + ": the system font " + raw + " has no size");
                continue;
            }
            // The empty path was turned away above, so reading the first character is fine here. A
            // leading "!" keeps the default folder from being put in front.
            const std::string path = raw[0] == '!' ? raw : default_path + raw;
            // An image or a sound that is found makes its own condition false and falls through
            // the chain, so the last condition has to rule both kinds out again; otherwise each
            // good entry would be called unknown.
            if (kind == "Image" && data.resolve_image(path).empty())
                data.miss(where + ": the image " + path + " is missing");
            else if (kind == "Sound" && data.resolve_sound(path).empty())
                data.miss(where + ": the sound " + path + " is missing");
            else if (kind == "Font")
                lint_font_descriptor(data, path, where);
            else if (kind != "Image" && kind != "Sound")
                data.miss(where + ": unknown entry <" + kind + ">");
        }
    }
    if (!manifest_ids(data)["Font"].count("FONT_MAIN_12"))
        data.miss(std::string(manifest_doc) + ": no font FONT_MAIN_12");
}

void lint_skins(DataSet& data)
{
    const std::map<std::string, std::set<std::string>> ids = manifest_ids(data);
    for (const char* name : {skin_doc, common_skin_doc}) {
        const pugi::xml_document& doc = data.document(name);
        // A std::function, because the walk calls itself for each child element. It visits the
        // whole document, so an attribute is checked at whatever depth it stands.
        std::function<void(const pugi::xml_node&)> walk = [&](const pugi::xml_node& node) {
            const std::string where = std::string(name) + " " + element_path(node);
            for (pugi::xml_attribute a : node.attributes()) {
                const std::string key = a.name(), value = a.value();
                if (key == "path" && !value.empty()) {
                    lint_skin_path(data, value, where);
                } else if (key == "psi") {
                    // A particle record must be exactly 128 bytes long, so a file that is there
                    // but cut short is told apart from one that is missing.
                    const std::optional<std::string> psi = data.read("data/" + value);
                    data.reference("data/" + value);
                    if (!psi)
                        data.miss(where + ": psi \"" + value + "\" names no file");
                    else if (psi->size() != 128)
                        data.miss(where + ": psi \"" + value + "\" is " + std::to_string(psi->size()) +
                                  " bytes, not 128");
                } else if (key == "id") {
                    // An id may belong to any kind of entry, image, sound or font, since the
                    // skin's attribute does not say which one it means.
                    bool known = false;
                    for (const auto& [kind, set] : ids)
                        known = known || set.count(value) != 0;
                    if (!known)
                        data.miss(where + ": id \"" + value + "\" is not in the manifest");
                }
            }
            for (pugi::xml_node child : node.children())
                if (child.type() == pugi::node_element)
                    walk(child);
        };
        walk(doc.document_element());
    }
    // The logo screen shows at least one logo; the main menu has its moving background.
    const pugi::xml_document& skin = data.document(skin_doc);
    if (children_names(skin.first_element_by_path("root/logo")).empty())
        data.miss(std::string(skin_doc) + ": no logo under root/logo");
    if (value_at(data.document(common_skin_doc), "root/main_menu/backgroundA3D-image/@path").empty())
        data.miss(std::string(common_skin_doc) + ": the main menu has no backgroundA3D-image");
}

void lint_unreferenced(DataSet& data)
{
    for (const std::string& file : data.files())
        if (!data.referenced().count(file))
            data.miss(file + ": in the data set, but nothing refers to it");
}

void lint(DataSet& data)
{
    lint_manifest(data);
    lint_skins(data);
    lint_texts(data);
    lint_properties(data);
    lint_tables(data);
    lint_items_and_locations(data);
    lint_quests(data);
    lint_sounds_and_music(data);
    lint_sound_quality(data);
    lint_names(data);
    lint_code_paths(data);
    // A check added after this call would come too late: files that only it refers to would
    // already be reported as unused.
    lint_unreferenced(data);
}

} // namespace data_test
