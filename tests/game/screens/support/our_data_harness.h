#pragma once
// The screen harness on our own data set: the built paks, config/ and publisher/ of the program's folder copied
// (hard-linked where the file system allows) into the scratch folder, the documents read from "xml.pak" only, the
// run's own archive table published for the test's length, and the real skins, texts and layouts made from the
// paks as the program's start-up makes them. The settings the skins are made from are put back afterwards.
#include <filesystem>
#include <memory>
#include <string>

#include "appframework/pak/pak_interface.h"
#include "appframework/pak/pak_reader.h"
#include "game/session/game.h"
#include "game/session/game_session.h"
#include "game/session/saved_games.h"
#include "game/session/users.h"
#include "oxlin_kite/app/app_paths.h"
#include "oxlin_kite/app/app_paths_testing.h"
#include "oxlin/utils/path_utils.h"
#include "kite_base/config/skin_settings.h"
#include "oxlin_kite/gui/controls/statics.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "kite_base/properties/property_manager_selecter.h"
#include "oxlin_kite/resources/resource_manager.h"
#include "tests/game/screens/support/screen_harness.h"

#ifdef OX_BRACKENFOLD_PATH

namespace oxlin::brackenfold::testing {

// The settings the skins are made from, as they stood before the test.
struct SkinSettings {
    std::string skin = skin_path();
    std::string common = common_skin_path();
    std::string language = skin_language();
    std::string texts = skin_text_path();
    std::string manifest = resource_manifest_path();
    void restore() const
    {
        set_skin_path(skin);
        set_common_skin_path(common);
        set_skin_language(language);
        set_skin_text_path(texts);
        set_resource_manifest_path(manifest);
    }
};

class OurDataHarness : public ScreenHarness {
protected:
    void SetUp() override
    {
        ScreenHarness::SetUp();
        namespace fs = std::filesystem;
        const fs::path bin = fs::path(OX_BRACKENFOLD_PATH).parent_path();
        ASSERT_TRUE(fs::exists(bin / "xml.pak")) << "the data set is not built beside " << bin;
        for (const char* name : {"main.pak", "xml.pak", "config", "publisher"}) {
            std::error_code linked;
            fs::copy(bin / name, dir.path() / name, fs::copy_options::recursive | fs::copy_options::create_hard_links,
                     linked);
            if (linked)
                fs::copy(bin / name, dir.path() / name, fs::copy_options::recursive);
        }
        // Only the paks hold the documents: the harness's own property files go, and the harness's application
        // reads the two property files of the pak from the folder, where it looks for them.
        fs::remove_all(dir.path() / "xml");
        // The run's own archive table, published for its length: the paks must not outlive it.
        previous_paks_ = publish_pak_interface(&paks_);
        if (previous_paks_ == &paks_)
            previous_paks_ = nullptr;
        ASSERT_EQ(kite::pak_interface(), &paks_);
        ASSERT_TRUE(paks_.AddPakFile((dir.path() / "xml.pak").string()));
        for (const char* name : {"xml/properties.xml", "xml/properties_en.xml"})
            dir.write(name, from_pak(name));
    }
    // The owner's screens and session go first; then the skins, the settings, the harness and the archive table.
    void TearDown() override
    {
        kite::testing::reset_skins();
        settings_.restore();
        ScreenHarness::TearDown();
        publish_pak_interface(previous_paks_);
    }

    // The start-up's skins on the harness's application: the main skin with the group "Common" (and the loading
    // screen's own group when asked), the common skin, and the game tables.
    void make_our_skins(bool with_loading_group = false)
    {
        launch();
        kite::testing::clear_skins();
        set_skin_path("xml/en/skin_en.xml");
        set_skin_language("en");
        set_skin_text_path("xml/en/en.xml");
        set_resource_manifest_path("xml/resource.xml");
        kite::set_screen_size(800, 600);
        kite::create_skin_and_load(app.resource_manager(), "Common");
        if (with_loading_group)
            app.resource_manager()->LoadResources("loading");
        set_common_skin_path("xml/common_skin.xml");
        kite::create_common_skin(app.resource_manager());
        if (auto* selecter = kite::property_manager_selecter()) {
            selecter->register_property_manager("vegetation", "xml/vegetation.xml");
            selecter->register_property_manager("bugs", "xml/bugs.xml");
            selecter->register_property_manager("product", "xml/product.xml");
        }
    }

    // The start-up's skins, then a session on the harness's application with the player "anna" in a new game on
    // location_1; each run takes a publisher name of its own, so that its profiles start empty.
    std::unique_ptr<GameSession> start_anna_game(const std::string& publisher)
    {
        make_our_skins();
        if (Kite::GetRoamingAppDataPath().empty())
            Kite::SetAppDataSubFolder("\\Oxlinworks\\Brackenfold\\");
        kite::testing::reset_app_paths();
        static int run = 0;
        kite::set_publisher_name(publisher + "_" + std::to_string(++run));
        auto session = std::make_unique<GameSession>(&app);
        auto anna = session->users().create_user("anna");
        session->users().save_user(anna);
        session->select_user(anna);
        session->saved_games()->new_game("adventure");
        Game* game = session->game();
        EXPECT_NE(game, nullptr);
        if (game != nullptr) {
            game->attach_session(session.get());
            game->set_location("location_1");
        }
        return session;
    }

    static std::string from_pak(const std::string& name)
    {
        Kite::PakReader file;
        EXPECT_TRUE(file.open(name)) << name;
        std::string bytes;
        char buffer[4096];
        for (int n; (n = file.read(buffer, 1, sizeof buffer)) > 0;)
            bytes.append(buffer, static_cast<std::size_t>(n));
        return bytes;
    }

private:
    PakInterface paks_;
    PakInterface* previous_paks_ = nullptr;
    SkinSettings settings_;
};

// Our skins as the start-up makes them, static texts taking their font and colour from the layout properties as
// the program has it, and a session on the harness's application; the screens go before the session.
class OurDataSession : public OurDataHarness {
protected:
    void SetUp() override
    {
        OurDataHarness::SetUp();
        kite::set_text_property_mode(true);
        make_our_skins();
        session = std::make_unique<GameSession>(&app);
    }
    void TearDown() override
    {
        system().reset();
        session.reset();
        OurDataHarness::TearDown();
        kite::set_text_property_mode(false);
    }

    std::unique_ptr<GameSession> session;
};

} // namespace oxlin::brackenfold::testing

#endif
