// The profiles: numbering, removal, the last user, the older profiles folder, the files as bytes, a damaged
// "/user.dat", and folders from "/users.id" that must never lead outside the profiles folder.
#include "game/session/users.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/game/session/profiles_support.h"

namespace {

using oxlin::brackenfold::is_profile_folder;
using oxlin::brackenfold::User;
using oxlin::brackenfold::UserList;
using namespace profiles_test;

using Entries = std::vector<std::pair<std::string, std::string>>;

// The fixture adds nothing to Profiles; the name of its own only gives these tests a separate
// suite.
class Users : public Profiles {};

TEST(ProfileFolder, OnlyOneToTenDigits)
{
    // Both ends of the length are taken, one digit and ten. A leading zero is fine, and 4294967295
    // is the largest unsigned 32 bit number.
    for (const char* good : {"0", "7", "0123456789", "4294967295"})
        EXPECT_TRUE(is_profile_folder(good)) << good;
    // The first two fail by length, none and eleven digits. The others each hold a character that
    // is not a digit: a letter, a sign, a space, a dot or a separator.
    for (const char* bad : {"", "12345678901", "1a", "-1", " 1", "..", "../x", "/abs/y", "1/2", "\\1"})
        EXPECT_FALSE(is_profile_folder(bad)) << bad;
}

TEST_F(Users, FirstRunNumbersNewProfilesAndKeepsThem)
{
    {
        // The inner scope ends this list before the next one is made, so what the second list
        // knows can only come from the disk. Nothing here calls save_user, so creating a profile
        // must be enough to get it listed.
        UserList users;
        EXPECT_TRUE(users.names().empty());
        EXPECT_EQ(users.last_user(), "");
        EXPECT_EQ(users.create_user("anna")->folder(), "0");
        EXPECT_EQ(users.create_user("bob")->folder(), "1");
        EXPECT_TRUE(users.has_user("anna"));
        EXPECT_FALSE(users.has_user("carl"));
        // Unknown names load nothing.
        EXPECT_FALSE(users.load_user("carl"));
    }
    UserList again;
    EXPECT_EQ(again.entries(), (Entries{{"anna", "0"}, {"bob", "1"}}));
    // The counter stands one above the highest number given out: after 0 and 1 it is 2.
    EXPECT_EQ(again.next_folder(), 2u);
    EXPECT_EQ(again.names(), (std::set<std::string>{"anna", "bob"}));
}

TEST_F(Users, RemovalMovesTheLastIntoPlaceAndNumbersAreNotReused)
{
    UserList users;
    // The names a, b and c get the folders 0, 1 and 2, and save_user puts a user.dat into them.
    for (const char* name : {"a", "b", "c"})
        users.save_user(users.create_user(name));
    ASSERT_TRUE(exists(profiles() + "/0/user.dat"));
    write_bytes(profiles() + "/0/adventure.game", "saved");

    users.remove_user("a");
    // Removal fills the gap with the last entry instead of shifting the rest: from a, b, c the c
    // moves to the first place and b stays. The order of the list is therefore not the order of
    // creation.
    EXPECT_EQ(users.entries(), (Entries{{"c", "2"}, {"b", "1"}}));
    EXPECT_FALSE(users.has_user("a"));
    EXPECT_FALSE(exists(profiles() + "/0"));
    EXPECT_EQ(UserList().entries(), users.entries());

    // The name is back and folder 0 is free again, yet the number goes on to 3, so a new profile
    // never takes over a number that was given out before.
    EXPECT_EQ(users.create_user("a")->folder(), "3");
    // An unknown name changes nothing but still writes the list.
    std::filesystem::remove(native(profiles() + "/users.id"));
    users.remove_user("nobody");
    // The file was deleted just before the call, so these entries can only come from the write
    // that the removal of the unknown name made.
    EXPECT_EQ(UserList().entries(), (Entries{{"c", "2"}, {"b", "1"}, {"a", "3"}}));
}

TEST_F(Users, FlagsRoundTripAndLastUserIsReadAgain)
{
    UserList users;
    auto anna = users.create_user("anna");
    anna->add_flag("first_town");
    anna->add_flag("first_flower");
    anna->add_flag("sell_prod");
    // Taken away again before saving, so this flag must not reach the file.
    anna->remove_flag("sell_prod");
    users.save_user(anna);
    // The temporary list is gone at the end of this line, so the loaded user has to live on
    // without it.
    const auto loaded = UserList().load_user("anna");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->flags(), (std::set<std::string>{"first_flower", "first_town"}));
    EXPECT_TRUE(loaded->has_flag("first_town"));
    EXPECT_FALSE(loaded->has_flag("sell_prod"));

    users.set_last_user("anna");
    EXPECT_EQ(users.last_user(), "anna");
    // A second list object writes the name, and the first one sees it at once because last_user
    // goes to the file instead of a kept copy. There is no profile called bob here; the name is
    // not checked against the list.
    UserList().set_last_user("bob"); // another program
    EXPECT_EQ(users.last_user(), "bob");
    // The length word promises 100 bytes and one follows. Such a file reads as no last user and
    // does not throw.
    write_bytes(profiles() + "/last_logged_user.dat", header() + u32(100) + "x"); // short
    EXPECT_EQ(users.last_user(), "");
}

TEST_F(Users, FilesAsBytes)
{
    UserList users;
    users.create_user("anna");
    auto bob = users.create_user("bob");
    bob->add_flag("z");
    bob->add_flag("first_town");
    users.save_user(bob);
    users.set_last_user("bob");

    // After the header come the next folder number, the number of entries, and then a name and a
    // folder for each entry. The folder is stored as text, not as a number.
    EXPECT_EQ(read_bytes(profiles() + "/users.id"),
              header() + u32(2) + u32(2) + str("anna") + str("0") + str("bob") + str("1"));
    EXPECT_EQ(read_bytes(profiles() + "/last_logged_user.dat"), header() + str("bob"));
    // The flags are written in sorted order behind their count, so first_town comes before z
    // although z was added first.
    EXPECT_EQ(read_bytes(profiles() + "/1/user.dat"), header() + u32(0) + u32(2) + str("first_town") + str("z"));
    // Written through a temporary, which is gone.
    for (const auto& entry : std::filesystem::directory_iterator(native(profiles() + "/1")))
        EXPECT_EQ(entry.path().filename(), "user.dat");
}

TEST_F(Users, OlderProfilesFolderIsCopiedOnce)
{
    // The older list has 6 as its next number and one profile in folder 5.
    write_bytes(legacy() + "/users.id", header() + u32(6) + u32(1) + str("old") + str("5"));
    write_bytes(legacy() + "/5/user.dat", header() + u32(0) + u32(1) + str("first_town"));
    {
        // The new folder has no list yet, so making the UserList brings over the older one
        // together with the profile folders it names.
        UserList users;
        EXPECT_EQ(users.entries(), (Entries{{"old", "5"}}));
        const auto old = users.load_user("old");
        ASSERT_TRUE(old);
        EXPECT_TRUE(old->has_flag("first_town"));
        EXPECT_TRUE(exists(profiles() + "/5/user.dat"));
        users.create_user("new");
    }
    // From now on the copy is used; the old file is left as it was.
    write_bytes(legacy() + "/users.id", header() + u32(0) + u32(0));
    // The older list is empty by now, so reading it a second time would lose both entries. The new
    // profile has number 6 because the counter was copied too.
    EXPECT_EQ(UserList().entries(), (Entries{{"old", "5"}, {"new", "6"}}));
}

TEST_F(Users, UnreadableUserDatStartsAgainInTheSameFolder)
{
    const struct {
        const char* what;
        std::string bytes; // "" removes the file
    } cases[] = {
        {"short", header() + u32(0) + u32(3) + str("first_town")},
        {"wrong length", header() + u32(0) + u32(1) + u32(1000) + "ab"},
        {"missing", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        debugger.clear();
        {
            UserList users;
            // Only the first round creates the profile. Later rounds damage the user.dat that the
            // round before had made anew, so the folder and the saved game must last through all
            // three.
            if (!users.has_user("anna")) {
                auto anna = users.create_user("anna");
                anna->add_flag("first_town");
                users.save_user(anna);
                write_bytes(profiles() + "/0/adventure.game", "saved game");
            }
        }
        const std::string dat = profiles() + "/0/user.dat";
        if (c.bytes.empty())
            std::filesystem::remove(native(dat));
        else
            write_bytes(dat, c.bytes);

        UserList users;
        const auto anna = users.load_user("anna");
        ASSERT_TRUE(anna);
        EXPECT_EQ(anna->folder(), "0");
        EXPECT_TRUE(anna->flags().empty());
        // The whole text is compared, so the message must come exactly once; that is why the text
        // is cleared at the start of each round.
        EXPECT_EQ(debugger, "\nRecreate User: anna\n\n");
        EXPECT_EQ(users.entries(), (Entries{{"anna", "0"}}));
        EXPECT_EQ(read_bytes(profiles() + "/0/adventure.game"), "saved game");
        // Loading alone has already written a valid user.dat without flags; no save_user was
        // called.
        EXPECT_EQ(read_bytes(dat), header() + u32(0) + u32(0));
        EXPECT_EQ(UserList().entries(), (Entries{{"anna", "0"}}));
    }
}

TEST_F(Users, FoldersFromTheListNeverLeadOutside)
{
    namespace fs = std::filesystem;
    // The sentinels show whether a removal has reached beyond the profiles folder.
    const fs::path outside = dir.path() / "outside";
    fs::create_directories(outside / "y");
    write_bytes((outside / "sentinel").string(), "keep");
    write_bytes((outside / "y" / "sentinel").string(), "keep");
    // "../x" from a profile folder, and a folder "7" that is a link to the outside.
    write_bytes(profiles() + "/../x/sentinel", "keep");
    fs::create_directory_symlink(outside, native(profiles() + "/7"));

    const std::string absolute = (outside / "y").string();
    // The stored counter is 1 and six entries follow. The first four have folders that are not
    // plain digits and are dropped while reading; only 7 and 3 are kept.
    write_bytes(profiles() + "/users.id", header() + u32(1) + u32(6) + str("empty") + str("") + str("up") + str("..") +
                                              str("upx") + str("../x") + str("abs") + str(absolute) + str("link") +
                                              str("7") + str("plain") + str("3"));
    UserList users;
    EXPECT_EQ(users.entries(), (Entries{{"link", "7"}, {"plain", "3"}}));
    EXPECT_EQ(users.names(), (std::set<std::string>{"link", "plain"}));
    EXPECT_EQ(users.next_folder(), 8u); // raised above every listed folder
    // The dropped names are removed as well, which must do nothing, like any unknown name.
    for (const char* name : {"empty", "up", "upx", "abs", "link", "plain"})
        users.remove_user(name);
    EXPECT_TRUE(users.entries().empty());
    // symlink_status looks at the link itself. A plain exists would follow it to the target, which
    // has to stay.
    EXPECT_FALSE(fs::exists(fs::symlink_status(native(profiles() + "/7"))));
    EXPECT_EQ(read_bytes((outside / "sentinel").string()), "keep");
    EXPECT_EQ(read_bytes((outside / "y" / "sentinel").string()), "keep");
    EXPECT_EQ(read_bytes(profiles() + "/../x/sentinel"), "keep");
    EXPECT_TRUE(exists(profiles()));
    // The counter does not fall back when the list becomes empty.
    EXPECT_EQ(users.create_user("new")->folder(), "8");
}

TEST_F(Users, AFolderTwoEntriesShareGoesWithTheLastOfThem)
{
    // Both entries name folder 3.
    write_bytes(profiles() + "/users.id", header() + u32(4) + u32(2) + str("a") + str("3") + str("b") + str("3"));
    write_bytes(profiles() + "/3/adventure.game", "saved");
    UserList users;
    users.remove_user("a");
    // While b still names the folder, removing a only takes the entry away.
    EXPECT_EQ(read_bytes(profiles() + "/3/adventure.game"), "saved");
    users.remove_user("b");
    EXPECT_FALSE(exists(profiles() + "/3"));
}

TEST_F(Users, NewProfilesPassOverFoldersThatAreThere)
{
    // A list that was lost while the profile folders stayed.
    write_bytes(profiles() + "/0/adventure.game", "old save");
    // Folder 0 holds just a saved game and folder 1 just a user.dat; either is enough to make the
    // number count as taken.
    write_bytes(profiles() + "/1/user.dat", header() + u32(0) + u32(0));
    UserList users;
    // Without a list the counting starts at 0, passes over 0 and 1 and stops at 2.
    EXPECT_EQ(users.create_user("new")->folder(), "2");
    EXPECT_EQ(read_bytes(profiles() + "/0/adventure.game"), "old save");
}

} // namespace
