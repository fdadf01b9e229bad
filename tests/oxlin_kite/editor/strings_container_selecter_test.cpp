/*
 * Checks how a delimited string becomes a list of words: blanks around a word go, an empty word
 * between two semicolons stays, and the three flags come back in the order they were passed.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "oxlin_kite/editor/strings_container_selecter.h"

namespace {

std::vector<std::string> words(const oxlin::properties::StringsContainerPropertyValueSelecter& selecter)
{
    std::vector<std::string> out;
    for (int i = 0; i < selecter.size(); ++i)
        out.emplace_back(selecter.at(static_cast<unsigned>(i)));
    return out;
}

TEST(StringsContainerSelecter, WordsTrimmedAndKept)
{
    auto selecter = oxlin::properties::make_strings_container_selecter("left; center ;right", false, true, false);
    EXPECT_EQ(words(*selecter), (std::vector<std::string>{"left", "center", "right"}));
    EXPECT_TRUE(selecter->is_closed());
    EXPECT_FALSE(selecter->first_flag());
    EXPECT_TRUE(selecter->second_flag());
    EXPECT_FALSE(selecter->third_flag());
    // Valid indexes here are 0 to 2, so 3 is the first bad one; ADD_FAILURE covers the case where
    // nothing is thrown.
    try {
        selecter->at(3);
        ADD_FAILURE() << "no error";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid vector<T> subscript");
    }
    EXPECT_EQ(words(*oxlin::properties::make_strings_container_selecter("a;;b", false, false, false)),
              (std::vector<std::string>{"a", "", "b"}));
}

} // namespace
