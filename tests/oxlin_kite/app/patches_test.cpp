/*
 * Drives the patch downloader, the installed-patch tables, the delayed actions and the loading of
 * patch archives against a local HTTP server and a temporary user folder. A list is parsed into
 * offers, an offer is downloaded and compared with its size and hash, and the result is registered
 * at once or queued as actions for the next start. The tables, the xml overlays and the published
 * pak layer outlive a single test, so the fixtures reset or restore them. Tests of whole starts
 * repeat the program's sequence: apply the queued actions, remove leftovers, load, then download
 * what is still wanted.
 */
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "appframework/pak/pak_interface.h"
#include "appframework/pak/pak_writer.h"
#include "oxlin/crypt/md5.h"
#include "oxlin_kite/app/patches.h"
#include "oxlin_kite/app/patches_testing.h"
#include "oxlin_kite/app/web_statistics.h"
#include "kite_base/files/application_paths.h"
#include "kite_base/xml/pugi_xml_node_reader.h"
#include "kite_base/xml/pugi_xml_node_reader_testing.h"
#include "tests/oxlin_kite/app/web_support.h"
#include "tests/support/http_server.h"

namespace {

namespace fs = std::filesystem;
namespace patches = oxlin::kite::patches;
using ox_test::HttpTestServer;
using patches::PatchesDownloader;
using namespace web_test;

// The digest can be read only after init, update and finish have run in that order. The lists
// below carry this text as their md5 attribute, and installed records are compared with it.
std::string md5_text(const std::string& bytes)
{
    oxlin::crypt::Md5 md5;
    md5.init();
    md5.update(bytes.data(), bytes.size());
    md5.finish();
    return oxlin::crypt::hex_digest(md5);
}

// Looks for a record whose value is exactly the given text. The suffix test keeps "patch_p1" from
// matching a record that ends in "patch_p1&action=installed", and the "&value=" test rejects a
// longer value that merely ends the same way. The size is compared first because the subtraction
// would wrap around on a shorter record.
bool queued(const std::string& value)
{
    for (const std::string& r : oxlin::kite::WebStatistics::instance().queue())
        if (r.size() >= value.size() && r.compare(r.size() - value.size(), value.size(), value) == 0 &&
            r.find("&value=" + value) != std::string::npos)
            return true;
    return false;
}

// A downloader whose list is given directly.
class ListedDownloader : public PatchesDownloader {
public:
    // Waits until the worker has finished with its list, so a test that then calls parse or reads
    // the offers does not race with it. With the default empty address nothing is requested and
    // the list stays invalid.
    ListedDownloader(const std::string& urls = "", const std::string& language = "en")
        : PatchesDownloader(urls, "oxlinworks", "ne", language)
    {
        while (!is_list_received()) {
        }
    }
    // Reads the offers without the follow-up work on installed patches; is_list_valid is not what
    // tells a test that this succeeded, the return value is.
    bool parse(const std::string& body) { return parse_patch_list(body); }
    // Runs the handling of a received list: afterwards the list counts as valid, and installed
    // patches it no longer names are queued for removal.
    void take(const std::string& body) { on_patch_list(body); }
};

class Patches : public ::testing::Test {
protected:
    // The test servers speak no TLS; the https rule has a test of its own.
    void SetUp() override
    {
        // The tables belong to the process and not to a downloader, so records of an earlier test
        // would otherwise count as installed here.
        patches::testing::reset_patch_tables();
        patches::testing::allow_plain_http(true);
    }
    void TearDown() override
    {
        patches::testing::allow_plain_http(false);
        patches::testing::reset_patch_tables();
        // Loading patches lays their documents over the program's own; left in place, they would
        // change what a later test reads under the same path.
        oxlin::kite::xml::testing::clear_overlays();
    }
    // Points the per-user paths into a temporary directory. As a member it exists before SetUp
    // runs and goes after TearDown, so the patch folder is usable throughout both.
    UserFolder user;
};

// For language "en" and game 1.029 just p1 fits: its language list also shows that blanks around
// an entry are ignored. p2 lacks the language and p3 wants game 1.03. The remaining entries fit by
// language and version, so nothing but their ids can keep them out.
const char* const list_xml = R"(<root>
  <patches id="p1" languages="de; en ;fr" game_version="1.029" patch_size="10" url="http://x/p1" md5="0123456789abcdef"/>
  <patches id="p2" languages="de" game_version="1.0" url="http://x/p2"/>
  <patches id="p3" languages="en" game_version="1.03" url="http://x/p3"/>
  <patches id="../x" languages="en" game_version="1.0"/>
  <patches id="a/b" languages="en" game_version="1.0"/>
  <patches id=".." languages="en" game_version="1.0"/>
  <patches id="" languages="en" game_version="1.0"/>
</root>)";

TEST_F(Patches, TheListOffersWhatFitsAndRefusesUnsafeIds)
{
    ListedDownloader d;
    EXPECT_FALSE(d.is_list_valid()) << "no address: nothing asked";
    ASSERT_TRUE(d.parse(list_xml));
    ASSERT_EQ(d.patch_count(), 1u);
    EXPECT_EQ(d.patch_at(0).id, "p1");
    EXPECT_EQ(d.patch_at(0).patch_size, 10u);
    EXPECT_EQ(d.patch_at(0).md5, "0123456789abcdef");
    // With one offer, index 1 is the first invalid one. The text of the exception is part of what
    // is checked, so a plain vector::at would not do in its place.
    try {
        d.patch_at(1);
        FAIL();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid vector<T> subscript");
    }
    // An empty body and a document cut in the middle of a tag both make the parse fail, instead of
    // passing for a list without offers.
    EXPECT_FALSE(d.parse(""));
    EXPECT_FALSE(d.parse("<root><patches"));
    // An id becomes a file name in the patch folder, as in "p1.pak", so separators and a leading
    // dot are refused. A dot further in is fine: "patch-2.1_b" passes.
    for (const char* id : {"../x", "a/b", "..", "", ".hidden"})
        EXPECT_FALSE(patches::is_valid_patch_id(id)) << id;
    for (const char* id : {"p1", "patch-2.1_b", "_x"})
        EXPECT_TRUE(patches::is_valid_patch_id(id)) << id;
}

TEST_F(Patches, TheWorkerAsksOneServerWithItsUserAgent)
{
    // The constructor of ListedDownloader returns after the worker is done, so the recorded
    // request is complete when it is read.
    HttpTestServer server({{ok_reply(list_xml)}});
    ListedDownloader d(server.url("/list.xml"));
    EXPECT_TRUE(d.is_list_valid());
    EXPECT_EQ(d.patch_count(), 1u);
    const std::string request = server.requests().at(0);
    EXPECT_EQ(request.rfind("GET /list.xml HTTP/1.1", 0), 0u);
    const std::string agent = header_of(request, "User-Agent");
    // The install id opens the agent and takes 38 characters. Seven semicolons separate eight
    // fields, and the last two are the third and fourth constructor arguments, "ne" and "en".
    EXPECT_EQ(agent.substr(0, 38), d.install_id());
    EXPECT_NE(agent.find(";oxlinworks;1.029;1116;"), std::string::npos) << agent;
    EXPECT_EQ(agent.substr(agent.size() - 6), ";ne;en");
    EXPECT_EQ(std::count(agent.begin(), agent.end(), ';'), 7);

    // Received and valid are separate states: a failed request still ends the wait, otherwise the
    // constructor's loop would spin forever, but it leaves no valid list.
    HttpTestServer broken({{error_reply()}});
    ListedDownloader failed(broken.url());
    EXPECT_TRUE(failed.is_list_received());
    EXPECT_FALSE(failed.is_list_valid());
}

TEST_F(Patches, InstallIdIsMadeOnceAndReplacedWhenUnreadable)
{
    const std::string id = patches::read_or_make_install_id();
    // 38 characters are a 36-character GUID with its two braces.
    EXPECT_EQ(id.size(), 38u);
    EXPECT_EQ(id.front(), '{');
    EXPECT_EQ(patches::read_or_make_install_id(), id);
    const std::string file = make_user_data_path("guid_path/guid.bin");
    {
        // The unnamed stream is closed at the end of the statement, so the junk is on the disk
        // before the id is read again.
        std::ofstream(file, std::ios::binary) << "junk";
    }
    // Unreadable content leads to a new id, which has to be stored in turn: the following call
    // must return the same one.
    const std::string fresh = patches::read_or_make_install_id();
    EXPECT_NE(fresh, id);
    EXPECT_EQ(patches::read_or_make_install_id(), fresh);
}

TEST_F(Patches, DownloadsAreCheckedAndInstalled)
{
    const std::string archive = "PAK-BYTES-1";
    // The replies are used in order, one for each download below: the right bytes, bytes with
    // another hash, and the right bytes again for the transfer that is stopped.
    HttpTestServer server({{ok_reply(archive)}, {ok_reply("tampered")}, {ok_reply(archive)}});
    ListedDownloader d;
    // The declared size is the exact length of "PAK-BYTES-1", 11 bytes. "tampered" has 8 and stays
    // under it, so the hash has to catch that one.
    const std::string good = R"(<root><patches id="p1" languages="en" game_version="1" patch_size="11" url=")" +
                             server.url("/p1.pak") + R"(" md5=")" + md5_text(archive) + R"("/></root>)";
    ASSERT_TRUE(d.parse(good));
    ASSERT_TRUE(d.download_patch(0, {}));
    const std::string folder = patches::patch_folder();
    EXPECT_TRUE(fs::exists(folder + "p1.pak"));
    EXPECT_FALSE(fs::exists(folder + "p1.tmp"));
    ASSERT_EQ(patches::installed_patches().size(), 1u);
    EXPECT_EQ(patches::installed_patches()[0].md5, md5_text(archive));
    // A successful download leaves two records, one with the bare patch value and one with the
    // installed action. The helper tells them apart because it compares up to the end of the
    // record.
    EXPECT_TRUE(queued("patch_p1"));
    EXPECT_TRUE(queued("patch_p1&action=installed"));

    // A mismatch, then a progress predicate that stops: nothing stays, nothing is told.
    EXPECT_FALSE(d.download_patch(0, {}));
    // A progress predicate returning true asks for the transfer to stop. The failed attempts must
    // also leave the record of the first download alone.
    EXPECT_FALSE(d.download_patch(0, [](float) { return true; }));
    EXPECT_FALSE(fs::exists(folder + "p1.tmp"));
    EXPECT_EQ(patches::installed_patches().size(), 1u);
}

// Every file of the patch folder, by name.
std::vector<std::string> patch_files()
{
    // The order of a directory iterator is unspecified, so the names are sorted before they are
    // compared. A folder not yet created gives an empty list, where the iterator would throw.
    std::vector<std::string> names;
    if (fs::exists(patches::patch_folder()))
        for (const auto& entry : fs::directory_iterator(patches::patch_folder()))
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The size argument is the whole attribute text, not a number, so a caller can pass an empty
// string to leave patch_size out of the entry.
std::string listed(const std::string& url, const std::string& md5, const std::string& size)
{
    return R"(<root><patches id="p1" languages="en" game_version="1" )" + size + R"( url=")" + url + R"(" md5=")" +
           md5 + R"("/></root>)";
}

// A hostile or broken server: more bytes than the list declared (with and without a length), or a patch whose
// list gives no size or one past the limit. Nothing is installed, and what was there (a replacement queued at an
// earlier start) stays as it was.
TEST_F(Patches, APatchPastItsSizeLeavesNothingBehind)
{
    const std::string big(200000, 'B');
    // Without a Content-Length the end of the body is the end of the connection, so an excess over
    // the declared 10 bytes can be noticed only while the bytes arrive.
    const std::string unsized = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + big;
    HttpTestServer server({{ok_reply(big)}, {unsized}});
    const std::string folder = patches::patch_folder();
    fs::create_directories(folder);
    {
        // Uses the name a queued replacement of the same id would have. A failed download that
        // wrote or cleaned up under this name would destroy it.
        std::ofstream(folder + "p1.tmp", std::ios::binary) << "QUEUED";
    }
    ListedDownloader d;
    // The hash is that of the full body, so the size alone is the reason for refusal.
    ASSERT_TRUE(d.parse(listed(server.url(), md5_text(big), R"(patch_size="10")")));
    for (int round = 0; round < 2; ++round) {
        EXPECT_FALSE(d.download_patch(0, {})) << round;
        EXPECT_EQ(patch_files(), std::vector<std::string>{"p1.tmp"}) << round;
    }
    EXPECT_EQ(server.connections(), 2);
    EXPECT_TRUE(patches::installed_patches().empty());
    std::ifstream in(folder + "p1.tmp", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "QUEUED");

    // No size, zero, and 268435457, which is 2^28 + 1. The connection count stays at 2 afterwards:
    // these offers are turned down from the list entry, before the server is asked.
    for (const char* size : {"", R"(patch_size="0")", R"(patch_size="268435457")"}) {
        ListedDownloader unsized_list;
        ASSERT_TRUE(unsized_list.parse(listed(server.url(), md5_text(big), size)));
        EXPECT_FALSE(unsized_list.download_patch(0, {})) << size;
    }
    EXPECT_EQ(server.connections(), 2);
}

// The list and the patches are the game's own data once installed: plain http is refused before any connection.
TEST_F(Patches, PlainHttpIsRefused)
{
    patches::testing::allow_plain_http(false);
    HttpTestServer server({{ok_reply(list_xml)}, {ok_reply("PAK-BYTES-1")}});
    ListedDownloader d(server.url("/list.xml"));
    EXPECT_FALSE(d.is_list_valid());
    // The list could not be fetched, so it is parsed directly. That way the download's own check
    // of the address is exercised too, not just the one for the list.
    ASSERT_TRUE(d.parse(listed(server.url("/p1.pak"), md5_text("PAK-BYTES-1"), R"(patch_size="11")")));
    EXPECT_FALSE(d.download_patch(0, {}));
    EXPECT_EQ(server.connections(), 0);
    EXPECT_TRUE(patch_files().empty());
    EXPECT_TRUE(patches::installed_patches().empty());
}

TEST_F(Patches, AReplacedPatchTakesEffectAtTheNextStart)
{
    const std::string folder = patches::patch_folder();
    fs::create_directories(folder);
    {
        std::ofstream(folder + "old.pak", std::ios::binary) << "OLD";
    }
    // The record ties id p1 to a file of another name. The offer below has the same id with a
    // different hash, which makes it a replacement and not a first install.
    patches::PatchRecord installed;
    installed.id = "p1";
    installed.md5 = md5_text("OLD");
    installed.file = "old.pak";
    patches::register_installed_patch(installed);

    const std::string archive = "NEW-ARCHIVE";
    HttpTestServer server({{ok_reply(archive)}});
    ListedDownloader d;
    ASSERT_TRUE(d.parse(R"(<root><patches id="p1" languages="en" game_version="1" patch_size="11" url=")" +
                        server.url() + R"(" md5=")" + md5_text(archive) + R"("/></root>)"));
    ASSERT_TRUE(d.download_patch(0, {}));
    EXPECT_TRUE(queued("patch_p1&action=replaced"));
    // A replacement leaves the installed file alone and queues two steps: kind 0 removes old.pak,
    // then p1.tmp is moved to its name. The order matters, since a removal coming second would
    // delete the new archive. The target stays "old.pak", not "p1.pak", so the file name in the
    // record remains right.
    const auto actions = patches::read_delayed_actions();
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0].source, "old.pak");
    EXPECT_EQ(actions[0].kind, 0u);
    EXPECT_EQ(actions[1].source, "p1.tmp");
    EXPECT_EQ(actions[1].target, "old.pak");

    // The actions file has to disappear with the work done; left behind, it would have a later
    // start remove the new archive under the old name.
    patches::apply_delayed_actions();
    std::ifstream in(folder + "old.pak", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), archive);
    EXPECT_FALSE(fs::exists(folder + "p1.tmp"));
    EXPECT_FALSE(fs::exists(folder + "delayed_actions.bin"));
}

TEST_F(Patches, WithdrawnPatchesGoAndActionsStayInsideTheFolder)
{
    const std::string folder = patches::patch_folder();
    fs::create_directories(folder);
    {
        std::ofstream(folder + "gone.pak") << "x";
    }
    {
        std::ofstream(user.dir.str() + "/outside.txt") << "keep";
    }
    patches::PatchRecord installed;
    installed.id = "gone";
    installed.md5 = "00";
    installed.file = "gone.pak";
    patches::register_installed_patch(installed);
    ListedDownloader d;
    // An empty but well-formed list withdraws what is installed. The removal is only queued, which
    // is why one action is expected here and the file goes when the actions are applied.
    d.take("<root/>");
    ASSERT_TRUE(d.is_list_valid());
    std::vector<patches::DelayedAction> actions = patches::read_delayed_actions();
    ASSERT_EQ(actions.size(), 1u);
    // Three entries the program would not queue itself: a source that climbs out of the folder, an
    // empty source, which joined to the folder would name the folder itself, and a move to an
    // absolute target. They must be skipped without stopping the valid removal before them.
    actions.push_back({"../../outside.txt", "", 0});
    actions.push_back({"", "", 0});
    actions.push_back({"gone.pak", "/tmp/x", 1});
    ASSERT_TRUE(patches::write_delayed_actions(actions));
    patches::apply_delayed_actions();
    EXPECT_FALSE(fs::exists(folder + "gone.pak"));
    EXPECT_TRUE(fs::exists(user.dir.str() + "/outside.txt"));
    EXPECT_TRUE(fs::is_directory(folder));
}

TEST_F(Patches, LoadingAddsArchivesRegistersThoseThatFitAndOverlaysTheirDocuments)
{
    const fs::path program = user.dir.path() / "prog";
    fs::create_directories(program / "xml");
    {
        std::ofstream(program / "xml" / "props.xml") << R"(<root><a v="1"/></root>)";
    }
    // The declared size and address do not matter for an archive already on the disk. With "en" as
    // the language the name and text come from the _en attributes, and the German name is left
    // unused.
    const std::string description = R"(<root><patch id="p1" patch_size="5" url="u" game_version="1.028"
        name_en="Summer" desc_en="More flowers" name_de="Sommer"/></root>)";
    const std::string folder = patches::patch_folder();
    fs::create_directories(folder);
    // The placeholder stands for the value the attribute had before the overlay: "1" under
    // "#prev_value#;2" becomes "1;2". p2 tries the same with 9, so a wrongly applied p2 would show
    // in the result.
    ASSERT_TRUE(write_pak_archive(folder + "p1.pak",
                                  {{"patches\\p1\\patch.dat", description},
                                   {"patches\\p1\\xml\\props.xml", R"(<root><a v="#prev_value#;2"/></root>)"}}));
    ASSERT_TRUE(write_pak_archive(folder + "p2.pak",
                                  {{"patches\\p2\\patch.dat", R"(<root><patch id="p2" game_version="1.5"/></root>)"},
                                   {"patches\\p2\\xml\\props.xml", R"(<root><a v="#prev_value#;9"/></root>)"}}));
    // The program's own patches folder is a second source besides the user's. Its archive is
    // registered after the user's, and its record has an empty md5.
    fs::create_directories(program / "patches");
    ASSERT_TRUE(write_pak_archive((program / "patches" / "local.pak").string(),
                                  {{"local\\patch.dat", R"(<root><patch id="local" game_version="1"/></root>)"}}));

    const fs::path previous = fs::current_path();
    // The program's files are found through relative paths, so the working directory has to be the
    // program folder before loading and while the document is read.
    fs::current_path(program);
    PakInterface pak;
    PakInterface* before = publish_pak_interface(&pak);
    patches::load_patches("en");

    const auto installed = patches::installed_patches();
    ASSERT_EQ(installed.size(), 2u);
    EXPECT_EQ(installed[0].id, "p1");
    EXPECT_EQ(installed[0].name, L"Summer");
    EXPECT_EQ(installed[0].desc, L"More flowers");
    EXPECT_EQ(installed[0].file, "p1.pak");
    EXPECT_EQ(installed[0].md5.size(), 16u);
    EXPECT_EQ(installed[1].id, "local");
    EXPECT_TRUE(installed[1].md5.empty());
    EXPECT_TRUE(pak.FileExists("patches\\p2\\patch.dat")) << "a patch for a newer game stays in the pak layer";

    oxlin::kite::xml::PugiXmlNodeReader props("xml/props.xml");
    EXPECT_STREQ(props.node("root/a").attribute("v").value(), "1;2");

    // The pak layer is a local object, so the former one is published again before it goes out of
    // scope; otherwise the global pointer would dangle.
    publish_pak_interface(before);
    fs::current_path(previous);
}

// A start as the program makes it, in the program's folder: the delayed actions, the unfinished downloads
// removed, the patches loaded into a fresh pak layer; then the background pass over the server's list, which
// downloads what is still wanted. The number of downloads it asked for.
class PatchStarts : public Patches {
protected:
    void SetUp() override
    {
        // The base setup comes first so that the tables are clean. The working directory is
        // remembered before it changes, for TearDown to return to.
        Patches::SetUp();
        fs::create_directories(program_);
        previous_ = fs::current_path();
        fs::current_path(program_);
    }
    void TearDown() override
    {
        // Leaves the folder while it still exists: the temporary directory is removed later, when
        // the fixture is destroyed.
        fs::current_path(previous_);
        Patches::TearDown();
    }
    // Forgets what is held in memory and keeps the disk, as a new process would. The delayed
    // actions must come before the cleanup, because a .tmp file waiting for its move would be
    // taken for a leftover and deleted.
    void start()
    {
        patches::testing::reset_patch_tables();
        oxlin::kite::xml::testing::clear_overlays();
        patches::apply_delayed_actions();
        patches::remove_unfinished_downloads();
        PakInterface pak;
        PakInterface* before = publish_pak_interface(&pak);
        patches::load_patches("en");
        publish_pak_interface(before);
        EXPECT_TRUE(pak.refused_archives().empty()) << "a refused patch is never named as damaged game data";
    }
    // Counts the offers that are wanted, not the downloads that succeed or reach the server. A
    // pass over a full folder therefore returns 1 while the connection count stays the same.
    int background_pass(const std::string& list)
    {
        ListedDownloader d;
        EXPECT_TRUE(d.parse(list));
        int asked = 0;
        for (std::size_t i = 0; i < d.patch_count(); ++i)
            if (patches::is_wanted(d.patch_at(i))) {
                ++asked;
                d.download_patch(i, {});
            }
        return asked;
    }
    // Builds the archive in memory, so a test can both serve the bytes and declare their hash. An
    // empty description_id leaves patch.dat out; one that differs from id gives an archive whose
    // description contradicts the list.
    static std::string archive(const std::string& id, const std::string& description_id)
    {
        std::string bytes;
        std::vector<PakWriterEntry> entries = {{"patches\\" + id + "\\data\\" + id + ".txt", id}};
        if (!description_id.empty())
            entries.push_back({"patches\\" + id + "\\patch.dat",
                               R"(<root><patch id=")" + description_id + R"(" game_version="1.0"/></root>)"});
        EXPECT_TRUE(make_pak_archive(entries, bytes));
        return bytes;
    }
    // Size and hash are computed from the bytes passed in, so the entry matches a server that
    // sends those bytes, and other bytes under the same id make a different offer.
    static std::string offer(const std::string& id, const std::string& url, const std::string& bytes)
    {
        return R"(<patches id=")" + id + R"(" languages="en" game_version="1" patch_size=")" +
               std::to_string(bytes.size()) + R"(" url=")" + url + R"(" md5=")" + md5_text(bytes) + R"("/>)";
    }

    // Initialised from the base fixture's user folder, which is already constructed when the
    // members of this class are.
    const fs::path program_ = user.dir.path() / "prog";
    fs::path previous_;
};

// Four patches, one whose description names another id and one with no description at all: after the start
// that follows their download each is known as installed by its id, size and hash, and nothing is downloaded
// again, start after start.
TEST_F(PatchStarts, InstalledPatchesAreKnownAtEveryStartAndNotDownloadedAgain)
{
    const std::string a = archive("a", "a"), b = archive("b", "b"), c = archive("c", "renamed"), d = archive("d", "");
    HttpTestServer server({{ok_reply(a)}, {ok_reply(b)}, {ok_reply(c)}, {ok_reply(d)}});
    // Offers are downloaded in list order, so the server's replies have to stand in the same
    // order.
    const std::string list = "<root>" + offer("a", server.url("/a"), a) + offer("b", server.url("/b"), b) +
                             offer("c", server.url("/c"), c) + offer("d", server.url("/d"), d) + "</root>";
    start();
    EXPECT_EQ(background_pass(list), 4);
    EXPECT_EQ(server.connections(), 4);
    for (int round = 0; round < 2; ++round) {
        start();
        // The third archive calls itself "renamed", yet it must be known as "c": the id of the
        // list entry wins over the one in the description.
        std::vector<std::string> ids;
        for (const auto& installed : patches::installed_patches()) {
            ids.push_back(installed.id);
            EXPECT_EQ(installed.md5.size(), 16u) << installed.id;
            EXPECT_EQ(installed.file, installed.id + ".pak");
        }
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "c", "d"})) << round;
        EXPECT_EQ(background_pass(list), 0) << round;
    }
    EXPECT_EQ(server.connections(), 4);
    // patch_store.bin is the one file here besides the archives. Since start empties the tables,
    // what is known of a download has to come back from the disk.
    EXPECT_EQ(patch_files(), (std::vector<std::string>{"a.pak", "b.pak", "c.pak", "d.pak", "patch_store.bin"}));
}

// What a start finds and must not keep: a download cut by a kill, a replacement no action moves, a download
// that matched its hash but is no archive, a stored archive changed on the disk, and an archive laid there by
// hand that is none. The refused download is not fetched again while the server offers the same bytes; the
// changed archive is.
TEST_F(PatchStarts, UnfinishedDownloadsAndRefusedArchivesAreRemovedAtTheNextStart)
{
    const std::string junk = "NOT AN ARCHIVE", good = archive("good", "good");
    // Replies for the whole test in order: junk and good for the first pass, good again after it
    // is damaged, and the mended bytes for the last pass.
    HttpTestServer server({{ok_reply(junk)}, {ok_reply(good)}, {ok_reply(good)}, {ok_reply("FIXED")}});
    const std::string list =
        "<root>" + offer("junk", server.url("/junk"), junk) + offer("good", server.url("/good"), good) + "</root>";
    start();
    EXPECT_EQ(background_pass(list), 2);
    const std::string folder = patches::patch_folder();
    ASSERT_TRUE(fs::exists(folder + "junk.pak"));
    {
        std::ofstream(folder + "cut.download", std::ios::binary) << "PART";
        std::ofstream(folder + "lost.tmp", std::ios::binary) << "TMP";
        std::ofstream(folder + "hand.pak", std::ios::binary) << "HAND";
        std::fstream changed(folder + "good.pak", std::ios::binary | std::ios::in | std::ios::out);
        // Flips bits of one byte and keeps the file size, so a comparison of sizes would not
        // notice. XOR with 0x55 is sure to change the byte. Reading moves the position on, hence
        // the second seek before writing. The block closes the streams before the next start reads
        // the folder.
        changed.seekg(20);
        const char byte = static_cast<char>(changed.get() ^ 0x55);
        changed.seekp(20);
        changed.put(byte);
    }
    start();
    EXPECT_EQ(patch_files(), std::vector<std::string>{"patch_store.bin"});
    EXPECT_TRUE(patches::installed_patches().empty());
    // Both archives are gone, but junk is remembered as refused with its hash and is not wanted
    // while the offer carries that hash.
    EXPECT_EQ(background_pass(list), 1) << "only the changed archive is fetched again";
    start();
    EXPECT_EQ(patch_files(), (std::vector<std::string>{"good.pak", "patch_store.bin"}));
    EXPECT_EQ(background_pass(list), 0);
    EXPECT_EQ(server.connections(), 3);

    // The server mends the broken patch: new bytes, a new hash, asked for again.
    const std::string mended = "<root>" + offer("junk", server.url("/junk"), std::string("FIXED")) + "</root>";
    EXPECT_EQ(background_pass(mended), 1);
    EXPECT_EQ(server.connections(), 4);
}

// The bounds: no download that would make more than max_patch_count archives or more than
// max_total_patch_bytes, and at the start the archives past either are removed, in name order.
TEST_F(PatchStarts, ThePatchesStayWithinTheirNumberAndTheirBytes)
{
    const std::string folder = patches::patch_folder();
    fs::create_directories(folder);
    // Runs up to and including the limit and so makes one archive too many. Two digits keep the
    // name order equal to the numeric order, which decides which one is removed.
    for (std::size_t i = 0; i <= patches::max_patch_count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "n%02zu", i);
        ASSERT_TRUE(write_pak_archive(folder + name + ".pak", {{std::string(name) + ".txt", "x"}}));
    }
    const std::string extra = archive("extra", "extra");
    HttpTestServer server({{ok_reply(extra)}});
    const std::string list = "<root>" + offer("extra", server.url("/extra"), extra) + "</root>";
    start();
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < patches::max_patch_count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "n%02zu.pak", i);
        expected.push_back(name);
    }
    EXPECT_EQ(patch_files(), expected) << "the last by name is past the count";
    // The offer is still wanted, so it is counted, but the download is refused before it connects.
    EXPECT_EQ(background_pass(list), 1);
    EXPECT_EQ(server.connections(), 0) << "a full folder asks for nothing";

    // Bytes: one archive (sparse, no disk is used) that leaves less room than the patch declares.
    for (const std::string& name : expected)
        fs::remove(folder + name);
    ASSERT_TRUE(write_pak_archive(folder + "big.pak", {{"big.txt", "x"}}));
    // Together with the offered patch this makes max_total_patch_bytes + 1, the smallest excess.
    // With a patch of 300 bytes the file would be 299 bytes below the limit.
    fs::resize_file(folder + "big.pak", patches::max_total_patch_bytes - extra.size() + 1);
    EXPECT_EQ(background_pass(list), 1);
    EXPECT_EQ(server.connections(), 0);
    fs::resize_file(folder + "big.pak", patches::max_total_patch_bytes + 1);
    start();
    EXPECT_EQ(patch_files(), std::vector<std::string>{}) << "an archive past the bytes is removed unread";
    // With the large file gone there is room again, so the same offer that was refused twice now
    // reaches the server and is installed.
    EXPECT_EQ(background_pass(list), 1);
    EXPECT_EQ(server.connections(), 1);
    EXPECT_EQ(patch_files(), (std::vector<std::string>{"extra.pak", "patch_store.bin"}));
}

TEST_F(Patches, ADestructorDuringAStalledTransferReturns)
{
    HttpTestServer server({{"", false, true}});
    const auto start = std::chrono::steady_clock::now();
    {
        // Uses the plain class because ListedDownloader would wait for a list that does not come.
        // The loop holds the scope open until the worker has connected, so the destructor really
        // meets a running transfer. Both time checks count from the same start, so a connection
        // that is never made fails the test too.
        PatchesDownloader d(server.url(), "p", "ne", "en");
        while (server.connections() == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
        }
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

} // namespace
