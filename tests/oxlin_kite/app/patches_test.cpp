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

std::string md5_text(const std::string& bytes)
{
    oxlin::crypt::Md5 md5;
    md5.init();
    md5.update(bytes.data(), bytes.size());
    md5.finish();
    return oxlin::crypt::hex_digest(md5);
}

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
    ListedDownloader(const std::string& urls = "", const std::string& language = "en")
        : PatchesDownloader(urls, "oxlinworks", "ne", language)
    {
        while (!is_list_received()) {
        }
    }
    bool parse(const std::string& body) { return parse_patch_list(body); }
    void take(const std::string& body) { on_patch_list(body); }
};

class Patches : public ::testing::Test {
protected:
    // The test servers speak no TLS; the https rule has a test of its own.
    void SetUp() override
    {
        patches::testing::reset_patch_tables();
        patches::testing::allow_plain_http(true);
    }
    void TearDown() override
    {
        patches::testing::allow_plain_http(false);
        patches::testing::reset_patch_tables();
        oxlin::kite::xml::testing::clear_overlays();
    }
    UserFolder user;
};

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
    try {
        d.patch_at(1);
        FAIL();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid vector<T> subscript");
    }
    EXPECT_FALSE(d.parse(""));
    EXPECT_FALSE(d.parse("<root><patches"));
    for (const char* id : {"../x", "a/b", "..", "", ".hidden"})
        EXPECT_FALSE(patches::is_valid_patch_id(id)) << id;
    for (const char* id : {"p1", "patch-2.1_b", "_x"})
        EXPECT_TRUE(patches::is_valid_patch_id(id)) << id;
}

TEST_F(Patches, TheWorkerAsksOneServerWithItsUserAgent)
{
    HttpTestServer server({{ok_reply(list_xml)}});
    ListedDownloader d(server.url("/list.xml"));
    EXPECT_TRUE(d.is_list_valid());
    EXPECT_EQ(d.patch_count(), 1u);
    const std::string request = server.requests().at(0);
    EXPECT_EQ(request.rfind("GET /list.xml HTTP/1.1", 0), 0u);
    const std::string agent = header_of(request, "User-Agent");
    EXPECT_EQ(agent.substr(0, 38), d.install_id());
    EXPECT_NE(agent.find(";oxlinworks;1.029;1116;"), std::string::npos) << agent;
    EXPECT_EQ(agent.substr(agent.size() - 6), ";ne;en");
    EXPECT_EQ(std::count(agent.begin(), agent.end(), ';'), 7);

    HttpTestServer broken({{error_reply()}});
    ListedDownloader failed(broken.url());
    EXPECT_TRUE(failed.is_list_received());
    EXPECT_FALSE(failed.is_list_valid());
}

TEST_F(Patches, InstallIdIsMadeOnceAndReplacedWhenUnreadable)
{
    const std::string id = patches::read_or_make_install_id();
    EXPECT_EQ(id.size(), 38u);
    EXPECT_EQ(id.front(), '{');
    EXPECT_EQ(patches::read_or_make_install_id(), id);
    const std::string file = make_user_data_path("guid_path/guid.bin");
    {
        std::ofstream(file, std::ios::binary) << "junk";
    }
    const std::string fresh = patches::read_or_make_install_id();
    EXPECT_NE(fresh, id);
    EXPECT_EQ(patches::read_or_make_install_id(), fresh);
}

TEST_F(Patches, DownloadsAreCheckedAndInstalled)
{
    const std::string archive = "PAK-BYTES-1";
    HttpTestServer server({{ok_reply(archive)}, {ok_reply("tampered")}, {ok_reply(archive)}});
    ListedDownloader d;
    const std::string good = R"(<root><patches id="p1" languages="en" game_version="1" patch_size="11" url=")" +
                             server.url("/p1.pak") + R"(" md5=")" + md5_text(archive) + R"("/></root>)";
    ASSERT_TRUE(d.parse(good));
    ASSERT_TRUE(d.download_patch(0, {}));
    const std::string folder = patches::patch_folder();
    EXPECT_TRUE(fs::exists(folder + "p1.pak"));
    EXPECT_FALSE(fs::exists(folder + "p1.tmp"));
    ASSERT_EQ(patches::installed_patches().size(), 1u);
    EXPECT_EQ(patches::installed_patches()[0].md5, md5_text(archive));
    EXPECT_TRUE(queued("patch_p1"));
    EXPECT_TRUE(queued("patch_p1&action=installed"));

    // A mismatch, then a progress predicate that stops: nothing stays, nothing is told.
    EXPECT_FALSE(d.download_patch(0, {}));
    EXPECT_FALSE(d.download_patch(0, [](float) { return true; }));
    EXPECT_FALSE(fs::exists(folder + "p1.tmp"));
    EXPECT_EQ(patches::installed_patches().size(), 1u);
}

// Every file of the patch folder, by name.
std::vector<std::string> patch_files()
{
    std::vector<std::string> names;
    if (fs::exists(patches::patch_folder()))
        for (const auto& entry : fs::directory_iterator(patches::patch_folder()))
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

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
    const std::string unsized = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + big;
    HttpTestServer server({{ok_reply(big)}, {unsized}});
    const std::string folder = patches::patch_folder();
    fs::create_directories(folder);
    {
        std::ofstream(folder + "p1.tmp", std::ios::binary) << "QUEUED";
    }
    ListedDownloader d;
    ASSERT_TRUE(d.parse(listed(server.url(), md5_text(big), R"(patch_size="10")")));
    for (int round = 0; round < 2; ++round) {
        EXPECT_FALSE(d.download_patch(0, {})) << round;
        EXPECT_EQ(patch_files(), std::vector<std::string>{"p1.tmp"}) << round;
    }
    EXPECT_EQ(server.connections(), 2);
    EXPECT_TRUE(patches::installed_patches().empty());
    std::ifstream in(folder + "p1.tmp", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "QUEUED");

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
    const auto actions = patches::read_delayed_actions();
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0].source, "old.pak");
    EXPECT_EQ(actions[0].kind, 0u);
    EXPECT_EQ(actions[1].source, "p1.tmp");
    EXPECT_EQ(actions[1].target, "old.pak");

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
    d.take("<root/>");
    ASSERT_TRUE(d.is_list_valid());
    std::vector<patches::DelayedAction> actions = patches::read_delayed_actions();
    ASSERT_EQ(actions.size(), 1u);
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
    const std::string description = R"(<root><patch id="p1" patch_size="5" url="u" game_version="1.028"
        name_en="Summer" desc_en="More flowers" name_de="Sommer"/></root>)";
    const std::string folder = patches::patch_folder();
    fs::create_directories(folder);
    ASSERT_TRUE(write_pak_archive(folder + "p1.pak",
                                  {{"patches\\p1\\patch.dat", description},
                                   {"patches\\p1\\xml\\props.xml", R"(<root><a v="#prev_value#;2"/></root>)"}}));
    ASSERT_TRUE(write_pak_archive(folder + "p2.pak",
                                  {{"patches\\p2\\patch.dat", R"(<root><patch id="p2" game_version="1.5"/></root>)"},
                                   {"patches\\p2\\xml\\props.xml", R"(<root><a v="#prev_value#;9"/></root>)"}}));
    fs::create_directories(program / "patches");
    ASSERT_TRUE(write_pak_archive((program / "patches" / "local.pak").string(),
                                  {{"local\\patch.dat", R"(<root><patch id="local" game_version="1"/></root>)"}}));

    const fs::path previous = fs::current_path();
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

    publish_pak_interface(before);
    fs::current_path(previous);
}

TEST_F(Patches, ADestructorDuringAStalledTransferReturns)
{
    HttpTestServer server({{"", false, true}});
    const auto start = std::chrono::steady_clock::now();
    {
        PatchesDownloader d(server.url(), "p", "ne", "en");
        while (server.connections() == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
        }
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

} // namespace
