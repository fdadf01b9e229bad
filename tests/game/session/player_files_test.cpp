// The player's files when they are damaged or cannot be written: every file in every kind of damage is kept
// aside and the player told once, the other files stay as they were and the saved game stays reachable; a save
// into a read-only or full file system tells the player and leaves the old files whole; a kill during any save
// leaves the old file whole and its temporary is cleaned at the next start.
#include <gtest/gtest.h>

#include <cerrno>
#include <cctype>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "appframework/pak/damaged_data.h"
#include "game/services/game_documents_testing.h"
#include "game/session/game.h"
#include "game/session/high_scores.h"
#include "game/session/saved_games.h"
#include "game/session/users.h"
#include "kite_base/config/config.h"
#include "kite_base/config/config_values.h"
#include "kite_base/files/player_notices.h"
#include "kite_base/files/player_notices_testing.h"
#include "kite_base/files/stored_files_testing.h"
#include "platform/ui/message_box_testing.h"
#include "tests/game/session/profiles_support.h"

namespace {

namespace fs = std::filesystem;
using oxlin::brackenfold::HighScores;
using oxlin::brackenfold::SavedGames;
using oxlin::brackenfold::UserList;
using namespace profiles_test;

// The boxes shown whose text holds the words.
int boxes_saying(const std::string& words)
{
    int n = 0;
    for (const auto& box : platform::testing::shown_message_boxes())
        n += box.text.find(words) != std::string::npos ? 1 : 0;
    return n;
}

// Every file under the folder with its bytes (folders, links and pipes by what they are).
std::map<std::string, std::string> files_under(const fs::path& root)
{
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::file_status status = it->symlink_status();
        const std::string name = fs::relative(it->path(), root).string();
        if (fs::is_regular_file(status))
            files[name] = read_bytes(it->path().string());
        else if (!fs::is_directory(status))
            files[name] = "(not a file)";
    }
    return files;
}

// Ann with a flag, a saved game, a high-score row and her options: the run the damage is done to.
class PlayerFiles : public Profiles {
protected:
    void SetUp() override
    {
        Profiles::SetUp();
        oxlin::kite::testing::reset_player_notices();
        platform::testing::clear_shown_message_boxes();
        write_default_items();
        write_document(
            "en/default_scores_en.xml",
            "<root><scores><adventure><s name=\"x\" days=\"30\" money=\"100\"/></adventure></scores></root>");
        options_ = fs::path(native(profiles())).parent_path().string() + "/config/test_user.cfg.xml";
        {
            UserList users;
            auto ann = users.create_user("Ann");
            ann->add_flag("first_town");
            users.save_user(ann);
            users.set_last_user("Ann");
            SavedGames saves(profiles() + "/0");
            saves.new_game("adventure");
            saves.game()->set_money(1234);
            saves.save();
            HighScores::Entry row;
            row.name = "Ann";
            row.days = 12;
            row.money = 500;
            HighScores::get("adventure").add(row);
            oxlin::brackenfold::testing::reset_high_scores();
        }
        oxlin::kite::user_config().clear();
        fs::create_directories(fs::path(options_).parent_path());
        oxlin::kite::user_config().set_int("options/@music_volume", 40);
        ASSERT_TRUE(oxlin::kite::user_config().save(options_.c_str()));
        oxlin::kite::user_config().clear();
    }
    void TearDown() override
    {
        oxlin::kite::testing::set_write_failure(nullptr);
        oxlin::kite::testing::set_write_midway_hook(nullptr);
        oxlin::kite::user_config().clear();
        oxlin::kite::testing::reset_player_notices();
        Profiles::TearDown();
    }

    fs::path root() const { return fs::path(native(profiles())).parent_path(); }
    std::string game_file() const { return native(profiles() + "/0/adventure.game"); }
    oxlin::kite::ConfigFiles option_files() const
    {
        return {(dir.path() / "no_app.cfg.xml").string(), (dir.path() / "no_installed.cfg.xml").string(), options_};
    }

public:
    // What a start does with the files: the list, the profile, the options, the table, and Continue.
    struct Start {
        std::vector<std::pair<std::string, std::string>> entries;
        bool profile = false;
        bool flag = false;
        bool game = false;
        std::int32_t money = 0;
        std::string best;
        int music = -1;
    };

protected:
    Start start()
    {
        Start s;
        UserList users;
        s.entries = users.entries();
        if (!s.entries.empty()) {
            auto user = users.load_user(s.entries.front().first);
            s.profile = user != nullptr;
            s.flag = user && user->has_flag("first_town");
            SavedGames saves(profiles() + "/" + s.entries.front().second);
            s.game = saves.load("adventure");
            s.money = s.game ? saves.game()->money() : 0;
        }
        HighScores& table = HighScores::get("adventure");
        s.best = table.size() > 0 ? table.at(0).name : "";
        oxlin::kite::user_config().clear();
        oxlin::kite::load_configuration(option_files());
        s.music = oxlin::kite::user_config().get_int("options/@music_volume", -1);
        return s;
    }

    std::string options_;
};

enum class Damage { half, flipped, empty, folder, pipe, unreadable };

// Root reads a file whatever its mode: for the length of a scope this thread gives up the two capabilities that
// let it, which a player's own process does not have. Without them (not root) it changes nothing.
class WithoutFileOverride {
public:
    WithoutFileOverride()
    {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        syscall(SYS_capget, &header_, saved_);
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        syscall(SYS_capset, &header_, lowered);
    }
    ~WithoutFileOverride() { syscall(SYS_capset, &header_, saved_); }
    WithoutFileOverride(const WithoutFileOverride&) = delete;
    WithoutFileOverride& operator=(const WithoutFileOverride&) = delete;

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
};

void damage(const std::string& path, Damage kind, int flip_at)
{
    std::string bytes = read_bytes(path);
    fs::remove(native(path));
    switch (kind) {
    case Damage::half:
        write_bytes(path, bytes.substr(0, bytes.size() / 2));
        break;
    case Damage::flipped: {
        const std::size_t at = flip_at >= 0 ? static_cast<std::size_t>(flip_at) : bytes.size() + flip_at;
        for (std::size_t i = at; i < at + 3 && i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
        write_bytes(path, bytes);
        break;
    }
    case Damage::empty:
        write_bytes(path, "");
        break;
    case Damage::folder:
        fs::create_directories(native(path));
        write_bytes(path + "/inside", "x");
        break;
    case Damage::pipe:
        ASSERT_EQ(mkfifo(native(path).c_str(), 0600), 0);
        break;
    case Damage::unreadable:
        write_bytes(path, bytes);
        ASSERT_EQ(chmod(native(path).c_str(), 0), 0);
        break;
    }
}

struct DamagedFile {
    const char* file; // under the folder that holds the profiles folder and the options
    int flip_at;      // where three bytes are flipped (from the end when negative): a count, a version, the markup
    const char* told; // words of the box
    void (*expect)(const PlayerFiles::Start&);
};

const DamagedFile damaged_files[] = {
    {"profiles/users.id", 25, "list of players could not be read",
     [](const PlayerFiles::Start& s) {
         EXPECT_EQ(s.entries, (std::vector<std::pair<std::string, std::string>>{{"Player 1 (recovered)", "0"}}));
         EXPECT_TRUE(s.flag);
         EXPECT_EQ(s.money, 1234);
     }},
    {"profiles/0/user.dat", 25, "settings of the player \"Ann\" could not be read",
     [](const PlayerFiles::Start& s) {
         EXPECT_TRUE(s.profile);
         EXPECT_FALSE(s.flag);
         EXPECT_EQ(s.money, 1234);
     }},
    {"profiles/0/adventure.game", 21, "saved game could not be read",
     [](const PlayerFiles::Start& s) {
         EXPECT_TRUE(s.flag);
         EXPECT_FALSE(s.game);
     }},
    {"profiles/adventure.hs", 21, "high-score table could not be read",
     [](const PlayerFiles::Start& s) {
         EXPECT_EQ(s.best, "x");
         EXPECT_EQ(s.money, 1234);
     }},
    {"config/test_user.cfg.xml", -9, "options could not be read",
     [](const PlayerFiles::Start& s) {
         EXPECT_EQ(s.money, 1234);
         EXPECT_NE(s.music, -1);
     }},
};

class DamagedFiles : public PlayerFiles, public ::testing::WithParamInterface<std::tuple<DamagedFile, Damage>> {};

TEST_P(DamagedFiles, AreKeptAsideTheOthersStayAndTheGameStaysReachable)
{
    const auto& [f, kind] = GetParam();
    const std::string name = f.file;
    const std::string path = (root() / name).string();
    damage(path, kind, f.flip_at);
    const auto damaged = files_under(root());

    Start after;
    {
        const WithoutFileOverride as_a_player;
        // access() would answer for root's real identity; an open is what the game's reads do.
        if (kind == Damage::unreadable) {
            const int fd = ::open(native(path).c_str(), O_RDONLY);
            ASSERT_LT(fd, 0);
        }
        after = start();
    }
    f.expect(after);
    EXPECT_EQ(boxes_saying(f.told), 1);
    EXPECT_EQ(platform::testing::shown_message_boxes().size(), 1u);
    // The damaged file is kept whole under ".bad"; of the rest only what the mend writes may change.
    const auto now = files_under(root());
    if (kind != Damage::folder) {
        ASSERT_TRUE(now.count(name + ".bad"));
        EXPECT_EQ(now.at(name + ".bad"), damaged.at(name));
    } else {
        EXPECT_EQ(now.at(name + ".bad/inside"), "x");
    }
    for (const auto& [other, bytes] : damaged) {
        // The damaged one, the list that the mend of a list writes, and the options every start writes.
        if (other.rfind(name, 0) == 0 || (name == "profiles/users.id" && other == "profiles/users.id") ||
            other == "config/test_user.cfg.xml")
            continue;
        EXPECT_EQ(now.count(other) ? now.at(other) : "(gone)", bytes) << other;
    }
    // The next start finds the mended files and says nothing more.
    oxlin::kite::testing::reset_player_notices();
    platform::testing::clear_shown_message_boxes();
    oxlin::brackenfold::testing::reset_high_scores();
    start();
    EXPECT_EQ(platform::testing::shown_message_boxes().size(), 0u);
}

std::string case_name(const ::testing::TestParamInfo<std::tuple<DamagedFile, Damage>>& info)
{
    static const char* const kinds[] = {"half", "flipped", "empty", "folder", "pipe", "unreadable"};
    std::string file = std::get<0>(info.param).file;
    for (char& c : file)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return file + "_" + kinds[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(EachFileEachWay, DamagedFiles,
                         ::testing::Combine(::testing::ValuesIn(damaged_files),
                                            ::testing::Values(Damage::half, Damage::flipped, Damage::empty,
                                                              Damage::folder, Damage::pipe, Damage::unreadable)),
                         case_name);

TEST_F(PlayerFiles, TheUndamagedStartReadsEverything)
{
    const Start clean = start();
    EXPECT_EQ(clean.entries, (std::vector<std::pair<std::string, std::string>>{{"Ann", "0"}}));
    EXPECT_TRUE(clean.flag && clean.game);
    EXPECT_EQ(clean.money, 1234);
    EXPECT_EQ(clean.best, "Ann");
    EXPECT_EQ(clean.music, 40);
    EXPECT_EQ(platform::testing::shown_message_boxes().size(), 0u);
}

TEST_F(PlayerFiles, ADamagedListWithSeveralFoldersListsEachAndNumbersOnAfterThem)
{
    {
        UserList users;
        users.save_user(users.create_user("Bob"));
        users.save_user(users.create_user("Cid"));
    }
    write_bytes(profiles() + "/7/adventure.game", "a saved game without a user.dat");
    write_bytes(profiles() + "/users.id", "damaged");
    UserList users;
    EXPECT_EQ(users.entries(), (std::vector<std::pair<std::string, std::string>>{{"Player 1 (recovered)", "0"},
                                                                                 {"Player 2 (recovered)", "1"},
                                                                                 {"Player 3 (recovered)", "2"},
                                                                                 {"Player 4 (recovered)", "7"}}));
    EXPECT_EQ(users.create_user("Ann")->folder(), "8");
    EXPECT_EQ(read_bytes(profiles() + "/users.id.bad"), "damaged");
    EXPECT_EQ(UserList().entries().size(), 5u);
}

// Damaged game data met while a saved game is read is the data's fault, not the save's: the save stays where it
// is, untouched and unannounced, and the game stops on the data's own words.
TEST_F(PlayerFiles, ASavedGameThatMeetsADamagedLocationDocumentStaysWhereItIs)
{
    {
        SavedGames saves(profiles() + "/0");
        ASSERT_TRUE(saves.load("adventure"));
        saves.game()->vira("farm");
        saves.save();
    }
    const std::string bytes = read_bytes(game_file());
    write_document("locations/farm.xml", "<vira time=\"30\"><obstacle");
    oxlin::brackenfold::testing::reset_game_documents();
    SavedGames saves(profiles() + "/0");
    EXPECT_THROW(saves.load("adventure"), Kite::DamagedGameData);
    EXPECT_FALSE(saves.has_game());
    EXPECT_EQ(read_bytes(game_file()), bytes);
    EXPECT_FALSE(fs::exists(game_file() + ".bad"));
    EXPECT_EQ(platform::testing::shown_message_boxes().size(), 0u);
}

// Options whose names were damaged read as well-formed XML: a name the game does not know is dropped, never
// written back beside the default it stood for, and the file is kept aside as damaged with the player told.
TEST_F(PlayerFiles, OptionsWithADamagedNameAreKeptAsideAndTheNameNotWrittenBack)
{
    const std::string damaged = "<root><options full_scresn=\"false\" music_volume=\"40\"/></root>";
    write_bytes(options_, damaged);
    const Start after = start();
    EXPECT_EQ(after.music, 40);
    EXPECT_EQ(boxes_saying("options could not be read"), 1);
    EXPECT_EQ(read_bytes(options_ + ".bad"), damaged);
    const std::string written = read_bytes(options_);
    EXPECT_EQ(written.find("full_scresn"), std::string::npos) << written;
    EXPECT_NE(written.find("music_volume=\"40\""), std::string::npos) << written;
    EXPECT_NE(written.find("full_screen=\"true\""), std::string::npos) << written;
    // The file written back holds known names only: the next start says nothing.
    oxlin::kite::testing::reset_player_notices();
    platform::testing::clear_shown_message_boxes();
    start();
    EXPECT_EQ(platform::testing::shown_message_boxes().size(), 0u);

    // A second damage keeps the first copy; with every copy's place taken, the oldest makes room and is named.
    const std::string again = "<root><optiors music_volume=\"30\"/></root>";
    write_bytes(options_, again);
    oxlin::kite::testing::reset_player_notices();
    start();
    EXPECT_EQ(read_bytes(options_ + ".bad"), damaged);
    EXPECT_EQ(read_bytes(options_ + ".bad.1"), again);
    for (unsigned n = 2; n < oxlin::kite::kept_damaged_copies; ++n)
        write_bytes(options_ + ".bad." + std::to_string(n), "kept");
    write_bytes(options_, again);
    oxlin::kite::testing::reset_player_notices();
    platform::testing::clear_shown_message_boxes();
    start();
    EXPECT_EQ(boxes_saying("the oldest damaged copy kept before, " + options_ + ".bad, was removed"), 1);
    EXPECT_EQ(read_bytes(options_ + ".bad.1"), again);
    EXPECT_EQ(read_bytes(options_ + ".bad." + std::to_string(oxlin::kite::kept_damaged_copies)), again);
}

// A save that cannot be written: one box naming the folder, the old files whole, the game still held.
class FailedSaves : public PlayerFiles {
protected:
    void save_everything_changed()
    {
        UserList users;
        auto ann = users.load_user("Ann");
        ann->add_flag("sell_prod");
        users.save_user(ann);
        users.create_user("Bob");
        users.set_last_user("Bob");
        SavedGames saves(profiles() + "/0");
        ASSERT_TRUE(saves.load("adventure"));
        saves.game()->set_money(99);
        saves.save();
        EXPECT_TRUE(saves.has_game());
        HighScores::Entry row;
        row.name = "Bob";
        row.days = 1;
        HighScores::get("adventure").add(row);
        oxlin::kite::user_config().clear();
        oxlin::kite::load_configuration(option_files());
        oxlin::kite::user_config().set_int("options/@music_volume", 90);
        oxlin::kite::save_user_options(oxlin::kite::user_config(), options_);
    }
    void expect_told_once_and_kept(const std::map<std::string, std::string>& before, const std::string& words,
                                   const std::string& folder)
    {
        const auto boxes = platform::testing::shown_message_boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].text.find("could not be saved: " + words), std::string::npos) << boxes[0].text;
        EXPECT_NE(boxes[0].text.find(folder), std::string::npos) << boxes[0].text;
        EXPECT_EQ(files_under(root()), before);
    }
};

TEST_F(FailedSaves, AnyWriteErrorIsToldOnceAndTheOldFilesStayWhole)
{
    const struct {
        int error;
        const char* words;
    } cases[] = {{ENOSPC, "the disk is full"}, {EROFS, "the folder cannot be written to"}, {EIO, "the system"}};
    const auto before = files_under(root());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        oxlin::kite::testing::reset_player_notices();
        platform::testing::clear_shown_message_boxes();
        oxlin::brackenfold::testing::reset_high_scores();
        oxlin::kite::testing::set_write_failure([&](const std::string&) { return c.error; });
        save_everything_changed();
        oxlin::kite::testing::set_write_failure(nullptr);
        expect_told_once_and_kept(before, c.words, native(profiles()));
    }
}

// A real file system: a small tmpfs, filled up and then made read-only. Where mounting is not allowed the
// injected failures above stand for it.
TEST_F(FailedSaves, AFullAndAReadOnlyFileSystem)
{
    const fs::path mount_point = dir.path() / "small";
    fs::create_directories(mount_point);
    if (mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "tmpfs cannot be mounted here (" << std::strerror(errno) << ")";
    struct Unmount {
        fs::path at;
        ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{mount_point};

    const std::string folder = (mount_point / "0").string();
    SavedGames saves(folder);
    saves.new_game("adventure");
    saves.game()->set_money(1);
    saves.save();
    const std::string old_bytes = read_bytes(saves.path("adventure"));
    ASSERT_FALSE(old_bytes.empty());
    {
        std::ofstream filler(mount_point / "filler", std::ios::binary);
        const std::string block(4096, 'f');
        while (filler.write(block.data(), block.size()))
            ;
    }
    saves.game()->set_money(2);
    saves.save();
    ASSERT_EQ(boxes_saying("could not be saved: the disk is full"), 1);
    EXPECT_EQ(boxes_saying(folder), 1);
    EXPECT_EQ(read_bytes(saves.path("adventure")), old_bytes);
    EXPECT_FALSE(fs::exists(saves.path("adventure") + ".tmp"));

    fs::remove(mount_point / "filler");
    oxlin::kite::testing::reset_player_notices();
    platform::testing::clear_shown_message_boxes();
    ASSERT_EQ(mount("tmpfs", mount_point.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=256k"), 0);
    saves.game()->set_money(3);
    saves.save();
    saves.save(); // once a run
    EXPECT_EQ(boxes_saying("could not be saved: the folder cannot be written to"), 1);
    EXPECT_EQ(platform::testing::shown_message_boxes().size(), 1u);
    EXPECT_EQ(read_bytes(saves.path("adventure")), old_bytes);
}

// Each kind of save killed halfway through new bytes: the old file is whole, and the next start removes the
// temporary.
TEST_F(PlayerFiles, AKillDuringEveryKindOfSaveLeavesTheOldFileWhole)
{
    const struct {
        const char* file;
        std::function<void()> save;
    } saves[] = {
        {"profiles/users.id", [] { UserList().create_user("Bob"); }},
        {"profiles/0/user.dat",
         [] {
             UserList users;
             auto ann = users.load_user("Ann");
             ann->add_flag("sell_prod");
             users.save_user(ann);
         }},
        {"profiles/last_logged_user.dat", [] { UserList().set_last_user("Somebody else"); }},
        {"profiles/0/adventure.game",
         [this] {
             SavedGames s(profiles() + "/0");
             s.load("adventure");
             s.game()->set_money(4321);
             s.save();
         }},
        {"profiles/adventure.hs",
         [] {
             HighScores::Entry row;
             row.name = "Bob";
             row.days = 1;
             HighScores::get("adventure").add(row);
         }},
        {"config/test_user.cfg.xml",
         [this] {
             oxlin::kite::user_config().set_int("options/@music_volume", 77);
             oxlin::kite::save_user_options(oxlin::kite::user_config(), options_);
         }},
    };
    for (const auto& s : saves) {
        SCOPED_TRACE(s.file);
        const std::string path = (root() / s.file).string();
        const std::string old_bytes = read_bytes(path);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            oxlin::kite::testing::set_write_midway_hook([&path](const std::string& written) {
                if (native(written) == path)
                    raise(SIGKILL);
            });
            s.save();
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the save never reached the file";
        EXPECT_EQ(read_bytes(path), old_bytes);
        ASSERT_TRUE(fs::exists(path + ".tmp"));
        oxlin::brackenfold::testing::reset_high_scores();
        start();
        EXPECT_FALSE(fs::exists(path + ".tmp"));
        // The same save unhindered writes other bytes, which the next start reads without a word.
        oxlin::brackenfold::testing::reset_high_scores();
        s.save();
        EXPECT_NE(read_bytes(path), old_bytes);
        oxlin::brackenfold::testing::reset_high_scores();
        start();
        EXPECT_EQ(platform::testing::shown_message_boxes().size(), 0u);
        oxlin::brackenfold::testing::reset_high_scores();
    }
}

} // namespace
