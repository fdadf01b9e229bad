// The user screens: which names the new-user screen accepts, the selection's auto-pick, the empty list, the
// delete question, one choice only, names beyond ASCII and wider than the list, names that look like paths, and
// the whole road from the logos to the menu with a new user.
#include "game/screens/front/user_screens.h"

#include <filesystem>
#include <fstream>
#include <set>

#include "game/screens/common/list_box_control.h"
#include "game/screens/common/message_screen.h"
#include "game/screens/front/main_menu_screen.h"
#include "game/session/users.h"
#include "oxlin_kite/app/app_paths.h"
#include "oxlin_kite/gui/controls/edit_box.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/controls/text_spot.h"
#include "oxlin_kite/gui/controls/text_spot_prop.h"
#include "oxlin/utils/path_utils.h"
#include "platform/files/paths.h"
#include "platform/win32.h"
#include "tests/game/items/item_bytes.h"
#include "tests/game/screens/front/front_fixture.h"

namespace {

using namespace oxlin::brackenfold;
using front_test::FrontTest;
using item_bytes::str;
using item_bytes::u32;

// Tests drive the screens through clicks at fixed window positions and through keys, then run
// steps before reading the result, because pushes and pops of screens are queued. The buttons sit
// at y 315: OK at x 180 on both screens, New at x 380 and Delete at x 580 on the selection.
class UserScreensTest : public FrontTest {
protected:
    // Creating a user neither chooses it nor opens a screen, so chosen() still gives "-"
    // afterwards until a screen or test selects someone.
    void add_users(const std::vector<std::string>& names)
    {
        for (const std::string& name : names)
            session->users().create_user(name);
    }
    // The selection over a plain screen, as the main menu opens it.
    SelectUserScreen& open_selection(bool auto_pick)
    {
        // Each call builds a new base and selection and replaces the fixture's pointers, so a
        // reference from an earlier call should not be used after the next one. The two steps
        // apply the queued pushes and let an auto-pick, or the new-user screen over an empty list,
        // take effect.
        common_group({});
        base = std::make_shared<BFBasicScreen>(screens, "");
        screens->push(base);
        selection = std::make_shared<SelectUserScreen>(session.get(), auto_pick);
        screens->push_overlay(selection);
        steps(2);
        return *selection;
    }
    // Works with or without users: an empty list has already put the new-user screen on top,
    // otherwise New is clicked. Auto-pick is off so that a single existing user is not chosen,
    // which would close the selection first.
    NewUserScreen& open_new_user()
    {
        open_selection(false);
        // Without users the selection opened it by itself.
        if (top<NewUserScreen>() == nullptr) {
            click(380, 315);
            steps(2);
        }
        NewUserScreen* screen = top<NewUserScreen>();
        EXPECT_NE(screen, nullptr);
        return *screen;
    }
    // Lines are 16 pixels apart and the 8 is half a line, so a click lands mid-line: index 0 gives
    // 112, index 1 gives 128.
    static int line_y(int index) { return 100 + 4 + 16 * index + 8; }
    void key(int vk)
    {
        app.mWidgetManager->KeyDown(vk);
        app.mWidgetManager->KeyUp(vk);
    }
    // "-" stands for no chosen user, so expected values can name that outcome as a plain string.
    std::string chosen() const { return session->has_user() ? session->user()->name() : std::string("-"); }

    // Held so that a test can check that closing the selection uncovers exactly this screen.
    std::shared_ptr<BFBasicScreen> base;
    std::shared_ptr<SelectUserScreen> selection;
};

TEST_F(UserScreensTest, OkTakesOnlyANameThatIsNotEmptyNotBlankAndNotTaken)
{
    add_users({"Anna"});
    NewUserScreen& screen = open_new_user();
    // The taken check is case-sensitive, so "anna" passes beside "Anna". Blanks alone are refused,
    // but blanks around a name, or a leading tab, are not.
    const struct {
        std::wstring text;
        bool enabled;
    } cases[] = {
        {L"", false}, {L"   ", false}, {L"Anna", false}, {L"anna", true}, {L"\tx", true}, {L" Bob ", true},
    };
    for (const auto& c : cases) {
        screen.edit().set_text(c.text);
        steps(1);
        EXPECT_EQ(screen.ok_button().is_enabled(), c.enabled) << std::string(c.text.begin(), c.text.end());
    }
    // Enter with a disabled OK does nothing.
    screen.edit().set_text(L"Anna");
    steps(1);
    key(VK_RETURN);
    steps(1);
    // The same screen object is still on top, so Enter neither closed it nor opened another.
    EXPECT_EQ(top<NewUserScreen>(), &screen);
    // The spaces stay in the stored name.
    screen.edit().set_text(L" Bob ");
    steps(1);
    click(180, 315);
    steps(2);
    EXPECT_EQ(chosen(), " Bob ");
    EXPECT_EQ(session->users().names(), std::set<std::string>({" Bob ", "Anna"}));
    EXPECT_EQ(session->users().last_user(), " Bob ");
}

TEST_F(UserScreensTest, AutoPickChoosesTheOnlyUserOrTheLastOne)
{
    // A single user is chosen even when the last name matches nobody (Zoe, yet Anna is picked);
    // among several, the last one decides.
    const struct {
        std::vector<std::string> users;
        std::string last;
        std::string chosen;
    } cases[] = {
        {{"Anna"}, "Zoe", "Anna"},
        {{"Anna", "Boris", "Clara"}, "Boris", "Boris"},
        {{"Anna", "Boris"}, "", "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        // Each case starts clean: the previous case's screens go first, then the chosen user, and
        // only then are the users removed.
        screens->reset();
        session->select_user(nullptr);
        // The loop runs over a copy of the names, since remove_user changes the set being walked.
        for (const std::string& name : std::set<std::string>(session->users().names()))
            session->users().remove_user(name);
        add_users(c.users);
        // Set after the users are created, so that the case's value is what the selection finds.
        session->users().set_last_user(c.last);
        open_selection(true);
        EXPECT_EQ(chosen(), c.chosen);
        // Chosen: the selection closed itself; otherwise it stays for the player.
        EXPECT_EQ(top<SelectUserScreen>() != nullptr, c.chosen == "-");
    }
}

TEST_F(UserScreensTest, WithoutUsersTheNewUserScreenOpensAndCancelLeavesOnlyNew)
{
    open_selection(true);
    ASSERT_NE(top<NewUserScreen>(), nullptr);
    screenshot("new-user-empty");
    key(VK_ESCAPE);
    steps(2);
    // Cancelling returns to the same selection, which does not open the new-user screen a second
    // time although the list is still empty.
    ASSERT_EQ(top<SelectUserScreen>(), selection.get());
    EXPECT_FALSE(selection->ok_button().is_enabled());
    EXPECT_FALSE(selection->delete_button().is_enabled());
    EXPECT_TRUE(selection->new_button().is_enabled());
    EXPECT_FALSE(session->has_user());
}

TEST_F(UserScreensTest, DeleteRemovesTheLineOnYesAndKeepsItOnNo)
{
    add_users({"Anna", "Boris"});
    SelectUserScreen& screen = open_selection(false);
    // No comes first: it must leave both lines, so the second round can click Anna again and
    // delete her.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        click(150, line_y(0));
        steps(1);
        ASSERT_TRUE(screen.delete_button().is_enabled());
        click(580, 315);
        // The question fades in for 0.25 s before it takes keys.
        steps(10);
        auto* question = top<MessageScreen>();
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->text().spot()->text(), L"Delete Anna?");
        if (yes)
            screenshot("delete-question");
        // Enter answers yes and Escape no.
        key(yes ? VK_RETURN : VK_ESCAPE);
        steps(2);
        ASSERT_EQ(top<SelectUserScreen>(), &screen);
        EXPECT_EQ(screen.list().line_count(), yes ? 1 : 2);
        EXPECT_EQ(screen.list().line_text(0), yes ? L"Boris" : L"Anna");
        EXPECT_EQ(session->users().has_user("Anna"), !yes);
    }
}

TEST_F(UserScreensTest, ASecondOkOrDoubleClickChoosesOnlyOnce)
{
    add_users({"Anna", "Boris"});
    SelectUserScreen& screen = open_selection(false);
    click(150, line_y(0));
    steps(1);
    click(180, 315);
    // Before the pop is applied: another line and another OK, then a double click.
    click(150, line_y(1));
    // No step runs since the first OK, so the selection is still there to receive these clicks.
    // The first choice must hold.
    click(180, 315);
    double_click(150, line_y(1));
    steps(2);
    EXPECT_EQ(chosen(), "Anna");
    EXPECT_EQ(session->users().last_user(), "Anna");
    // A second pop would have taken the base screen away as well.
    EXPECT_EQ(screens->top(), base);
    (void)screen;
}

TEST_F(UserScreensTest, ACyrillicNameTypedIsListedChosenAndStoredAsUtf8)
{
    NewUserScreen& screen = open_new_user();
    type(L"\u0418\u0432\u0430\u043d");
    steps(1);
    EXPECT_EQ(screen.edit().text(), L"\u0418\u0432\u0430\u043d");
    screenshot("new-user-typed");
    key(VK_RETURN);
    steps(2);
    // Two bytes for each of the four letters: U+0418 becomes D0 98. The edit box and the list hold
    // wide text, the session UTF-8.
    const std::string utf8 = "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD";
    EXPECT_EQ(chosen(), utf8);
    EXPECT_EQ(session->users().names(), std::set<std::string>({utf8}));
    // Listed, after a log-off, in its wide form.
    session->select_user(nullptr);
    SelectUserScreen& listing = open_selection(false);
    EXPECT_EQ(listing.list().line_text(0), L"\u0418\u0432\u0430\u043d");
}

TEST_F(UserScreensTest, ANameWiderThanTheListIsChosenWhole)
{
    const std::string wide(60, 'W');
    add_users({wide, "Anna"});
    session->users().set_last_user(wide);
    SelectUserScreen& screen = open_selection(false);
    EXPECT_EQ(screen.list().line_text(1), std::wstring(60, L'W'));
    screenshot("select-user");
    double_click(150, line_y(1));
    steps(2);
    EXPECT_EQ(chosen(), wide);
}

// Every file under the folder, relative to it.
std::set<std::string> files_under(const std::filesystem::path& root)
{
    std::set<std::string> files;
    // Folders are left out, so an empty one goes unnoticed here. The iterator throws if the root
    // does not exist.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files.insert(std::filesystem::relative(entry.path(), root).string());
    return files;
}

TEST_F(UserScreensTest, NamesThatLookLikePathsStayInTheirNumberedFolders)
{
    // The per-user root, where the profiles live (the program folder gets the buttons' placeholder sounds).
    const std::filesystem::path root = platform::native_path(Kite::GetRoamingAppDataPath());
    const std::filesystem::path profiles = platform::native_path(oxlin::kite::profiles_dir());
    common_group({});
    // Taken before the first user is made, so the later comparisons concern only files that the
    // names brought about.
    const std::set<std::string> before = files_under(root);
    const std::vector<std::wstring> names = {L"../../x", L"/abs/x", L"a\\b", L"%name%"};
    for (const std::wstring& name : names) {
        screens->reset();
        session->select_user(nullptr);
        NewUserScreen& screen = open_new_user();
        type(name);
        steps(1);
        key(VK_RETURN);
        steps(2);
        EXPECT_EQ(chosen(), std::string(name.begin(), name.end()));
        (void)screen;
    }
    const std::set<std::string> after = files_under(root);
    for (const std::string& file : after) {
        if (before.count(file) != 0)
            continue;
        const std::filesystem::path full = root / file;
        const std::string relative = std::filesystem::relative(full, profiles).string();
        // Searching backwards from position 0 tests only the start of the string: a file inside
        // the profiles folder gives something like "1/a", one beside it "../a".
        EXPECT_EQ(relative.rfind("..", 0), std::string::npos) << file;
        EXPECT_TRUE(std::filesystem::exists(full)) << file;
    }
    EXPECT_FALSE(std::filesystem::exists(root / "x"));
    // Joining a folder with an absolute path drops the folder, so "/abs/x" used as a folder name
    // would land here. Unlike files_under, exists also notices folders.
    EXPECT_FALSE(std::filesystem::exists("/abs/x"));

    // Deleting them all from the screen leaves only what was there before, and the lists.
    session->select_user(nullptr);
    screens->reset();
    SelectUserScreen& screen = open_selection(false);
    // The first line is deleted each round, so the lines below move up and the loop ends at an
    // empty list.
    while (screen.list().line_count() > 0) {
        click(150, line_y(0));
        steps(1);
        click(580, 315);
        steps(2);
        key(VK_RETURN);
        steps(2);
    }
    EXPECT_TRUE(session->users().names().empty());
    for (const std::string& file : files_under(root)) {
        if (before.count(file) != 0)
            continue;
        const std::string relative = std::filesystem::relative(root / file, profiles).string();
        // Files directly in the profiles folder may remain; a slash means one was left in a user's
        // subfolder or outside.
        EXPECT_EQ(relative.find('/'), std::string::npos) << "left behind: " << file;
    }
}

// Little-endian u32 and counted strings, as the object streams write them.
TEST_F(UserScreensTest, ADamagedProfileListNeverLeadsTheDeleteOutsideTheProfilesFolder)
{
    const std::filesystem::path profiles = platform::native_path(oxlin::kite::profiles_dir());
    std::filesystem::create_directories(profiles / "3");
    // This folder lies beside the profiles folder, where the damaged entry "../x" points. Its
    // keep.txt, and the one in the profiles folder, show whether a delete reached too far.
    std::filesystem::create_directories(profiles.parent_path() / "x");
    {
        std::ofstream(profiles.parent_path() / "x" / "keep.txt") << "keep";
    }
    {
        std::ofstream(profiles / "keep.txt") << "keep";
    }
    {
        // The list pairs each name with a folder, and only "ok" has an ordinary one, "3". The
        // block closes the file before the new session reads it.
        std::ofstream file(profiles / "users.id", std::ios::binary);
        file << std::string("oxlin::io::Stream") + u32(2) + u32(4) + u32(4) + str("empty") + str("") + str("dots") +
                    str("..") + str("up") + str("../x") + str("ok") + str("3");
    }
    // A fresh session takes its users from the file just written, not from what the fixture's
    // session already held.
    session = std::make_unique<GameSession>(&app);
    SelectUserScreen& screen = open_selection(false);
    // The other three entries are dropped on reading, so the screen offers no line through which
    // their folders could be deleted.
    ASSERT_EQ(screen.list().line_count(), 1);
    EXPECT_EQ(screen.list().line_text(0), L"ok");
    click(150, line_y(0));
    steps(1);
    click(580, 315);
    steps(10);
    key(VK_RETURN);
    steps(2);
    EXPECT_EQ(screen.list().line_count(), 0);
    EXPECT_FALSE(std::filesystem::exists(profiles / "3"));
    EXPECT_TRUE(std::filesystem::exists(profiles / "keep.txt"));
    EXPECT_TRUE(std::filesystem::exists(profiles.parent_path() / "x" / "keep.txt"));
}

TEST_F(UserScreensTest, TheWholeRoadFromTheLogosToTheMenuWithANewUser)
{
    write_png("data/a.png", 4, 4, 0xFF808080u);
    common_group({"data/a.png"});
    write_png("data/logo/developer.png", 80, 60, 0xFFC00000u);
    tables().set_value("root/logo/developer_large", "path", L"data/logo/developer.png");
    show_logo_screen(session.get());
    int frames = 0;
    // The limit of 2000 frames turns a road that stalls into a failed assertion instead of an
    // endless loop.
    while (main_menu() == nullptr && frames < 2000) {
        drawn_steps(1);
        if (frames == 10)
            screenshot("road-logo");
        // The loading screen's bar is caught up by a click once the worker is through.
        const auto view = oxlin::brackenfold::testing::loading_screen_view();
        if (view.exists && view.progress >= 1.0f)
            click(400, 300);
        ++frames;
    }
    ASSERT_NE(main_menu(), nullptr);
    // There are no users, so the menu opens the selection and that opens the new-user screen, as
    // in the shorter tests.
    steps(2);
    ASSERT_NE(top<NewUserScreen>(), nullptr);
    type(L"Mira");
    steps(1);
    click(180, 315);
    steps(3);
    // Accepting the name closes both the new-user screen and the selection, leaving the menu on
    // top with the new user already chosen.
    ASSERT_EQ(top<MainMenuScreen>(), main_menu());
    EXPECT_EQ(main_menu()->logoff_button().text(), L"Change user\n(Mira)");
    EXPECT_EQ(session->users().last_user(), "Mira");
    screenshot("road-menu");
}

} // namespace
