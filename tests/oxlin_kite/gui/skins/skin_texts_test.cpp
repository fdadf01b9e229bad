/*
 * Checks how a skin finds, formats, changes and saves its texts, and what it does when a text or a
 * document cannot be used. Most tests build a skin without a skin document over texts in the
 * scratch folder and ask it by path, where "/@" marks an attribute; the saving tests then build a
 * second skin from what is on disk. The editor switch, the list of missing lookups and the global
 * skin with its path settings are shared beyond one skin, so the tests that touch them put them
 * back.
 */
#include <stdexcept>

#include "kite_base/config/config.h"
#include "oxlin_kite/gui/skins/missing_lookups.h"
#include "tests/oxlin_kite/gui/skins/skin_test_support.h"

namespace {

const char* const texts_xml = R"(<root>
  <app title=" Farm " greeting="Hi %name%"/>
  <hello>
    Hello %name%
  </hello>
</root>)";

class SkinTexts : public skins_test::SkinTest {
protected:
    // The switch goes off before the base teardown, even when a test ended early with it on;
    // otherwise later tests would create the texts they expect to be missing.
    void TearDown() override
    {
        editor_switch(false);
        SkinTest::TearDown();
    }
    // Sets whether a lookup of a missing text creates it. read_values follows the set so that the
    // config takes up the changed property.
    static void editor_switch(bool on)
    {
        oxlin::kite::app_config().set_bool("debug/@create_path_in_language_xml", on);
        oxlin::kite::app_config().read_values();
    }
};

TEST_F(SkinTexts, FoundTrimmedAndFormatted)
{
    auto skin = make_skin("", texts_xml);
    // Element texts are trimmed, attribute texts are not.
    EXPECT_EQ(skin->get_text("root/app/@title"), L" Farm ");
    EXPECT_EQ(skin->get_text("root/hello"), L"Hello %name%");
    // Placeholders are replaced in element and attribute texts alike, but only when a text was
    // found.
    oxlin::kite::PlaceholderMap<wchar_t> map;
    map.set(L"%name%", L"Ann");
    EXPECT_EQ(skin->get_formatted_text("root/hello", map), L"Hello Ann");
    EXPECT_EQ(skin->get_formatted_text("root/app/@greeting", map), L"Hi Ann");
    // Never to a returned path.
    EXPECT_EQ(skin->get_formatted_text("root/%name%", map), L"root/%name%");
    EXPECT_TRUE(skin->text_exists("root/hello"));
    EXPECT_TRUE(skin->attribute_text_exists("root/app", "title"));
    EXPECT_FALSE(skin->text_exists("root/app/@missing"));
}

TEST_F(SkinTexts, MissingTexts)
{
    auto skin = make_skin("", "<root><app/></root>");
    // A missing text reads as its own path, whether only the attribute is missing or the whole
    // element.
    EXPECT_EQ(skin->get_text("root/app/@title"), L"root/app/@title");
    EXPECT_EQ(skin->get_text("root/nothing"), L"root/nothing");
    EXPECT_FALSE(skin->text_exists("root/app/@title"));

    editor_switch(true);
    // The key has no percent signs and equals the text about to be created: the result stays
    // "title", so a text created by the lookup is returned without replacement.
    oxlin::kite::PlaceholderMap<wchar_t> map;
    map.set(L"title", L"replaced");
    EXPECT_EQ(skin->get_formatted_text("root/app/@title", map), L"title");
    // A created element is empty, while a created attribute holds its own name. Both count as
    // existing from then on.
    EXPECT_EQ(skin->get_text("root/new/element"), L"");
    EXPECT_TRUE(skin->text_exists("root/app/@title"));
    EXPECT_TRUE(skin->text_exists("root/new/element"));
    // The save must come before the read, since make_skin writes what it is given back to the same
    // texts.xml.
    skin->save_texts();
    auto again = make_skin("", dir.read("texts.xml"));
    // Off before the checks, so that the second skin can only find what was saved and cannot
    // create it while being asked.
    editor_switch(false);
    EXPECT_EQ(again->get_text("root/app/@title"), L"title");
    EXPECT_TRUE(again->text_exists("root/new/element"));
}

// What the skin lacks is kept for the run, once each and in the order first missed, so that a run over a data set
// can name every gap; what it has is not.
TEST_F(SkinTexts, MissingLookupsAreKeptOnceInTheOrderMissed)
{
    using oxlin::kite::MissingLookup;
    // The list is not tied to a skin, so misses from earlier lookups are dropped first.
    oxlin::kite::clear_missing_lookups();
    auto skin = make_skin("", texts_xml);
    skin->get_text("root/app/@title");
    skin->get_text("root/app/@subtitle");
    skin->get_text("root/nothing");
    skin->get_text("root/app/@subtitle");
    // A missing image throws, unlike a missing text, and is still recorded, under the kind
    // "image".
    EXPECT_THROW(skin->image("root/no_picture"), std::exception);
    EXPECT_EQ(oxlin::kite::missing_lookups(),
              (std::vector<MissingLookup>{
                  {"text", "root/app/@subtitle"}, {"text", "root/nothing"}, {"image", "root/no_picture"}}));
    oxlin::kite::clear_missing_lookups();
    EXPECT_TRUE(oxlin::kite::missing_lookups().empty());
}

TEST_F(SkinTexts, SetSaveAndDisable)
{
    auto skin = make_skin("", texts_xml);
    skin->set_text("root/app/@title", L"\u0424\u0435\u0440\u043C\u0430 \u2605");
    skin->set_text("root/hello", L"changed");
    // Neither root/made nor its child exists yet; setting a text creates the elements on the way.
    skin->set_text("root/made/here", L"new");
    skin->set_text("root/made/@name", L"");
    EXPECT_EQ(skin->get_text("root/app/@title"), L"\u0424\u0435\u0440\u043C\u0430 \u2605");
    // An attribute set to empty text reads back as its own name.
    EXPECT_EQ(skin->get_text("root/made/@name"), L"name");
    skin->save_texts();
    auto saved = make_skin("", dir.read("texts.xml"));
    EXPECT_EQ(saved->get_text("root/app/@title"), L"\u0424\u0435\u0440\u043C\u0430 \u2605");
    EXPECT_EQ(saved->get_text("root/hello"), L"changed");
    EXPECT_EQ(saved->get_text("root/made/here"), L"new");

    // After this save_texts leaves the disk alone, so the next skin still reads "changed" and not
    // "not saved".
    saved->disable_saving();
    saved->set_text("root/hello", L"not saved");
    saved->save_texts();
    EXPECT_EQ(make_skin("", dir.read("texts.xml"))->get_text("root/hello"), L"changed");

    saved->remove_text("root/hello");
    saved->remove_text_attribute("root/app", "title");
    EXPECT_FALSE(saved->text_exists("root/hello"));
    EXPECT_FALSE(saved->text_exists("root/app/@title"));
}

TEST_F(SkinTexts, FallbackDocument)
{
    // The skin's own x wins over the fallback's, and y, missing from the same element, is taken
    // from the fallback.
    auto skin = make_skin("", "<root><a x=\"own\"/></root>");
    const std::string fallback = dir.write("fallback.xml", "<root><a x=\"fb\" y=\"fb y\"/><b>  fb b </b></root>");
    skin->set_fallback_text_document(fallback);
    EXPECT_TRUE(skin->text_exists("root/b"));
    EXPECT_EQ(skin->get_text("root/a/@x"), L"own");
    EXPECT_EQ(skin->get_text("root/a/@y"), L"fb y");
    EXPECT_EQ(skin->get_text("root/b"), L"fb b");
    // Copied in: still there without the fallback.
    skin->set_fallback_text_document(text_file);
    // text_file was written with x alone, so y and b can only come from the skin's own copy.
    EXPECT_EQ(skin->get_text("root/a/@y"), L"fb y");
    EXPECT_EQ(skin->get_text("root/b"), L"fb b");
}

TEST_F(SkinTexts, MalformedTextDocumentKeepsThePreviousSkin)
{
    dir.write("xml/skin_en.xml", "<root><app size=\"1\"/></root>");
    dir.write("xml/en.xml", "<root><app title=\"Farm\"/></root>");
    set_skin_path((dir.path() / "xml/skin_en.xml").string());
    set_skin_language("en");
    set_skin_text_path((dir.path() / "xml/en.xml").string());
    oxlin::kite::create_skin(nullptr);
    oxlin::kite::Skin* first = &oxlin::kite::get_skin();
    EXPECT_EQ(first->get_text("root/app/@title"), L"Farm");
    EXPECT_EQ(first->find_value("root/app", "size", ""), "1");

    // The app element is no longer closed, so the end tag of root does not match.
    dir.write("xml/en.xml", "<root><app title=\"Farm\"></root>");
    try {
        oxlin::kite::create_skin(nullptr);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        // The words name the document first; the parser's own words stay for the log's reader.
        const std::string what = e.what();
        EXPECT_NE(what.find("\"" + (dir.path() / "xml/en.xml").string() + "\" is damaged"), std::string::npos) << what;
        EXPECT_NE(what.find("(Error loading "), std::string::npos) << what;
    }
    // The failed call left the earlier skin in place, at the same address.
    EXPECT_EQ(&oxlin::kite::get_skin(), first);
    oxlin::kite::destroy_skin();
    EXPECT_NE(&oxlin::kite::get_skin(), first);
    // These settings are not members of the fixture, so they are emptied here for the tests that
    // follow.
    set_skin_path("");
    set_skin_text_path("");
    set_skin_language("");
}

} // namespace
