// What the game registers before main, in a program linked as brackenfold is (its layers whole): every factory key
// its saved games and animation files name, and the game starter the main menu asks for.
#include <gtest/gtest.h>

#include "game/session/game_session.h"
#include "oxlin/io/factory.h"

namespace {

TEST(Registrations, EveryGameFactoryKeyResolves)
{
    const char* const keys[] = {
        "class oxlin::brackenfold::Vegetation",         "class oxlin::brackenfold::Product",
        "class oxlin::brackenfold::Weapon",             "class oxlin::brackenfold::Water",
        "class oxlin::brackenfold::WellItem",           "class oxlin::brackenfold::UpgradeViraItem",
        "class oxlin::brackenfold::WaterStorageItem",   "class oxlin::brackenfold::ProductStorageItem",
        "class oxlin::brackenfold::QuestItem",          "class oxlin::brackenfold::DropProductController",
        "class oxlin::brackenfold::DropBugItemController", "class oxlin::brackenfold::ProductBouquetItem",
        "class oxlin::brackenfold::GameHolder",         "class oxlin::brackenfold::GatherProductEffectController",
    };
    for (const char* key : keys)
        EXPECT_NE(oxlin::AbstractFactory::find(key), nullptr) << key;
    // The bases get none.
    for (const char* key : {"class oxlin::brackenfold::InventoryItem", "class oxlin::brackenfold::BouquetItem"})
        EXPECT_EQ(oxlin::AbstractFactory::find(key), nullptr) << key;
    // The animation files' keys come with the layers below.
    EXPECT_NE(oxlin::AbstractFactory::find("class oxlin::g::VisibilityController"), nullptr);
}

TEST(Registrations, TheAdventureIsTheGameStarter)
{
    EXPECT_TRUE(oxlin::brackenfold::GameStarterRegistry::has("adventure"));
    EXPECT_FALSE(oxlin::brackenfold::GameStarterRegistry::has("tutorial"));
}

} // namespace
