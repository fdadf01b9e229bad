#pragma once
// Test hooks of the skins: the tables behind a skin, which tests fill, and a reset of both skins.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "oxlin/kite/gui/skins/skin.h"

namespace oxlin::kite {

namespace testing {

struct SkinTables {
    // Keyed by entry + "/@" + attribute name.
    std::map<std::string, std::wstring> values;
    std::map<std::string, std::wstring> texts;
    std::map<std::string, std::shared_ptr<Kite::Image>> images;      // by manifest id
    std::map<std::string, std::shared_ptr<Kite::Image>> path_images; // by file path
    std::map<std::string, std::shared_ptr<Kite::Font>> fonts;        // by manifest id
    std::map<std::string, std::shared_ptr<Kite::Font>> path_fonts;   // by file path
    // Every font asked for, by id ("id:" + id) and by path ("path:" + path), in order.
    std::vector<std::string> font_lookups;
    std::map<const Kite::Image*, std::shared_ptr<AnimationData>> animation_data;
    // The groups asked for by load_resources and unload_resources, in order.
    std::vector<std::string> loaded_groups;
    std::vector<std::string> unloaded_groups;

    void set_value(const std::string& entry, const std::string& name, const std::wstring& value)
    {
        values[entry + "/@" + name] = value;
    }
};

// Empties the tables of both skins.
void reset_skins();

} // namespace testing

testing::SkinTables& testing_tables(Skin& skin);

} // namespace oxlin::kite
