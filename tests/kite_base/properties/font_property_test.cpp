// Font properties: a resource id in the file, the font itself from the installed lookup, for field updaters,
// setters and the holder's own read.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "kite_base/properties/font_lookup.h"
#include "kite_base/properties/kite_property_holder.h"
#include "kite_base/properties/value_updater.h"
#include "tests/kite_base/properties/property_test_support.h"

namespace {

using oxlin::kite::KitePropertyHolder;
using oxlin::properties::FontPtr;
using oxlin::properties::make_property_value_updater;
using oxlin::properties::make_value_updater;

// A font without any content. The tests tell fonts apart by pointer, so two plain instances are
// enough.
class NamedFont : public Kite::Font {
public:
    // Returns a new object that the caller has to own.
    Kite::Font* Duplicate() override { return new NamedFont(*this); }
};

const char* const font_common_xml = R"(<root><label font="big"/></root>)";
const char* const font_lang_xml = R"(<root/>)";

class FontProperties : public properties_test::SelecterTest {
protected:
    void SetUp() override
    {
        SelecterTest::SetUp();
        register_files(font_common_xml, font_lang_xml);
        fonts_["big"] = FontPtr(new NamedFont);
        fonts_["small"] = FontPtr(new NamedFont);
        // Stands in for the font resources: an unknown id gives a null pointer. The function
        // captures the fixture, so TearDown() has to withdraw it before fonts_ is destroyed.
        oxlin::properties::set_font_lookup([this](const std::string& id) {
            auto it = fonts_.find(id);
            return it == fonts_.end() ? FontPtr() : it->second;
        });
    }
    void TearDown() override
    {
        oxlin::properties::set_font_lookup({});
        SelecterTest::TearDown();
    }
    std::map<std::string, FontPtr> fonts_;
};

TEST_F(FontProperties, UpdatersFollowTheIdAndUnknownIdsGiveNoFont)
{
    KitePropertyHolder holder("root/label", true);
    // Starts with a font that is in no lookup, so both taking over "big" and becoming null later
    // are visible changes.
    FontPtr field(new NamedFont);
    int notified = 0;
    std::vector<FontPtr> set;
    auto setter = make_property_value_updater<const FontPtr&>([&](const FontPtr& f) { set.push_back(f); });

    // The file names "big", so the default "small" is not used. The updater runs during the read,
    // which is the first of the three notifications counted below.
    EXPECT_EQ(holder.get_font("font", "small", make_value_updater(&field, [&] { ++notified; })), fonts_["big"]);
    EXPECT_EQ(field, fonts_["big"]);
    EXPECT_EQ(holder.get_font("font", "small", setter), fonts_["big"]);
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set.back(), fonts_["big"]);

    holder.properties()->property("font")->set_value("small");
    EXPECT_EQ(field, fonts_["small"]);
    EXPECT_EQ(set.back(), fonts_["small"]);
    // An unknown id is still passed on as a change, so nobody keeps showing the previous font. The
    // setter has now run three times: at the read, for "small" and for "missing".
    holder.properties()->property("font")->set_value("missing");
    EXPECT_FALSE(field) << "the target becomes null";
    ASSERT_EQ(set.size(), 3u);
    EXPECT_FALSE(set.back()) << "the setter gets null";
    EXPECT_EQ(notified, 3);

    // A missing property is created with the default id.
    EXPECT_EQ(holder.get_font("caption_font", "small"), fonts_["small"]);
    // What is stored is the id, not the font.
    EXPECT_EQ(holder.properties()->property("caption_font")->value(), "small");
}

TEST_F(FontProperties, WithoutALookupEveryFontIsNone)
{
    oxlin::properties::set_font_lookup({});
    KitePropertyHolder holder("root/label", true);
    // A font is set beforehand to show that the updater clears its target instead of leaving it
    // alone.
    FontPtr field(new NamedFont);
    EXPECT_FALSE(holder.get_font("font", "small", make_value_updater(&field)));
    EXPECT_FALSE(field);
}

} // namespace
