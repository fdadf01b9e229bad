#pragma once
// The game tests' data folder: a fixture that writes the game's documents (the common and language property files,
// the location documents under "xml/locations/") into a scratch folder, works in that folder, and hands them to
// the managers the game reads. Later game tests add their documents through write_document.
#include <filesystem>
#include <string>

#include "game/app/game_documents_testing.h"
#include "game/session/common_param_testing.h"
#include "oxlin/kite/sound/sound_api_testing.h"
#include "tests/kite_base/properties/property_test_support.h"

namespace game_test {

class GameData : public properties_test::SelecterTest {
protected:
    void SetUp() override
    {
        SelecterTest::SetUp();
        previous_folder_ = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
        oxlin::brackenfold::testing::reset_game_documents();
        oxlin::brackenfold::testing::reset_common_param();
        oxlin::kite::testing::reset_sound_api();
    }
    void TearDown() override
    {
        oxlin::kite::testing::reset_sound_api();
        oxlin::brackenfold::testing::reset_common_param();
        oxlin::brackenfold::testing::reset_game_documents();
        std::filesystem::current_path(previous_folder_);
        SelecterTest::TearDown();
    }

    // The property files: the common one ("xml/properties.xml") and the language one ("xml/properties_en.xml"),
    // each a "<root>" document; "" writes no file.
    void write_properties(const std::string& common_root_body, const std::string& lang_root_body)
    {
        register_files(common_root_body.empty() ? "" : "<root>" + common_root_body + "</root>",
                       lang_root_body.empty() ? "" : "<root>" + lang_root_body + "</root>");
    }

    // A document of the data folder, e.g. write_document("locations/skills.xml", "<exp_levels>...").
    void write_document(const std::string& name_in_xml, const std::string& text)
    {
        dir.write("xml/" + name_in_xml, text);
    }

private:
    std::filesystem::path previous_folder_;
};

} // namespace game_test
