#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "appframework/pak/damaged_data.h"
#include "game/items/quest_item.h"
#include "game/vira/vegetation.h"
#include "game/items/water.h"
#include "game/items/weapon.h"
#include "game/session/saved_games_testing.h"
#include "game/towns/simple_town.h"
#include "oxlin/crypt/hash.h"
#include "oxlin/crypt/md5.h"
#include "oxlin/core/exception.h"
#include "oxlin/io/boost_registry.h"
#include "kite_base/config/config_values.h"
#include "kite_base/config/skin_settings.h"
#include "kite_base/files/player_notices.h"
#include "oxlin_kite/gui/skins/skin_testing.h"
#include "tests/game/session/saves_support.h"

namespace {

using namespace saves_test;
using oxlin::brackenfold::SavedGames;
using oxlin::io::OStream;

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string md5_of(const std::string& bytes)
{
    oxlin::crypt::Md5 md5;
    md5.init();
    md5.update(bytes.data(), bytes.size());
    md5.finish();
    return oxlin::crypt::hex_digest(md5);
}

// What the top-level fields hold beyond the game's own members, to write bodies of every version field by field.
struct GameParts {
    std::uint32_t version = 3;
    std::map<std::string, std::int32_t> left;
    std::map<std::string, std::int32_t> total;
    std::set<std::string> marks;
    bool helper = false;
};

void write_set(OStream& s, const std::set<std::string>& set)
{
    s.write_pod(static_cast<std::uint32_t>(set.size()));
    for (const auto& text : set)
        oxlin::io::write_chars(s, text);
}

void write_counts(OStream& s, const std::map<std::string, std::int32_t>& map)
{
    s.write_pod(static_cast<std::uint32_t>(map.size()));
    for (const auto& [key, value] : map) {
        oxlin::io::write_chars(s, key);
        s.write_pod(value);
    }
}

// The ".game" file of a game whose enabled farms and towns are the first location, written field by field.
std::string compose(Game& game, const GameParts& parts)
{
    return bytes_of([&](OStream& s) {
        s.write_header();
        s.write_pod(parts.version);
        game.holder().save(s);
        oxlin::io::write_chars(s, game.name());
        s.write_pod(static_cast<std::uint32_t>(game.farms().size()));
        for (const auto& [name, farm] : game.farms())
            Vira::save(s, *farm);
        s.write_pod(static_cast<std::uint32_t>(game.towns().size()));
        for (const auto& [name, town] : game.towns())
            town->save(s);
        write_location_state(s, game.location_state());
        write_inventory(s, game.inventory());
        // The weapon's record is found by its object: a holder that owns nothing writes it.
        const boost::shared_ptr<oxlin::brackenfold::InventoryItem> weapon(game.weapon(), [](auto*) {});
        oxlin::io::write_shared_ptr(s, weapon);
        s.write_pod(game.money());
        if (parts.version >= 1)
            s.write_pod(game.total_earned());
        for (std::int32_t v : {game.day(), game.exp(), game.level(), game.pending_level_ups()})
            s.write_pod(v);
        write_set(s, {"location_1"});
        write_set(s, {"location_1"});
        write_counts(s, parts.left);
        write_set(s, {});
        game.skills().save(s);
        game.skill_events().save(s);
        write_set(s, parts.marks);
        game.tutorial_manager().save(s);
        s.write_pod(static_cast<std::uint8_t>(game.is_comics_shown()));
        if (parts.version >= 2)
            write_counts(s, parts.total);
        s.write_pod(static_cast<std::uint8_t>(parts.helper));
        if (parts.version >= 3)
            game.item_creator().write_item_creator(s);
    });
}

class GameSaves : public SaveField {};

TEST_F(GameSaves, APlayedGameReadBackWritesTheSameBytes)
{
    // Saved at a day start, a game read back writes the same bytes.
    Game& game = play(5, 2, false);
    ASSERT_NE(game.current_vira()->well(), nullptr);
    // The clicks reached the bugs: killed beetles gave experience.
    EXPECT_GT(game.exp(), 0);
    const std::string bytes = game_file_bytes(game);
    const auto loaded = game_from_file_bytes(bytes);
    EXPECT_SAME_BYTES(game_file_bytes(*loaded), bytes);
    EXPECT_NE(loaded->helper(), nullptr);
    EXPECT_EQ(loaded->day(), game.day());
    EXPECT_EQ(loaded->holder()->game(), loaded.get());
}

TEST_F(GameSaves, AGameSavedMidDayComesBackWithItsFieldObjects)
{
    Game& game = play(5, 2, true);
    auto farm = game.current_vira();
    // What makes a mid-day save hard: a bug on its walk, a product falling, an item on the field.
    ASSERT_FALSE(farm->bugs().empty());
    ASSERT_FALSE(farm->flying_products().empty());
    ASSERT_FALSE(farm->dropped_items().empty());
    const std::string bytes = game_file_bytes(game);
    const auto loaded = game_from_file_bytes(bytes);
    auto back = loaded->current_vira();
    EXPECT_EQ(back->bugs().size(), farm->bugs().size());
    EXPECT_EQ(back->flying_products().size(), farm->flying_products().size());
    EXPECT_EQ(back->dropped_items().size(), farm->dropped_items().size());
    EXPECT_EQ(back->time_left(), farm->time_left());
    EXPECT_EQ(loaded->money(), game.money());
    EXPECT_EQ(loaded->exp(), game.exp());
    // A load lands the flights and registers the field objects anew; from then on the bytes stay.
    const std::string again = game_file_bytes(*loaded);
    EXPECT_EQ(again.size(), bytes.size());
    EXPECT_SAME_BYTES(game_file_bytes(*game_from_file_bytes(again)), again);
}

// The script's saves as they stand in the fuzz corpus, where they seed the ".game" harness. A change of any record
// shows here first; with BRACKENFOLD_WRITE_GOLDEN_SAVES set the files are written anew (and the test still checks).
TEST_F(GameSaves, TheScriptsSavesAreTheGoldenFiles)
{
    const std::filesystem::path folder = std::filesystem::path(OX_DATA_DIR).parent_path() / "fuzz/corpus/game";
    struct Case {
        const char* file;
        bool mid_day;
    };
    for (const Case c : {Case{"script_day_start.game", false}, Case{"script_mid_day.game", true}}) {
        SCOPED_TRACE(c.file);
        const std::string bytes = game_file_bytes(play(5, 2, c.mid_day));
        if (std::getenv("BRACKENFOLD_WRITE_GOLDEN_SAVES") != nullptr)
            write_file((folder / c.file).string(), bytes);
        const std::string golden = read_file((folder / c.file).string());
        ASSERT_FALSE(golden.empty());
        EXPECT_SAME_BYTES(bytes, golden);
    }
}

TEST_F(GameSaves, TheTopLevelFieldsInTheirOrder)
{
    Game game("adventure");
    game.set_location("location_1");
    game.current_vira();
    GameParts parts;
    EXPECT_SAME_BYTES(game_file_bytes(game), compose(game, parts));
    // After the stream's header: version 3, then the holder's record.
    const std::string bytes = game_file_bytes(game);
    const unsigned char head[] = {'o', 'x', 'l', 'i', 'n', ':', ':', 'i', 'o', ':', ':', 'S', 't',
                                  'r', 'e', 'a', 'm', 2,   0,   0,   0,   3,   0,   0,   0};
    ASSERT_GE(bytes.size(), sizeof(head));
    EXPECT_EQ(std::memcmp(bytes.data(), head, sizeof(head)), 0);
}

TEST_F(GameSaves, EveryVersionReadsItsFields)
{
    Game source("adventure");
    source.set_location("location_1");
    source.current_vira();
    source.change_money(50);
    source.set_money(20);
    // A prototype only the saved table has.
    const oxlin::brackenfold::QuestItem feather("feather");
    source.item_creator().add_prototype(&feather);
    GameParts parts;
    parts.left = {{"horn", 3}};
    parts.total = {{"horn", 5}};
    parts.marks = {"debug", "gate"};

    for (std::uint32_t version = 0; version <= 3; ++version) {
        SCOPED_TRACE(version);
        parts.version = version;
        const auto loaded = game_from_file_bytes(compose(source, parts));
        EXPECT_EQ(loaded->money(), 20);
        EXPECT_EQ(loaded->total_earned(), version == 0 ? 20 : 150);
        EXPECT_EQ(loaded->bug_items_left("horn"), 3);
        EXPECT_EQ(loaded->bug_item_total("horn"), version >= 2 ? 5 : 0);
        EXPECT_EQ(loaded->marks(), (std::set<std::string>{"gate"}));
        // Before version 3 the built-in prototypes and the bug items' quest items; then exactly the saved ones.
        EXPECT_EQ(loaded->item_creator().has("horn"), version < 3);
        EXPECT_TRUE(loaded->item_creator().has("simple_sword"));
        EXPECT_EQ(loaded->item_creator().has("feather"), version == 3);
        if (version == 3) {
            EXPECT_EQ(loaded->item_creator().prototypes().size(), source.item_creator().prototypes().size());
        }
        ASSERT_NE(loaded->weapon(), nullptr);
        EXPECT_EQ(loaded->current_vira()->name(), "location_1");
    }
}

TEST_F(GameSaves, RemovedItemsAreGoneAndThePlaceComesBack)
{
    Game game("adventure");
    game.set_location("location_1");
    // The water of a new game lies in the first farm's inventory.
    const oxlin::brackenfold::Water kind;
    const std::int32_t water = game.current_vira()->inventory_manager().count(&kind);
    ASSERT_GT(water, 0);
    auto& stock = game.current_vira()->inventory_manager().groups();
    ASSERT_EQ(stock.count("water"), 1u);
    ASSERT_FALSE(stock.at("water").items().at("water").empty());
    stock.at("water").items().at("water").front()->mark_removed();
    game.set_helper(boost::make_shared<oxlin::brackenfold::Helper>());
    game.enter_vira();
    auto loaded = game_from_file_bytes(game_file_bytes(game));
    EXPECT_EQ(loaded->current_vira()->inventory_manager().count(&kind), water - 1);
    EXPECT_TRUE(loaded->location_state().on_vira);
    ASSERT_NE(loaded->helper(), nullptr);
    EXPECT_EQ(loaded->helper()->vira(), loaded->current_vira().get());

    game.leave_vira();
    game.enter_town();
    loaded = game_from_file_bytes(game_file_bytes(game));
    EXPECT_TRUE(loaded->location_state().in_town);
    EXPECT_FALSE(loaded->location_state().on_vira);
    EXPECT_EQ(loaded->location_name(), "location_1");
    EXPECT_EQ(loaded->towns().count("location_1"), 1u);
}

TEST_F(GameSaves, TheBytesDependOnlyOnTheSeed)
{
    const std::string first = md5_of(game_file_bytes(play(11, 1, true)));
    EXPECT_EQ(md5_of(game_file_bytes(play(11, 1, true))), first);
    EXPECT_NE(md5_of(game_file_bytes(play(12, 1, true))), first);

    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipe_ends[0]);
        const std::string hash = md5_of(game_file_bytes(play(11, 1, true)));
        const ssize_t written = write(pipe_ends[1], hash.data(), hash.size());
        _exit(written == static_cast<ssize_t>(hash.size()) ? 0 : 1);
    }
    close(pipe_ends[1]);
    char buffer[64] = {};
    std::size_t got = 0;
    while (got < sizeof(buffer)) {
        const ssize_t n = read(pipe_ends[0], buffer + got, sizeof(buffer) - got);
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    close(pipe_ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(std::string(buffer, got), first);
}

class SavedFiles : public SaveField {
protected:
    void SetUp() override
    {
        SaveField::SetUp();
        folder = (dir.path() / "profile").string();
        std::filesystem::create_directories(folder);
        saves = std::make_unique<SavedGames>(folder);
        file = saves->path("adventure");
    }
    void TearDown() override
    {
        oxlin::brackenfold::testing::set_save_midway_hook(nullptr);
        saves.reset();
        SaveField::TearDown();
    }
    // A saved game of the first location, and its bytes.
    std::string save_new_game()
    {
        saves->new_game("adventure");
        saves->game()->set_location("location_1");
        saves->game()->current_vira();
        saves->save();
        return read_file(file);
    }
    // A load that must fail: no game, the file moved aside whole.
    void expect_kept_aside(const std::string& bytes)
    {
        write_file(file, bytes);
        EXPECT_TRUE(saves->exists("adventure"));
        EXPECT_FALSE(saves->load("adventure"));
        EXPECT_FALSE(saves->has_game());
        EXPECT_FALSE(saves->exists("adventure"));
        // Beside the copies kept before it, which stay.
        const std::vector<unsigned> copies = oxlin::kite::damaged_copies(file);
        ASSERT_EQ(copies.size(), kept_before + 1);
        EXPECT_EQ(read_file(oxlin::kite::damaged_copy_name(file, copies.back())), bytes);
        ++kept_before;
    }
    std::size_t kept_before = 0;

    std::string folder;
    std::string file;
    std::unique_ptr<SavedGames> saves;
};

TEST_F(SavedFiles, SavedAndLoadedThroughTheFile)
{
    EXPECT_EQ(SavedGames::path_of("p", "adventure"), "p/adventure.game");
    const std::string bytes = save_new_game();
    EXPECT_EQ(bytes, game_file_bytes(*saves->game()));
    EXPECT_FALSE(std::filesystem::exists(file + ".tmp"));
    ASSERT_TRUE(saves->load("adventure"));
    EXPECT_EQ(saves->current_name(), "adventure");
    EXPECT_EQ(game_file_bytes(*saves->game()), bytes);

    saves->close();
    EXPECT_FALSE(saves->has_game());
    EXPECT_TRUE(saves->exists("adventure"));
    ASSERT_TRUE(saves->load("adventure"));
    saves->delete_current();
    EXPECT_FALSE(saves->has_game());
    EXPECT_FALSE(saves->exists("adventure"));

    // No file: no game, nothing kept aside.
    EXPECT_FALSE(saves->load("adventure"));
    EXPECT_FALSE(saves->has_game());
    EXPECT_FALSE(std::filesystem::exists(file + ".bad"));
    // Without a game a save writes nothing.
    saves->save();
    EXPECT_FALSE(saves->exists("adventure"));
}

TEST_F(SavedFiles, AFailedSaveLeavesTheOldFileAndTheGame)
{
    const std::string bytes = save_new_game();
    std::filesystem::create_directory(file + ".tmp");
    saves->game()->set_money(777);
    saves->save();
    EXPECT_TRUE(saves->has_game());
    EXPECT_EQ(read_file(file), bytes);
    std::filesystem::remove(file + ".tmp");
    ASSERT_TRUE(saves->load("adventure"));
    EXPECT_NE(saves->game()->money(), 777);
}

TEST_F(SavedFiles, ASaveKilledHalfwayLeavesTheLastGoodSave)
{
    const std::string bytes = save_new_game();
    saves->game()->set_money(777);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        oxlin::brackenfold::testing::set_save_midway_hook([] { raise(SIGKILL); });
        saves->save();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    EXPECT_EQ(read_file(file), bytes);
    // The temporary the child left is never read, and the next save replaces it.
    EXPECT_TRUE(std::filesystem::exists(file + ".tmp"));
    EXPECT_LT(read_file(file + ".tmp").size(), game_file_bytes(*saves->game()).size());
    saves->save();
    EXPECT_FALSE(std::filesystem::exists(file + ".tmp"));
    ASSERT_TRUE(saves->load("adventure"));
    EXPECT_EQ(saves->game()->money(), 777);
}

// A picture the game's data no longer declares, met as the farm of a saved game is restored, is the data's fault:
// the game stops on words naming the manifest, and the save stays where it is, byte for byte.
TEST_F(SavedFiles, ASaveThatMeetsAPictureTheDataLacksStaysWhereItIs)
{
    const std::string bytes = save_new_game();
    saves->close();
    const std::string manifest = resource_manifest_path();
    set_resource_manifest_path("xml/resource.xml");
    oxlin::kite::testing_tables(oxlin::kite::get_skin()).manager().remove_image("root/water_storage/barrel_1/mask");
    try {
        saves->load("adventure");
        ADD_FAILURE() << "the farm was restored without its picture";
    } catch (const Kite::DamagedGameData& e) {
        const std::string words = e.what();
        EXPECT_NE(words.find("\"xml/resource.xml\" is damaged"), std::string::npos) << words;
        EXPECT_NE(words.find("Reinstalling the game should mend it."), std::string::npos) << words;
        EXPECT_NE(words.find("root/water_storage/barrel_1/mask"), std::string::npos) << words;
    }
    set_resource_manifest_path(manifest);
    EXPECT_FALSE(saves->has_game());
    EXPECT_EQ(read_file(file), bytes);
    EXPECT_FALSE(std::filesystem::exists(file + ".bad"));
}

TEST_F(SavedFiles, UnreadableSavesAreKeptAside)
{
    const std::string played = game_file_bytes(play(3, 1, true));
    // Every prefix fails cleanly; a few go through the files, the rest through the reader alone.
    for (std::size_t n = 0; n < played.size(); ++n) {
        const std::string cut = played.substr(0, n);
        if (n % 997 == 0) {
            SCOPED_TRACE(n);
            expect_kept_aside(cut);
            continue;
        }
        EXPECT_THROW(game_from_file_bytes(cut), oxlin::Exception) << n;
    }
    // A newer game version.
    std::string newer = save_new_game();
    newer[21] = 4;
    EXPECT_THROW(game_from_file_bytes(newer), oxlin::io::IOVersionException);
    saves->close();
    expect_kept_aside(newer);
    // A farm whose name would lead out of the documents' folder.
    Game game("adventure");
    std::string unsafe = game_file_bytes(game);
    const std::string name = std::string("\x0a\0\0\0location_1", 14);
    const std::size_t at = unsafe.find(name);
    ASSERT_NE(at, std::string::npos);
    unsafe.replace(at, name.size(), std::string("\x04\0\0\0../x", 8));
    expect_kept_aside(unsafe);
    // A file of any content exists.
    expect_kept_aside("not a game");
}

// A plain value's bytes as the object streams write them.
template <class T>
std::string pod_bytes(T value)
{
    std::string bytes(sizeof value, '\0');
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}
std::string float_bytes(float value) { return pod_bytes(value); }
std::string word_bytes(std::uint32_t value) { return pod_bytes(value); }

// Every float the saved game's readers take, replaced in turn by values that no writer writes (far outside any farm,
// infinite, not a number): each is the file's own fault, refused by its reader and kept aside like any damaged save,
// never converted to a whole number or used as a position.
TEST_F(SavedFiles, FloatsNoWriterWritesAreRefusedByTheirReaders)
{
    Game& game = play(3, 1, true);
    Vira& farm = *game.current_vira();
    auto seedling = boost::make_shared<oxlin::brackenfold::Vegetation>();
    seedling->set_kind("romashka");
    ASSERT_TRUE(farm.plant_on_free_ridge(seedling));
    farm.update(0.032f);
    const std::string played = game_file_bytes(game);
    ASSERT_NE(game.helper(), nullptr);
    ASSERT_FALSE(farm.bugs().empty());
    ASSERT_FALSE(farm.flying_products().empty());
    // The helper's whole record: a helper that has not walked stands at 0, 0, which its two floats alone don't find.
    const std::string helper = bytes_of([&](OStream& s) { game.helper()->save(s); });
    const auto& bug = *farm.bugs().front();
    const auto flying = farm.flying_products().front().position();
    ASSERT_NE(game.weapon(), nullptr);
    // The weapon's kind, then its attack and its price.
    const std::string weapon =
        word_bytes(12) + "simple_sword" + float_bytes(game.weapon()->attack()) + pod_bytes(game.weapon()->price());
    const oxlin::brackenfold::Vegetation* plant = seedling.get();
    const std::string lives = float_bytes(plant->life_left()) + float_bytes(plant->life());
    const std::string timers = float_bytes(plant->product_timer()) + float_bytes(plant->hunger_time_left()) +
                               float_bytes(plant->hunger_period());
    // The bug's life, then its walker's record.
    const std::string bug_record =
        float_bytes(bug.life()) + word_bytes(0) + float_bytes(bug.position().x) + float_bytes(bug.position().y);
    // Each float found by the bytes written around it, and its place among them.
    const struct {
        const char* what;
        std::string around;
        std::size_t at;
    } fields[] = {
        {"helper x", helper, 4},
        {"helper y", helper, 8},
        {"bug life", bug_record, 0},
        {"bug x", bug_record, 8},
        {"bug y", bug_record, 12},
        {"day length", float_bytes(farm.day_length()) + float_bytes(farm.time_left()), 0},
        {"time left", float_bytes(farm.day_length()) + float_bytes(farm.time_left()), 4},
        {"flying product x", float_bytes(flying.x) + float_bytes(flying.y), 0},
        {"flying product y", float_bytes(flying.x) + float_bytes(flying.y), 4},
        {"weapon attack", weapon, 16},
        {"plant life left", lives, 0},
        {"plant life", lives, 4},
        {"plant product timer", timers, 0},
        {"plant hunger left", timers, 4},
        {"plant hunger period", timers, 8},
    };
    const float hostile[] = {1e38f, -1e38f, std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    // The played file itself reads back: what is refused below is the one float alone.
    write_file(file, played);
    ASSERT_TRUE(saves->load("adventure"));
    saves->close();
    for (const auto& field : fields) {
        // Every record the bytes find (the weapon is written twice, in the inventory and as the one in hand).
        std::vector<std::size_t> places;
        for (std::size_t at = played.find(field.around); at != std::string::npos;
             at = played.find(field.around, at + 1))
            places.push_back(at + field.at);
        ASSERT_FALSE(places.empty()) << field.what << " is not found by its bytes";
        for (const std::size_t at : places)
            for (const float value : hostile) {
                SCOPED_TRACE(std::string(field.what) + " at " + std::to_string(at) + ": " + std::to_string(value));
                std::string bytes = played;
                bytes.replace(at, 4, float_bytes(value));
                expect_kept_aside(bytes);
                // The copies kept aside are bounded in number; each case starts without them.
                for (const unsigned copy : oxlin::kite::damaged_copies(file))
                    std::filesystem::remove(oxlin::kite::damaged_copy_name(file, copy));
                kept_before = 0;
            }
    }
}

} // namespace
