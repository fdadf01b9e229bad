#pragma once
// Test hooks of the skins: a replaceable image loader in place of the application's, a resource catalogue whose
// records tests fill with loaded objects and which records group loads, and the tables of both installed skins,
// through which tests put values, texts, images, fonts and frame data into the real skin structures.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "appframework/resources/resource_manager.h"
#include "oxlin_kite/gui/skins/skin.h"

namespace oxlin::kite {

namespace testing {

using ImageLoader = std::function<std::shared_ptr<Kite::Image>(const std::string& path)>;
// Loads the skins' images by path instead of the application; an empty loader gives the application back.
void set_image_loader(ImageLoader loader);

// Records group loads and releases instead of loading; its records are added loaded.
class SkinResourceManager : public Kite::ResourceManager {
public:
    SkinResourceManager() : Kite::ResourceManager(nullptr) {}

    bool LoadResources(const std::string& group) override
    {
        loaded_groups.push_back(group);
        return true;
    }
    void DeleteResources(const std::string& group) override { unloaded_groups.push_back(group); }

    void add_image(const std::string& id, const std::shared_ptr<Kite::Image>& image, const std::string& path = "")
    {
        auto* res = new ImageRes;
        res->id = id;
        res->path = path;
        res->image = image;
        replace(images_, res);
    }
    void add_font(const std::string& id, const std::shared_ptr<Kite::Font>& font, const std::string& path = "")
    {
        auto* res = new FontRes;
        res->type = ResType_Font;
        res->id = id;
        res->path = path;
        res->font = font;
        replace(fonts_, res);
    }

    // As if the manifest no longer declared the picture.
    void remove_image(const std::string& id)
    {
        const auto at = images_.find(id);
        if (at == images_.end())
            return;
        delete at->second;
        images_.erase(at);
    }

    std::vector<std::string> loaded_groups;
    std::vector<std::string> unloaded_groups;

private:
    static void replace(ResMap& map, BaseRes* res)
    {
        BaseRes*& slot = map[res->id];
        delete slot;
        slot = res;
    }
};

// What a test puts into one of the installed skins. There is one for the main and one for the common skin, for
// the whole run; reset_skins empties them and gives them the new skins.
struct SkinTables {
    std::unique_ptr<SkinResourceManager> manager_ptr = std::make_unique<SkinResourceManager>();
    SkinResourceManager& manager() { return *manager_ptr; }
    // Handed out by the test image loader that reset_skins installs (the main skin's table first).
    std::map<std::string, std::shared_ptr<Kite::Image>> path_images;
    Skin* skin = nullptr;

    const std::vector<std::string>& loaded_groups() const { return manager_ptr->loaded_groups; }
    const std::vector<std::string>& unloaded_groups() const { return manager_ptr->unloaded_groups; }

    // As if the skin document held the attribute.
    void set_value(const std::string& entry, const std::string& name, const std::wstring& value);
    void set_text(const std::string& path, const std::wstring& text) { skin->set_text(path, text); }
    void add_image(const std::string& id, const std::shared_ptr<Kite::Image>& image) { manager().add_image(id, image); }
    void add_font(const std::string& id, const std::shared_ptr<Kite::Font>& font) { manager().add_font(id, font); }
    // A font the skin finds by its file path, as a loaded manifest font of that path.
    void add_path_font(const std::string& path, const std::shared_ptr<Kite::Font>& font);
    // Frame data for the image file path.
    void set_animation_data(const std::string& path, const std::shared_ptr<AnimationData>& data);
};

// Installs fresh main and common skins without documents over fresh tables, and the loader that serves the
// tables' path images.
void reset_skins();
// Removes the installed skins and the test loader.
void clear_skins();

// The names of the texts the skin's language document gives the element at the path (its attributes), in the
// document's order; none for a missing element.
std::vector<std::string> text_names(const Skin& skin, const std::string& element_path);
// While on, the paths of the texts read from any skin are kept ("<element>/@<name>" or "<element>"), so that a
// check can tell the texts a screen asked for from those its document merely holds.
void keep_text_reads(bool on);
bool text_was_read(const std::string& path);

} // namespace testing

// The tables of the main or the common skin.
testing::SkinTables& testing_tables(Skin& skin);

} // namespace oxlin::kite
