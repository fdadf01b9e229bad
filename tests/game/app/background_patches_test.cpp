// The background patch download: what counts as installed, a full pass that asks for the message, and a
// destruction during a stalled transfer.
#include "game/app/background_patches_downloader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "ox/crypt/md5.h"
#include "oxlin/kite/app/patches.h"
#include "oxlin/kite/app/patches_testing.h"
#include "tests/oxlin_kite/app/web_support.h"
#include "tests/support/http_server.h"

namespace {

namespace patches = oxlin::kite::patches;
using oxlin::brackenfold::BackgroundPatchesDownloader;
using ox_test::HttpTestServer;
using web_test::ok_reply;

// Hex MD5 of the bytes, used for both the installed records and the offers so that the two compare
// as text.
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
    // Waits until the base class reports its own list as received, and only then parses the given
    // text, so the test's offers are what the downloader ends up with.
    explicit ListedDownloader(const std::string& list) : PatchesDownloader("", "oxlinworks", "ne", "en")
    {
        while (!is_list_received()) {
        }
        parse_patch_list(list);
    }
};

// One entry of the patch list. The arguments go in unescaped, so they must not hold quotes or
// ampersands.
std::string offer(const std::string& id, const std::string& url, const std::string& md5)
{
    return "<patches id=\"" + id + "\" languages=\"en\" game_version=\"1\" url=\"" + url + "\" md5=\"" + md5 + "\"/>";
}

class BackgroundPatches : public testing::Test {
protected:
    void SetUp() override
    {
        patches::testing::reset_patch_tables();
        // The finished-pass flag is static and taking it clears it; the result is dropped so that
        // a pass from an earlier test cannot leak into this one.
        BackgroundPatchesDownloader::take_finished_pass();
    }
    void TearDown() override { patches::testing::reset_patch_tables(); }

    // Waits (bounded) for the worker's end.
    static bool finished(const BackgroundPatchesDownloader& downloader)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!downloader.is_finished() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Asked once more after the loop, so a worker that ends right at the deadline still counts
        // as finished.
        return downloader.is_finished();
    }
    // Registers a record with only an id and a hash; no archive is written.
    void install(const std::string& id, const std::string& md5)
    {
        patches::PatchRecord record;
        record.id = id;
        record.md5 = md5;
        patches::register_installed_patch(record);
    }

    web_test::UserFolder user;
};

TEST_F(BackgroundPatches, WhatIsInstalledIsNotDownloadedAndNothingIsShown)
{
    // "same" is installed with the offered hash and "nohash" with an empty one. Both must count as
    // installed, although the offer for "nohash" does carry a hash.
    HttpTestServer server({{ok_reply("X")}});
    install("same", md5_text("A"));
    install("nohash", "");
    auto list = std::make_shared<ListedDownloader>("<root>" + offer("same", server.url("/a"), md5_text("A")) +
                                                   offer("nohash", server.url("/b"), md5_text("B")) + "</root>");
    // Shows that both offers were parsed; with an empty list the zero connections below would
    // prove nothing.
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
    install("old", md5_text("OLD"));
    // The id is installed, but its hash differs from the offered one, which is enough to cause a
    // download. The served bytes do not hash to the offered value either, and the pass is still
    // expected to ask for the message.
    auto list = std::make_shared<ListedDownloader>("<root>" + offer("old", server.url("/old"), md5_text("NEW")) +
                                                   "</root>");
    BackgroundPatchesDownloader downloader(list);
    ASSERT_TRUE(finished(downloader));
    EXPECT_EQ(server.connections(), 1);
    // The first call takes the flag and clears it, so the second must find nothing.
    EXPECT_TRUE(BackgroundPatchesDownloader::take_finished_pass());
    EXPECT_FALSE(BackgroundPatchesDownloader::take_finished_pass());
}

TEST_F(BackgroundPatches, DestructionDuringAStalledDownloadReturnsAndShowsNothing)
{
    HttpTestServer server({{"", false, true}});
    auto list = std::make_shared<ListedDownloader>("<root>" + offer("p", server.url("/p"), md5_text("P")) + "</root>");
    auto downloader = std::make_unique<BackgroundPatchesDownloader>(list);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Destruction has to fall in the middle of a transfer, so the test first waits for the worker
    // to connect. Destroying earlier could pass without any download having begun.
    while (server.connections() == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(server.connections(), 1);
    const auto start = std::chrono::steady_clock::now();
    downloader.reset();
    // A destructor that waited for the stalled reply would overrun this bound. The interrupted
    // pass must not leave the flag set either.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_FALSE(BackgroundPatchesDownloader::take_finished_pass());
}

} // namespace
