#pragma once
// The towns tests' helpers: a skills document with levels, limits and event templates, and the bytes of floats
// as the records write them.
#include <cstdint>
#include <cstring>
#include <string>

#include "tests/game/items/item_bytes.h"
#include "tests/game/support/game_data.h"
#include "tests/game/vira/field_support.h"

namespace towns_test {

using field_test::counted;
using field_test::i32s;
// The one float writer of the tests, so that a unit holding towns and items tests sees one f32.
using item_bytes::f32;

class TownsData : public game_test::GameData {
protected:
    // "character/skills", "character/skill_limits" and "character/events" from the bodies given.
    void write_skills(const std::string& skills, const std::string& limits, const std::string& events)
    {
        write_document("locations/skills.xml", "<character><skills>" + skills + "</skills><skill_limits " + limits +
                                                   "/><events>" + events + "</events></character>");
    }
};

} // namespace towns_test
