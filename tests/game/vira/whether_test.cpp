/*
 * Checks the factors that Whether returns for the three kinds 0 to 2, which are read from the
 * language properties and are 1.0 where nothing is set. Each test first writes its property texts
 * through the GameData fixture and then builds a Whether. Factors are read by kind or through
 * table() by name, and a property edited later shows in the next read.
 */
#include <stdexcept>

#include <gtest/gtest.h>

#include "game/vira/whether.h"
#include "tests/game/support/game_data.h"

namespace {

using oxlin::brackenfold::Whether;

class Weather : public game_test::GameData {};

TEST_F(Weather, WithoutPropertiesEveryFactorIsOne)
{
    write_properties("", "");
    Whether whether;
    for (int kind = 0; kind < 3; ++kind) {
        EXPECT_EQ(whether.product_k(kind), 1.0f);
        EXPECT_EQ(whether.hungry_k(kind), 1.0f);
        EXPECT_EQ(whether.bug_arrive_k(kind), 1.0f);
    }
}

TEST_F(Weather, FactorsComeFromTheLanguageFileAndFollowIt)
{
    // Both texts set the rain product, and the 2.0 of the second wins over the 9 of the first. Sun
    // is kind 1, rain is kind 2.
    write_properties(R"(<common><whether><rain product="9"/></whether></common>)",
                     R"(<common><whether><rain product="2.0"/><sun hungry="0.5" bug_arrive="3"/></whether></common>)");
    Whether whether;
    EXPECT_EQ(whether.product_k(2), 2.0f);
    EXPECT_EQ(whether.product_k(0), 1.0f);
    EXPECT_EQ(whether.product_k(1), 1.0f);
    EXPECT_EQ(whether.hungry_k(1), 0.5f);
    EXPECT_EQ(whether.bug_arrive_k(1), 3.0f);
    EXPECT_EQ(whether.table("product")[2], 2.0f);

    // An edit while the game runs reaches the next read.
    lang().find_node("root/common/whether/normal")->own_property("bug_arrive")->set_value("1.25");
    EXPECT_EQ(whether.bug_arrive_k(0), 1.25f);
}

TEST_F(Weather, BadNamesAndKinds)
{
    write_properties("", "");
    Whether whether;
    try {
        // Names are case-sensitive: "product" is accepted in the test above.
        whether.table("Product");
        FAIL() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Unknown whether k type");
    }
    EXPECT_THROW(whether.product_k(3), std::out_of_range);
    EXPECT_THROW(whether.hungry_k(-1), std::out_of_range);
}

} // namespace
