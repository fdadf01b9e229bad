// The background patch download: what counts as installed, a full pass that asks for the message, and a
// destruction during a stalled transfer.
#include "game/session/background_patches_downloader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "game/screens/common/message_screen.h"
#include "oxlin/crypt/md5.h"
#include "oxlin_kite/app/patches.h"
#include "oxlin_kite/app/patches_testing.h"
#include "oxlin_kite/gui/controls/text_spot.h"
#include "oxlin_kite/gui/controls/text_spot_prop.h"
#include "oxlin_kite/gui/screens/screen_system.h"
#include "oxlin_kite/gui/skins/skin_testing.h"
#include "oxlin_kite/sound/sound_api_testing.h"
#include "tests/game/app/game_app_fixture.h"
#include "tests/oxlin_kite/app/web_support.h"
#include "tests/support/http_server.h"

namespace {

namespace patches = oxlin::kite::patches;
using ox_test::HttpTestServer;
using oxlin::brackenfold::BackgroundPatchesDownloader;
using web_test::ok_reply;

// Hex digest of a byte string, used for both the installed and the offered hashes so that they
// compare as equal text. finish() has to come before the digest is read.
std::string md5_text(const std::string& bytes)
{
    oxlin::crypt::Md5 md5;
    md5.init();
    md5.update(bytes.data(), bytes.size());
    md5.finish();
    return oxlin::crypt::hex_digest(md5);
}

// A downloader whose list is given directly.
class ListedDownloader : public patches::PatchesDownloader {
public:
    explicit ListedDownloader(const std::string& list) : PatchesDownloader("", "oxlinworks", "ne", "en")
    {
        // Waits until the base class reports its own list as received, and only then parses the
        // given one, so that the two do not overlap.
        while (!is_list_received()) {
        }
        parse_patch_list(list);
    }
};

// Patches of these tests are a few bytes: 64 is room enough under the declared size.
std::string offer(const std::string& id, const std::string& url, const std::string& md5)
{
    // One patch element; the callers put it inside a root element. The language matches the "en"
    // that ListedDownloader passes on. The values are inserted without escaping, so they must not
    // contain quotes or markup.
    return "<patches id=\"" + id + "\" languages=\"en\" game_version=\"1\" patch_size=\"64\" url=\"" + url +
           "\" md5=\"" + md5 + "\"/>";
}

// The patch tables, the plain HTTP permission and the note of a finished pass belong to the
// process, not to a downloader, so they are put back around each test.
class BackgroundPatches : public ::testing::Test {
protected:
    // The test servers speak no TLS.
    void SetUp() override
    {
        patches::testing::reset_patch_tables();
        patches::testing::allow_plain_http(true);
        // Called for its effect: taking the note clears it, so a pass finished in an earlier test
        // cannot be mistaken for one of this test.
        BackgroundPatchesDownloader::take_finished_pass();
    }
    void TearDown() override
    {
        patches::testing::allow_plain_http(false);
        patches::testing::reset_patch_tables();
    }

    // Waits (bounded) for the worker's end.
    static bool finished(const BackgroundPatchesDownloader& downloader)
    {
        // The limit makes a worker that never ends fail the test instead of hanging it. The state
        // is read once more after the loop, so a timeout returns false.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!downloader.is_finished() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return downloader.is_finished();
    }
    // Enters only the id and hash in the table of installed patches; no patch file is written.
    void install(const std::string& id, const std::string& md5)
    {
        patches::PatchRecord record;
        record.id = id;
        record.md5 = md5;
        patches::register_installed_patch(record);
    }

    web_test::UserFolder user;
};

// A patch counts as installed when its hash equals the offered one, and also when the installed
// record has no hash at all, whatever the offer says. A pass that had nothing to fetch leaves no
// note, so no message follows.
TEST_F(BackgroundPatches, WhatIsInstalledIsNotDownloadedAndNothingIsShown)
{
    HttpTestServer server({{ok_reply("X")}});
    install("same", md5_text("A"));
    install("nohash", "");
    auto list = std::make_shared<ListedDownloader>("<root>" + offer("same", server.url("/a"), md5_text("A")) +
                                                   offer("nohash", server.url("/b"), md5_text("B")) + "</root>");
    // Both offers must have been read from the list; otherwise zero connections would prove
    // nothing.
    ASSERT_EQ(list->patch_count(), 2u);
    BackgroundPatchesDownloader downloader(list);
    ASSERT_TRUE(finished(downloader));
    EXPECT_EQ(server.connections(), 0);
    EXPECT_FALSE(BackgroundPatchesDownloader::take_finished_pass());
}

TEST_F(BackgroundPatches, AFullPassAsksForTheMessageOnce)
{
    const std::string archive = "PAK-BYTES";
    HttpTestServer server({{ok_reply(archive)}});
    // The id is known but the hash differs from the offered one, so the patch is fetched again:
    // exactly one connection.
    install("old", md5_text("OLD"));
    auto list =
        std::make_shared<ListedDownloader>("<root>" + offer("old", server.url("/old"), md5_text("NEW")) + "</root>");
    BackgroundPatchesDownloader downloader(list);
    ASSERT_TRUE(finished(downloader));
    EXPECT_EQ(server.connections(), 1);
    EXPECT_TRUE(BackgroundPatchesDownloader::take_finished_pass());
    // The first call took the note and cleared it, so the message is asked for once per pass.
    EXPECT_FALSE(BackgroundPatchesDownloader::take_finished_pass());
}

// The destructor must break off a transfer that is under way, not wait for it, and an interrupted
// pass must not count as finished.
TEST_F(BackgroundPatches, DestructionDuringAStalledDownloadReturnsAndShowsNothing)
{
    HttpTestServer server({{"", false, true}});
    auto list = std::make_shared<ListedDownloader>("<root>" + offer("p", server.url("/p"), md5_text("P")) + "</root>");
    auto downloader = std::make_unique<BackgroundPatchesDownloader>(list);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Waits until the server has seen the connection, so that the destruction meets a running
    // download and not a worker that has yet to start.
    while (server.connections() == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(server.connections(), 1);
    const auto start = std::chrono::steady_clock::now();
    // The unique_ptr lets the test choose and time the moment of destruction; ten seconds is a
    // generous bound on it.
    downloader.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_FALSE(BackgroundPatchesDownloader::take_finished_pass());
}

} // namespace

namespace {

// This fixture brings the application but not the set-up of BackgroundPatches, so the test clears
// the patch tables itself, before and after.
class PatchesMessage : public game_app_test::GameAppTest {};

// The pass ends on the worker; the message is made by the application's next update, on the main thread.
TEST_F(PatchesMessage, TheApplicationShowsTheMessageAfterAFullPass)
{
    patches::testing::reset_patch_tables();
    game_app_test::GameApp app;
    start(app);
    oxlin::kite::testing::reset_skins();
    oxlin::kite::testing_tables(oxlin::kite::get_skin()).set_text("root/@patches_download_successful", L"Updated!");
    {
        // Downloader and server are gone when this block ends. What remains of the pass is the
        // process-wide note, and the message has to come from that alone.
        HttpTestServer server({{ok_reply("P")}});
        auto list =
            std::make_shared<ListedDownloader>("<root>" + offer("p", server.url("/p"), md5_text("P")) + "</root>");
        BackgroundPatchesDownloader downloader(list);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!downloader.is_finished() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(downloader.is_finished());
    }
    // The pass has ended, yet no screen exists: the worker itself must not create one.
    EXPECT_TRUE(app.screen_system()->is_empty());
    app.UpdateApp();
    app.screen_system()->calculate();
    // The cast gives null for any other kind of screen, which the next check catches. The pointer
    // does not own the screen and is not used after the reset below.
    auto* message = dynamic_cast<oxlin::brackenfold::MessageScreen*>(app.screen_system()->top().get());
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text().spot()->text(), L"Updated!");
    EXPECT_EQ(message->button_set(), 0);
    // The screens go first, then the sounds, skins and patch tables that outlive this test's
    // application are emptied for the next test.
    app.screen_system()->reset();
    oxlin::kite::testing::reset_sound_api();
    oxlin::kite::testing::clear_skins();
    patches::testing::reset_patch_tables();
}

} // namespace
