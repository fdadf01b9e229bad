/*
 * Checks how tutorial hints are queued per location key, shown as screens on a screen stack, and
 * written to and read from a saved record. A hint travels from enqueue to show_next, which drops
 * hints the user already has a flag for, sets the flag of the one it shows and pushes its screen.
 * The stack applies pushes and pops only in calculate, so the tests must call it, directly or
 * through top(), between asking for a change and looking for it. The last test takes the same path
 * with the user and stack found through a game session.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/screens/common/tutorial_screen.h"
#include "game/session/game_session.h"
#include "game/session/game_session_testing.h"
#include "game/session/users.h"
#include "game/session/tutorial_manager.h"
#include "oxlin_kite/gui/screens/screen_stack.h"
#include "tests/game/session/profiles_support.h"
#include "tests/game/towns/towns_support.h"

namespace {

using oxlin::brackenfold::TutorialManager;
using oxlin::brackenfold::TutorialScreen;
using oxlin::brackenfold::TutorialTarget;
using oxlin::brackenfold::User;
using oxlin::math::Point2;
using towns_test::counted;
using towns_test::i32s;

// Drives the manager without a session: the target points straight at the fixture's own user and
// stack, so flags and screens can be read back after each call.
class TutorialQueue : public ::testing::Test {
protected:
    // The plain screen at the bottom makes top() give null, through the failed cast, when no
    // tutorial screen covers it.
    TutorialQueue() { stack.push(std::make_shared<oxlin::screens::Screen>()); }

    TutorialTarget target() { return TutorialTarget{nullptr, &user, &stack}; }
    // The tutorial screen on top of the stack once the queued commands are applied, or null.
    TutorialScreen* top()
    {
        stack.calculate();
        return dynamic_cast<TutorialScreen*>(stack.top().get());
    }
    // The screen the queue holds open.
    TutorialScreen* current() const { return dynamic_cast<TutorialScreen*>(tutorial.current().get()); }

    User user{"anna", "1"};
    oxlin::screens::ScreenSystem stack;
    TutorialManager tutorial;
};

TEST_F(TutorialQueue, EachHintQueuedOnceAndShownInOrderOneAtATime)
{
    EXPECT_TRUE(tutorial.enqueue("vira_location_1", "helper"));
    EXPECT_TRUE(tutorial.enqueue("vira_location_1", "bug"));
    EXPECT_FALSE(tutorial.enqueue("vira_location_1", "helper"));
    EXPECT_EQ(tutorial.queue("vira_location_1"), (std::vector<std::string>{"helper", "bug"}));
    // Queues are separate by key: hints waiting for the farm are not offered to the town.
    EXPECT_FALSE(tutorial.show_next(target(), "town_location_1"));

    ASSERT_TRUE(tutorial.show_next(target(), "vira_location_1"));
    TutorialScreen* first = top();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->hint(), "helper");
    EXPECT_TRUE(first->is_overlay());
    EXPECT_EQ(first->skin_path(), "root/tutorial/helper");
    // The flag is set on showing, not on closing, so a hint still open already counts as seen.
    EXPECT_TRUE(user.has_flag("helper"));

    // While it is open, even when something covers it, the next hint waits.
    stack.push(std::make_shared<oxlin::screens::Screen>());
    stack.calculate();
    EXPECT_FALSE(tutorial.show_next(target(), "vira_location_1"));
    stack.pop_top();
    stack.calculate();
    EXPECT_FALSE(tutorial.show_next(target(), "vira_location_1"));
    EXPECT_EQ(tutorial.queue("vira_location_1"), std::vector<std::string>{"bug"});

    // The pointer is read again after the pop, while the manager still holds the screen; the next
    // show_next lets go of it, so it must not be used past that call.
    first->request_close();
    stack.calculate(); // the screen asks for its pop
    ASSERT_TRUE(top() != first);
    EXPECT_FALSE(first->has_screen_system()) << "closed: forgotten at the next ask";
    ASSERT_TRUE(tutorial.show_next(target(), "vira_location_1"));
    ASSERT_NE(top(), nullptr);
    EXPECT_EQ(top()->hint(), "bug");
    EXPECT_TRUE(tutorial.queue("vira_location_1").empty());
    EXPECT_EQ(tutorial.queues().count("vira_location_1"), 0u) << "an emptied queue is erased";
}

TEST_F(TutorialQueue, SeenHintsAreDroppedAndTheNextShownInTheSameCall)
{
    user.add_flag("helper");
    tutorial.enqueue("vira_location_1", "helper");
    tutorial.enqueue("vira_location_1", "bug");
    tutorial.enqueue("vira_location_1", "flower");
    ASSERT_TRUE(tutorial.show_next(target(), "vira_location_1"));
    ASSERT_NE(top(), nullptr);
    EXPECT_EQ(top()->hint(), "bug");
    EXPECT_TRUE(user.has_flag("bug"));
    EXPECT_EQ(tutorial.queue("vira_location_1"), std::vector<std::string>{"flower"});

    // Every hint seen: the queue empties without a screen.
    top()->request_close();
    // Closing takes two passes: in the first the screen asks for its pop, in the second the stack
    // applies it.
    stack.calculate();
    stack.calculate();
    // The flag comes after the hint was queued: whether a hint was seen is decided when it is
    // about to be shown, not when it is enqueued.
    user.add_flag("flower");
    EXPECT_FALSE(tutorial.show_next(target(), "vira_location_1"));
    EXPECT_EQ(tutorial.queues().count("vira_location_1"), 0u);
    EXPECT_EQ(top(), nullptr);
}

TEST_F(TutorialQueue, AnAnchorIsUsedOnlyWithItsLocation)
{
    tutorial.set_anchor("vira_location_1", "helper", Point2<int>(10, -3));
    // A second anchor for the same location and hint replaces the first, so 12 is read back and
    // not 10.
    tutorial.set_anchor("vira_location_1", "helper", Point2<int>(12, -3));
    Point2<int> at;
    ASSERT_TRUE(tutorial.anchor("vira_location_1", "helper", at));
    EXPECT_EQ(at, Point2<int>(12, -3));
    EXPECT_FALSE(tutorial.anchor("vira_location_2", "helper", at));

    ASSERT_TRUE(tutorial.show(target(), "", "helper"));
    EXPECT_FALSE(current()->anchor().has_value()) << "no location: the balloon keeps its own place";
    EXPECT_FALSE(tutorial.show(target(), "vira_location_1", "bug")) << "one screen at a time";
    // Calling top() first applies the pending push, so the close request reaches a screen that is
    // already on the stack.
    top()->request_close();
    stack.calculate();
    stack.calculate();

    tutorial.enqueue("vira_location_1", "bug");
    tutorial.set_anchor("vira_location_1", "bug", Point2<int>(1, 2));
    // The queue's key serves as the location of the anchor lookup, so the screen gets (1, 2),
    // where the empty location above gave none.
    ASSERT_TRUE(tutorial.show_next(target(), "vira_location_1"));
    ASSERT_TRUE(current()->anchor().has_value());
    EXPECT_EQ(*current()->anchor(), Point2<int>(1, 2));
}

TEST_F(TutorialQueue, RecordBytesRoundTripAndUnsafeNames)
{
    tutorial.enqueue("town_location_1", "town_talker");
    tutorial.set_anchor("vira_location_1", "helper", Point2<int>(10, -3));
    field_test::Output out;
    tutorial.save(out.stream);
    ASSERT_TRUE(out.stream.good());
    // After a leading 0 come the queues, then the anchors, each a count followed by entries: the
    // key, the number of hints under it and the hints, with x and y after each anchored hint. Both
    // counts are written even when zero.
    const std::string expected = i32s({0, 1}) + counted("town_location_1") + i32s({1}) + counted("town_talker") +
                                 i32s({1}) + counted("vira_location_1") + i32s({1}) + counted("helper") +
                                 i32s({10, -3});
    EXPECT_EQ(out.bytes(), expected);
    // Skipping the leading 0 leaves one queue, then 15, the length of "town_location_1". The
    // explicit size 8 keeps the zero bytes, which would otherwise end the literal early.
    EXPECT_EQ(out.bytes().substr(4, 8), std::string("\x01\0\0\0\x0F\0\0\0", 8));
    // The tail is 4 bytes of length, 6 of "helper" and 4 for each coordinate, 18 together; -3 is
    // FD FF FF FF in little-endian two's complement.
    EXPECT_EQ(out.bytes().substr(out.bytes().size() - 18),
              std::string("\x06\0\0\0helper\x0A\0\0\0\xFD\xFF\xFF\xFF", 18));

    // Filled beforehand to show that a load replaces both the queues and the anchors instead of
    // merging into them.
    TutorialManager loaded;
    loaded.enqueue("global_map", "old");
    loaded.set_anchor("global_map", "old", Point2<int>(1, 1));
    field_test::Input in(expected);
    loaded.load(in.stream);
    ASSERT_TRUE(in.stream.good());
    EXPECT_EQ(loaded.queues(), tutorial.queues());
    Point2<int> at;
    EXPECT_FALSE(loaded.anchor("global_map", "old", at));
    field_test::Output again;
    loaded.save(again.stream);
    EXPECT_EQ(again.bytes(), expected);

    // A bad name in each place: a queued hint, a queue's key and an anchored hint. The records are
    // otherwise complete, so the failure comes from the name and not from a short read. Hint names
    // matter because they become part of a skin path, as in "root/tutorial/helper".
    for (const std::string& bad :
         {i32s({0, 1}) + counted("town_location_1") + i32s({1}) + counted("../x") + i32s({0}),
          i32s({0, 1}) + counted("a/b") + i32s({0, 0}),
          i32s({0, 0, 1}) + counted("vira_location_1") + i32s({1}) + counted("..") + i32s({0, 0})}) {
        field_test::Input tampered(bad);
        // With this mask set, a failed state surfaces as the exception expected below.
        tampered.stream.exceptions(oxlin::io::state_failed);
        EXPECT_THROW(loaded.load(tampered.stream), oxlin::io::Failure);
    }
}

} // namespace

namespace {

class TutorialThroughTheSession : public profiles_test::Profiles {};

TEST_F(TutorialThroughTheSession, TheSessionsUserAndStackAreUsed)
{
    oxlin::screens::ScreenSystem stack;
    stack.push(std::make_shared<oxlin::screens::Screen>());
    oxlin::brackenfold::GameSession session(nullptr);
    oxlin::brackenfold::testing::set_screen_system(session, &stack);
    TutorialManager tutorial;
    EXPECT_FALSE(tutorial.show(&session, "vira_location_1", "helper")) << "no user selected yet";
    tutorial.enqueue("vira_location_1", "helper");
    // A null session shows nothing and leaves the hint queued, which is why the same hint can
    // still be shown once a user is selected.
    EXPECT_FALSE(tutorial.show_next(nullptr, "vira_location_1"));

    auto anna = session.users().create_user("anna");
    session.select_user(anna);
    EXPECT_TRUE(tutorial.show_next(&session, "vira_location_1"));
    stack.calculate();
    EXPECT_NE(dynamic_cast<TutorialScreen*>(stack.top().get()), nullptr);
    EXPECT_TRUE(anna->has_flag("helper"));
    // Locals are destroyed in reverse order, so the stack would outlive the session and the
    // manager; it is reset while both still exist.
    stack.reset();
}

} // namespace
