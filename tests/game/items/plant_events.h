/*
 * Turns game-event callbacks into short texts appended to one vector, so that a test can check how
 * often and in what order plants and products raised them. The object pointers and the attack's
 * float are dropped, so the log refers to no game object and can still be read after those objects
 * are gone.
 */
#pragma once
// A game-events listener that writes down what the plants and products raise, in order, as short texts.
#include <string>
#include <vector>

#include "game/vira/game_events.h"

namespace plant_test {

struct EventLog : oxlin::brackenfold::GameEventsListener {
    void on_product_appear(oxlin::brackenfold::Vegetation*, oxlin::brackenfold::Product*) override
    {
        events.push_back("appear");
    }
    void on_product_harvest(oxlin::brackenfold::Vegetation*, oxlin::brackenfold::Product*) override
    {
        events.push_back("harvest");
    }
    void on_quest_item_pickup(oxlin::brackenfold::QuestItem*, oxlin::brackenfold::Game*) override
    {
        events.push_back("pickup");
    }
    void on_vegetation_attacked(oxlin::brackenfold::Vegetation*, float) override { events.push_back("attacked"); }
    void on_vegetation_die(oxlin::brackenfold::Vegetation*) override { events.push_back("die"); }
    void on_vegetation_wither(oxlin::brackenfold::Vegetation*) override { events.push_back("wither"); }
    void on_vegetation_hungry(oxlin::brackenfold::Vegetation*) override { events.push_back("hungry"); }
    void on_hunger_period_start(oxlin::brackenfold::Vegetation*, bool by_player) override
    {
        // Each start adds just one of the two texts, so count("hunger_start") leaves out the
        // poured ones.
        events.push_back(by_player ? "hunger_start_poured" : "hunger_start");
    }
    void on_no_room(oxlin::brackenfold::Vegetation*, oxlin::brackenfold::Product*) override
    {
        events.push_back("no_room");
    }
    void on_no_water(oxlin::brackenfold::Vegetation*) override { events.push_back("no_water"); }

    // Compares whole texts, adding each comparison as 0 or 1; a name that was never logged gives
    // 0.
    int count(const std::string& name) const
    {
        int n = 0;
        for (const auto& e : events)
            n += e == name;
        return n;
    }

    std::vector<std::string> events;
};

} // namespace plant_test
