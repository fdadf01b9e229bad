#pragma once
// The skin tests' fixture: the common and the language property files in a scratch folder, skin and text
// documents written there, and skins made over them.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "kite_base/config/skin_settings.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "oxlin_kite/gui/skins/skin_testing.h"
#include "tests/kite_base/properties/property_test_support.h"

namespace skins_test {

class SkinTest : public properties_test::SelecterTest {
protected:
    void SetUp() override
    {
        SelecterTest::SetUp();
        register_files("<root/>", "<root/>");
    }
    void TearDown() override
    {
        oxlin::kite::testing::clear_skins();
        oxlin::kite::testing::set_image_loader(oxlin::kite::testing::ImageLoader());
        SelecterTest::TearDown();
    }

    // A main skin over these documents ("" for none), without a catalogue.
    std::unique_ptr<oxlin::kite::Skin> make_skin(const std::string& skin_xml, const std::string& text_xml = "")
    {
        const std::string skin_file = skin_xml.empty() ? "" : dir.write("skin.xml", skin_xml);
        text_file = text_xml.empty() ? (dir.path() / "texts.xml").string() : dir.write("texts.xml", text_xml);
        return std::make_unique<oxlin::kite::Skin>(nullptr, skin_file.c_str(), "en", text_file.c_str());
    }
    std::unique_ptr<oxlin::kite::Skin> make_common_skin(const std::string& skin_xml)
    {
        const std::string skin_file = dir.write("common_skin.xml", skin_xml);
        return std::make_unique<oxlin::kite::Skin>(nullptr, skin_file.c_str(), "en", "", true);
    }

    std::string text_file;
};

} // namespace skins_test
