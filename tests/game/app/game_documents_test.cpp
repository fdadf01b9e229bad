// The game documents: loaded once, an unparsable one kept as an empty document, and one document per name when a
// worker asks beside the main thread.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "game/app/game_documents.h"
#include "game/app/game_documents_testing.h"
#include "kite_base/xml/pugi_xml_node_reader.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace oxlin::brackenfold;

// Location documents are found by paths relative to the current directory, so each test makes its
// own scratch folder current. Loaded documents outlive a single test, hence the reset on both
// sides of it.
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
        // Step back out here, because dir is destroyed only after TearDown has run.
        std::filesystem::current_path(previous_);
    }
    ox_test::TempDir dir;

private:
    std::filesystem::path previous_;
};

TEST_F(GameDocuments, AnUnparsableLocationStaysEmptyAndTheSame)
{
    dir.write("xml/locations/broken.xml", "<vira><obstacle");
    dir.write("xml/locations/good.xml", R"(<vira time="30"/>)");
    auto& broken = location_document("broken");
    EXPECT_FALSE(broken.document().first_child());
    // The file now parses, so a second read would yield a vira element; the same address and a
    // still empty document show that the first result was kept.
    dir.write("xml/locations/broken.xml", R"(<vira time="5"/>)");
    EXPECT_EQ(&location_document("broken"), &broken);
    EXPECT_FALSE(location_document("broken").document().first_child());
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
    // Counting down while the worker counts up makes the two threads load different names first
    // and cross somewhere between l0 and l7.
    for (int i = 7; i >= 0; --i)
        from_main[i] = &location_document("l" + std::to_string(i));
    // The worker fills from_worker without a lock, so it may be read only after the join.
    worker.join();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(from_worker[i], from_main[i]) << i;
}

} // namespace
