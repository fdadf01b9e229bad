#pragma once
// The game tests' data folder: a fixture that writes the game's documents (the common and language property files,
// the location documents under "xml/locations/") into a scratch folder, works in that folder, and hands them to
// the managers the game reads. Later game tests add their documents through write_document.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "appframework/codecs/image_files.h"
#include "appframework/image/memory_image.h"
#include "game/services/game_documents_testing.h"
#include "game/items/items_testing.h"
#include "game/items/water_testing.h"
#include "game/services/common_param_testing.h"
#include "game/vira/ridge_rectangle_holder.h"
#include "oxlin_kite/gui/skins/skin_testing.h"
#include "oxlin_kite/sound/sound_api_testing.h"
#include "tests/game/vira/field_support.h"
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
        oxlin::kite::testing::reset_skins();
        oxlin::brackenfold::testing::reset_water_price();
        oxlin::brackenfold::testing::reset_item_caches();
    }
    void TearDown() override
    {
        oxlin::brackenfold::RidgeRectangleHolder::set_current_location("");
        oxlin::brackenfold::testing::reset_item_caches();
        oxlin::kite::testing::reset_skins();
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

    // A game table of the property documents ("product", "vegetation", "bugs"): a "<root>" document of its own.
    void write_table(const std::string& id, const std::string& root_body)
    {
        const std::string name = "xml/" + id + "_table.xml";
        dir.write(name, "<root>" + root_body + "</root>");
        selecter.register_property_manager(id, (dir.path() / name).string());
    }

    // The items document with the weapon a new game starts with; tests that need more write their own.
    void write_default_items()
    {
        write_document("locations/items.xml", R"(<weapons><simple_sword attack="1.5" price="0"/></weapons>
<items><water price="3"/></items>)");
    }

    // The first location's farm document: static and dynamic obstacles, two barrel and two box slots, the
    // vegetations for sale and the well, with the storages' pictures in the main skin.
    void write_location_1()
    {
        // Every farm is made by a game, and a new game needs its weapon.
        write_default_items();
        write_document("locations/location_1.xml", R"(<vira time="30">
  <obstacle position="100 100" dimensions="50 20" image="tree" draw_priority_offset="5"/>
  <dynamic_obstacle name="barrel_1" position="600 400" dimensions="40 40"/>
  <dynamic_obstacle name="barrel_2" position="650 400" dimensions="40 40"/>
  <dynamic_obstacle name="box_1" position="500 500" dimensions="40 40"/>
  <dynamic_obstacle name="box_2" position="550 500" dimensions="40 40"/>
  <water_storage>
    <slot object="barrel_1" position="600 380" progress_height="40" capacity="10" price="100"/>
    <slot object="barrel_2" position="650 380" progress_height="40" capacity="10" price="200"/>
  </water_storage>
  <product_storage>
    <slot object="box_1" position="500 480" progress_height="30" capacity="2" price="50"/>
    <slot object="box_2" position="550 480" progress_height="30" capacity="3" price="80"/>
  </product_storage>
  <buy_vegetation_set vegetations="rose; tulip"/>
  <well_object well="well_1" pail="pail_1"/>
</vira>)");
        for (const char* object : {"barrel_1", "barrel_2"})
            add_storage_images("root/water_storage/", object, "/barrel", "/water", 40, 60);
        for (const char* object : {"box_1", "box_2"})
            add_storage_images("root/product_storage/", object, "/storage", "/content", 30, 40);
    }

    // A storage unit's three flat pictures, read from PNG files: the back, the content and an opaque mask, all
    // w x h.
    void add_storage_images(const std::string& root, const std::string& object, const char* back, const char* content,
                            int w, int h)
    {
        auto& tables = oxlin::kite::testing_tables(oxlin::kite::get_skin());
        tables.add_image(root + object + back, flat_png(object + "_back", w, h, field_test::argb(255, 90, 60, 30)));
        tables.add_image(root + object + content,
                         flat_png(object + "_content", w, h, field_test::argb(255, 20, 40, 200)));
        tables.add_image(root + object + "/mask",
                         flat_png(object + "_mask", w, h, field_test::argb(255, 255, 255, 255)));
    }

    // The skin pictures of the farm HUD that a farm-day screen builds: each pail's mask, water and pail (40 x 60),
    // the weather dial's frames, pointer and weather kinds, and the panel's two icons.
    void add_hud_images(std::initializer_list<const char*> pails = {"well_1", "pail_1"})
    {
        auto& tables = oxlin::kite::testing_tables(oxlin::kite::get_skin());
        for (const char* pail : pails)
            for (const char* part : {"/mask", "/water", "/pail"})
                tables.add_image(std::string("root/") + pail + part, flat_image(40, 60, 0xFF3070A0u));
        for (const char* part : {"back", "fore", "small_back", "small_fore", "pointer", "normal", "sun", "rain"})
            tables.add_image(std::string("root/whether_time_ctrl/") + part, flat_image(20, 20, 0xFF808080u));
        for (const char* icon : {"root/shop_items/water", "root/shop_items/p_romashka_1"})
            tables.add_image(icon, flat_image(16, 16, 0xFF20A020u));
    }

    // A picture of one colour made in memory.
    static std::shared_ptr<Kite::MemoryImage> flat_image(int w, int h, std::uint32_t colour)
    {
        auto image = std::make_shared<Kite::MemoryImage>();
        image->Create(w, h);
        std::uint32_t* bits = image->GetBits();
        std::fill(bits, bits + static_cast<std::size_t>(w) * static_cast<std::size_t>(h), colour);
        image->BitsChanged();
        return image;
    }

    // A picture of one colour written as "pictures/<name>.png" and read back.
    std::shared_ptr<Kite::MemoryImage> flat_png(const std::string& name, int w, int h, std::uint32_t colour)
    {
        std::filesystem::create_directories(dir.path() / "pictures");
        const std::string path = (dir.path() / "pictures" / (name + ".png")).string();
        ImageLib::Image picture;
        picture.width = w;
        picture.height = h;
        picture.pixels = new std::uint32_t[static_cast<std::size_t>(w) * static_cast<std::size_t>(h)];
        std::fill(picture.pixels, picture.pixels + static_cast<std::size_t>(w) * h, colour);
        EXPECT_TRUE(ImageLib::WritePNGImage(path, picture));
        std::unique_ptr<ImageLib::Image> read(ImageLib::GetPNGImage(path));
        auto image = std::make_shared<Kite::MemoryImage>();
        if (read && read->pixels)
            image->SetBits(read->pixels, read->width, read->height, true);
        EXPECT_EQ(image->GetWidth(), w) << path;
        return image;
    }

private:
    std::filesystem::path previous_folder_;
};

} // namespace game_test
