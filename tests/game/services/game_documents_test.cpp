// The game documents: loaded once, one that cannot be read whole stopping the game, and one document per name when a
// worker asks beside the main thread.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <thread>

#include "appframework/pak/damaged_data.h"
#include "game/services/game_documents.h"
#include "game/services/game_documents_testing.h"
#include "kite_base/xml/pugi_xml_node_reader.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace oxlin::brackenfold;

class GameDocuments : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
        oxlin::brackenfold::testing::reset_game_documents();
    }
    void TearDown() override
    {
        oxlin::brackenfold::testing::reset_game_documents();
        std::filesystem::current_path(previous_);
    }
    ox_test::TempDir dir;

private:
    std::filesystem::path previous_;
};

// A location or table document that is there but cannot be read whole stops the game with words naming it, on
// every request: a town read from half its document would play on with storages of no capacity.
TEST_F(GameDocuments, OneThatCannotBeReadWholeStopsTheGameNamingItEveryTime)
{
    const std::string whole = R"(<vira time="30"><water_storage capacity="4"/></vira>)";
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"cut in a tag", whole.substr(0, 20)},
        {"cut between tags", whole.substr(0, whole.find("</vira>"))},
        {"a wrong end tag", "<vira><obstacle></vira>"},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        oxlin::brackenfold::testing::reset_game_documents();
        dir.write("xml/locations/farm.xml", c.bytes);
        dir.write("xml/locations/items.xml", c.bytes);
        const std::pair<std::string, std::function<void()>> requests[] = {
            {"xml/locations/farm.xml", [] { location_document("farm"); }},
            {"xml/locations/items.xml", [] { items_document(); }}};
        for (const auto& [path, request] : requests) {
            std::string first;
            try {
                request();
            } catch (const Kite::DamagedGameData& e) {
                first = e.what();
            }
            EXPECT_NE(first.find("\"" + path + "\" is damaged"), std::string::npos) << first;
            // Mended under the running game, it still stops on the same words: the run has met the damage.
            dir.write("xml/locations/farm.xml", whole);
            dir.write("xml/locations/items.xml", whole);
            try {
                request();
                ADD_FAILURE() << "read on";
            } catch (const Kite::DamagedGameData& e) {
                EXPECT_EQ(e.what(), first);
            }
            dir.write("xml/locations/farm.xml", c.bytes);
            dir.write("xml/locations/items.xml", c.bytes);
        }
    }
    // A missing one reads as empty, a whole one as it is.
    oxlin::brackenfold::testing::reset_game_documents();
    dir.write("xml/locations/good.xml", whole);
    EXPECT_FALSE(location_document("absent").document().first_child());
    EXPECT_STREQ(location_document("good").document().child("vira").attribute("time").value(), "30");
    EXPECT_EQ(location_document_path("good"), "xml/locations/good.xml");
}

TEST_F(GameDocuments, AWorkerAndTheMainThreadGetOneDocumentPerName)
{
    for (int i = 0; i < 8; ++i)
        dir.write("xml/locations/l" + std::to_string(i) + ".xml", "<vira/>");
    const oxlin::kite::xml::PugiXmlNodeReader* from_worker[8] = {};
    std::thread worker([&] {
        for (int i = 0; i < 8; ++i)
            from_worker[i] = &location_document("l" + std::to_string(i));
    });
    const oxlin::kite::xml::PugiXmlNodeReader* from_main[8] = {};
    for (int i = 7; i >= 0; --i)
        from_main[i] = &location_document("l" + std::to_string(i));
    worker.join();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(from_worker[i], from_main[i]) << i;
}

} // namespace
