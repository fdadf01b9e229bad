// The program on damaged game data: an archive cut short, and a picture or a skin document in a sound archive
// that cannot be read. Each stops the game with status 1 and words that name the archive, in the message box
// and the log, and leaves the player's files as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "appframework/pak/pak_interface.h"
#include "appframework/pak/pak_writer.h"
#include "oxlin/crypt/md5.h"
#include "tests/game/app/program_support.h"
#include "tests/support/temp_dir.h"

namespace {

#ifdef OX_BRACKENFOLD_PATH
namespace fs = std::filesystem;
using program_test::read_file;
using program_test::replace_file;

// The archive's entries (its own name left out), each through the change, written back over it.
void rewrite_archive(const fs::path& archive, const std::function<void(PakWriterEntry&)>& change)
{
    std::vector<PakWriterEntry> entries;
    {
        PakInterface pak;
        ASSERT_TRUE(pak.AddPakFile(archive.string()));
        for (const auto& [key, entry] : pak.entries()) {
            if (entry.start == 0)
                continue;
            PakFile* file = pak.FOpen(entry.name.c_str(), "rb");
            ASSERT_NE(file, nullptr) << entry.name;
            std::string bytes(static_cast<std::size_t>(entry.size), '\0');
            pak.FRead(bytes.data(), 1, entry.size, file);
            pak.FClose(file);
            entries.push_back({entry.name, bytes, entry.file_time});
            change(entries.back());
        }
    }
    fs::remove(archive); // a hard link into the build: the build's archive stays as it is
    std::string error;
    ASSERT_TRUE(write_pak_archive(archive.string(), entries, &error)) << error;
    // As if the build itself had packed the damage: its checksum agrees, so the readers behind it are what find it.
    const fs::path sums = archive.parent_path() / "paks.md5";
    std::istringstream lines(read_file(sums));
    std::string rewritten;
    for (std::string line; std::getline(lines, line);) {
        if (line.ends_with("  " + archive.filename().string())) {
            oxlin::crypt::Md5 md5;
            ASSERT_TRUE(oxlin::crypt::calculate_hash(archive.string().c_str(), md5, 0));
            std::string hex;
            for (std::uint32_t i = 0; i < md5.size(); ++i)
                hex += "0123456789abcdef"[md5.value()[i] >> 4], hex += "0123456789abcdef"[md5.value()[i] & 15];
            line = hex + line.substr(32);
        }
        rewritten += line + "\n";
    }
    replace_file(sums, rewritten);
}

// Three bytes in the middle of an entry, flipped in the archive file as a bad disk or download would.
void flip_three_bytes_in(const fs::path& archive, const std::string& entry_name)
{
    std::int64_t at = -1;
    {
        PakInterface pak;
        ASSERT_TRUE(pak.AddPakFile(archive.string()));
        for (const auto& [key, entry] : pak.entries())
            if (entry.name == entry_name)
                at = entry.start + entry.size / 2;
    }
    ASSERT_GE(at, 0) << entry_name;
    std::string bytes = read_file(archive);
    for (int i = 0; i < 3; ++i)
        bytes[static_cast<std::size_t>(at + i * 7)] ^= 0x24;
    replace_file(archive, bytes);
}

// The entry cut to half its length, repacked as the build would.
std::function<void(const fs::path&)> entry_cut_in_half(const std::string& name)
{
    return [name](const fs::path& archive) {
        rewrite_archive(archive, [&name](PakWriterEntry& entry) {
            if (entry.name == name)
                entry.data.resize(entry.data.size() / 2);
        });
    };
}

void cut_in_half(const fs::path& archive)
{
    const std::string bytes = read_file(archive);
    replace_file(archive, bytes.substr(0, bytes.size() / 2));
}

TEST(DamagedGameData, StopsTheGameNamingTheArchiveAndLeavesThePlayersFiles)
{
    const struct {
        const char* what;
        const char* archive;
        std::function<void(const fs::path&)> damage;
        const char* words; // after the archive's quoted path
    } cases[] = {
        {"main.pak cut in half", "main.pak", cut_in_half, " is cut short or damaged: its entry"},
        {"xml.pak cut in half", "xml.pak", cut_in_half, " is cut short or damaged: its entry"},
        {"a picture of the loading screen", "main.pak",
         [](const fs::path& archive) {
             rewrite_archive(archive, [](PakWriterEntry& entry) {
                 if (entry.name.rfind("data\\loading\\", 0) == 0)
                     entry.data = "not a picture";
             });
         },
         " is damaged: data/loading/"},
        {"the skin document cut short", "xml.pak", entry_cut_in_half("xml\\en\\skin_en.xml"),
         " is damaged: xml/en/skin_en.xml in it cannot be read"},
        // The manifest of every picture, cut where a farm's pictures are declared: told at the start, not at
        // Continue, where it would be taken for the saved game's fault.
        {"the manifest cut short", "xml.pak", entry_cut_in_half("xml\\resource.xml"),
         " is damaged: xml/resource.xml in it cannot be read"},
        {"the common properties cut short", "xml.pak", entry_cut_in_half("xml\\properties.xml"),
         " is damaged: xml/properties.xml in it cannot be read"},
        {"a game table cut short", "xml.pak", entry_cut_in_half("xml\\bugs.xml"),
         " is damaged: xml/bugs.xml in it cannot be read"},
        {"the language's properties cut short", "xml.pak", entry_cut_in_half("xml\\properties_en.xml"),
         " is damaged: xml/properties_en.xml in it cannot be read"},
        // Half of either would name another language, or a per-user folder where the player's profiles are not.
        {"the language document cut short", "xml.pak", entry_cut_in_half("xml\\language_id.xml"),
         " is damaged: xml/language_id.xml in it cannot be read"},
        {"the publisher document cut short", "xml.pak", entry_cut_in_half("xml\\publisher.xml"),
         " is damaged: xml/publisher.xml in it cannot be read"},
        {"three bytes flipped in the manifest", "xml.pak",
         [](const fs::path& archive) { flip_three_bytes_in(archive, "xml\\resource.xml"); },
         " is damaged: its contents are not those the game was built with."},
        {"main.pak missing", "main.pak", [](const fs::path& archive) { fs::remove(archive); }, " is missing."},
        {"three bytes flipped in a picture", "main.pak",
         [](const fs::path& archive) { flip_three_bytes_in(archive, "data\\loading\\progress.png"); },
         " is damaged: its contents are not those the game was built with."},
        // The main menu's scene plays on without its cues when its sound list is cut: told instead.
        {"the main menu scene's sound list cut short", "main.pak",
         entry_cut_in_half("data\\anims\\menu_background.snd"),
         " is damaged: data/anims/menu_background.snd in it cannot be read."},
        // The settings shipped beside the archives are read before them, and are never written over.
        {"the shipped settings cut short", "config/config.cfg.xml", cut_in_half,
         " is damaged: it cannot be read whole."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ox_test::TempDir home;
        ox_test::TempDir bin;
        program_test::lay_out_program_folder(bin.path());
        replace_file(bin.path() / "brackenfold.log.ini", "[!]\n=+*\n[*]\n=+*\n");
        const fs::path damaged = bin.path() / c.archive;
        c.damage(damaged);
        const std::string before = fs::exists(damaged) ? read_file(damaged) : std::string();
        // A player's options from an earlier run.
        const fs::path options = home.path() / "data" / "Oxlinworks" / "Brackenfold" / "config" / "config_user.cfg.xml";
        const std::string earlier = "<root><options full_screen=\"false\" music_volume=\"7\"/></root>\n";
        replace_file(options, earlier);
        const fs::path save = home.path() / "data" / "Oxlinworks" / "Brackenfold" / "profiles" / "0" / "adventure.game";
        replace_file(save, "a farm");

        const std::string errors = (home.path() / "stderr.txt").string();
        program_test::Child child(bin.path() / "brackenfold", home, {}, errors);
        ASSERT_TRUE(child.started());
        ASSERT_TRUE(child.wait_for_exit(std::chrono::seconds(90))) << "the game played on";
        EXPECT_EQ(child.exit_code(), 1);
        const char* noun = damaged.extension() == ".pak" ? "archive" : "file";
        const std::string words = std::string("The game data ") + noun + " \"" + damaged.string() + "\"" + c.words;
        // The headless message box writes its text to stderr.
        EXPECT_NE(read_file(errors).find(words), std::string::npos) << read_file(errors);
        EXPECT_NE(read_file(bin.path() / "brackenfold.log").find(words), std::string::npos);
        EXPECT_EQ(read_file(options), earlier);
        EXPECT_EQ(read_file(save), "a farm");
        EXPECT_FALSE(fs::exists(save.string() + ".bad"));
        if (fs::exists(damaged)) {
            EXPECT_EQ(read_file(damaged), before);
        }
    }
}
#endif

} // namespace
