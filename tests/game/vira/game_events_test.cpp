/*
 * Checks how GameEvents passes a game event on: first a sound, for the events that have one, then
 * a call to each registered listener in order. Recorder listeners append to a log shared through
 * the fixture, and each entry carries the number of sounds played so far, which is how the tests
 * prove that the sound came first. Leaver changes the listener list from inside a call, to check
 * that the round under way survives it.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/vira/game_events.h"
#include "oxlin_kite/sound/sound_api_testing.h"
#include "tests/game/support/game_data.h"

namespace {

using oxlin::brackenfold::GameEvents;
using oxlin::brackenfold::GameEventsListener;
using oxlin::brackenfold::Vegetation;
using oxlin::kite::testing::played_sounds;

// Records each call as "<name>@<sounds played before it>".
class Recorder : public GameEventsListener {
public:
    explicit Recorder(std::vector<std::string>* log, std::string tag = "") : log_(log), tag_(std::move(tag)) {}
    void on_update(float) override { note("update"); }
    void on_vegetation_die(Vegetation*) override { note("die"); }
    void on_vegetation_wither(Vegetation*) override { note("wither"); }
    void on_quest_item_pickup(oxlin::brackenfold::QuestItem*, oxlin::brackenfold::Game*) override { note("pickup"); }
    void on_day_end() override { note("day_end"); }

protected:
    // The count is read at the moment of the call, so "die@1" means the event's own sound was
    // already recorded when the listener heard of it. A "die@0" would mean the listener was told
    // first.
    void note(const std::string& what) { log_->push_back(tag_ + what + "@" + std::to_string(played_sounds().size())); }
    std::vector<std::string>* log_;
    std::string tag_;
};

class Events : public game_test::GameData {
protected:
    void SetUp() override
    {
        GameData::SetUp();
        oxlin::kite::testing::record_played_sounds(true);
    }
    GameEvents events;
    std::vector<std::string> log;
};

TEST_F(Events, SoundFirstThenListenersInOrder)
{
    events.day_end();
    EXPECT_EQ(played_sounds(), std::vector<std::string>{"data/sounds/day_end"}); // no listener: still heard

    Recorder a(&log, "a."), b(&log, "b.");
    events.add_listener(&a);
    events.add_listener(&b);
    events.add_listener(&a); // again: once, at the end
    events.remove_listener(nullptr);
    events.day_end();
    // Both entries end in @2 because the first day_end, sent with no listener, had already
    // recorded one sound. Adding a again moved it behind b instead of listing it twice, and
    // removing null left both in place.
    EXPECT_EQ(log, (std::vector<std::string>{"b.day_end@2", "a.day_end@2"}));
}

TEST_F(Events, WitherAndDieShareASoundButNotASlot)
{
    Recorder r(&log);
    events.add_listener(&r);
    events.vegetation_die(nullptr);
    events.vegetation_wither(nullptr);
    EXPECT_EQ(played_sounds(), (std::vector<std::string>{"data/sounds/vegetation_die", "data/sounds/vegetation_die"}));
    // The two events play the same sound, so only the log can tell them apart: each reached its
    // own callback, after its own sound.
    EXPECT_EQ(log, (std::vector<std::string>{"die@1", "wither@2"}));
}

TEST_F(Events, SoundsOfEveryEvent)
{
    events.update(0.1f);
    events.quest_item_pickup(nullptr, nullptr);
    events.vegetation_attacked(nullptr, 1);
    events.vegetation_hunger_start(nullptr, true);
    // These four events make no sound. Checking that before the next group means the list compared
    // below comes from the seven later events alone.
    EXPECT_TRUE(played_sounds().empty());

    events.bug_hit(nullptr, 1);
    events.bug_die(nullptr);
    events.product_appear(nullptr, nullptr);
    events.product_harvest(nullptr, nullptr);
    events.vegetation_hungry(nullptr);
    events.no_room(nullptr, nullptr);
    events.no_water(nullptr);
    EXPECT_EQ(played_sounds(),
              (std::vector<std::string>{"data/sounds/bug_hit", "data/sounds/bug_die", "data/sounds/product_appear",
                                        "data/sounds/product_harvest", "data/sounds/vegetation_hunger",
                                        "data/sounds/no_room", "data/sounds/no_water"}));
}

// Removes itself and the next listener while it is told.
class Leaver : public Recorder {
public:
    // next has to be set before the first update and must point to a heap object, because
    // on_update deletes it.
    Leaver(std::vector<std::string>* log, GameEvents* events) : Recorder(log, "leaver."), events_(events) {}
    void on_update(float) override
    {
        note("update");
        events_->remove_listener(this);
        // Removal comes before the delete, so the event list lets go of the pointer while the
        // object still exists.
        events_->remove_listener(next);
        delete next;
        next = nullptr;
    }
    GameEvents* events_;
    Recorder* next = nullptr;
};

TEST_F(Events, AListenerMayRemoveItselfAndOthersInsideANotification)
{
    Recorder first(&log, "first."), last(&log, "last.");
    Leaver leaver(&log, &events);
    leaver.next = new Recorder(&log, "gone.");
    events.add_listener(&first);
    events.add_listener(&leaver);
    events.add_listener(leaver.next);
    events.add_listener(&last);
    events.update(0.5f);
    // Two neighbouring entries leave the list in the middle of the round. The deleted recorder is
    // not called, and last is neither skipped nor told twice.
    EXPECT_EQ(log, (std::vector<std::string>{"first.update@0", "leaver.update@0", "last.update@0"}));
    log.clear();
    events.update(0.5f);
    EXPECT_EQ(log, (std::vector<std::string>{"first.update@0", "last.update@0"}));
}

} // namespace
