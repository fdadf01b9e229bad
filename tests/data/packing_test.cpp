// The built paks: made again from the sources into a scratch folder they come out byte for byte the same, they
// stay within their sizes, and the shipped settings file holds every setting, so a start never rewrites it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "kite_base/config/config_values.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/support/run_tool.h"

namespace {

using tools_test::file_bytes;

// Runs the whole data build again with the same tools and sources and compares the results.
// Anything that varies between runs, such as a time stamp or the order of a folder listing, would
// show up here as a difference.
TEST(DataPaks, MadeAgainTheyAreByteIdentical)
{
    if (OX_DATA_LOOSE_BUILD)
        GTEST_SKIP() << "a loose build makes no paks";
    ox_test::TempDir dir;
    // The definitions stand before -P because cmake reads them in order and the script must find
    // them set. Both output streams go to one log, which becomes the failure message.
    const std::string command = std::string("cmake -DSOURCE=") + OX_DATA_SOURCE_DIR + " -DOUT=" + dir.str() +
                                " -DMKART=" + OX_MKART_PATH + " -DMKFONT=" + OX_MKFONT_PATH +
                                " -DMKSOUND=" + OX_MKSOUND_PATH + " -DA3DPACK=" + OX_A3DPACK_PATH +
                                " -DMKPAK=" + OX_MKPAK_PATH + " -P " + OX_DATA_SOURCE_DIR + "/make_data.cmake > " +
                                dir.str() + "/make.log 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << file_bytes(dir.path() / "make.log");
    for (const char* pak : {"main.pak", "xml.pak"}) {
        const std::string built = file_bytes(std::filesystem::path(OX_DATA_BIN_DIR) / pak);
        // An empty result would equal another empty result, so the comparison below would mean
        // nothing without this check.
        ASSERT_FALSE(built.empty()) << pak;
        // Compared inside EXPECT_TRUE, so a difference prints the pak's name and not megabytes of
        // bytes.
        EXPECT_TRUE(built == file_bytes(dir.path() / "bin" / pak)) << pak << " differs when made again";
    }
}

TEST(DataPaks, StayWithinTheirSizes)
{
    if (OX_DATA_LOOSE_BUILD)
        GTEST_SKIP() << "a loose build makes no paks";
    // The limits are 10485760 bytes for main.pak and 1048576 for xml.pak, and a pak of exactly
    // that size already fails.
    EXPECT_LT(std::filesystem::file_size(std::filesystem::path(OX_DATA_BIN_DIR) / "main.pak"), 10u << 20);
    EXPECT_LT(std::filesystem::file_size(std::filesystem::path(OX_DATA_BIN_DIR) / "xml.pak"), 1u << 20);
    for (const char* beside : {"config/config.cfg.xml", "publisher/app.xml", "LICENSES", "licenses/dejavu.copyright",
                               "licenses/liberation.copyright", "licenses/comfortaa.copyright",
                               "licenses/musescore-general-soundfont.copyright"})
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(OX_DATA_BIN_DIR) / beside)) << beside;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(OX_DATA_BIN_DIR) / "data/grm.dat"));
}

TEST(DataSettings, AStartDoesNotRewriteTheShippedSettings)
{
    ox_test::TempDir dir;
    const std::filesystem::path shipped = dir.path() / "install/config/config.cfg.xml";
    std::filesystem::create_directories(shipped.parent_path());
    std::filesystem::copy_file(std::filesystem::path(OX_DATA_BIN_DIR) / "config/config.cfg.xml", shipped);
    // The copy is dated a day back, so a rewrite shows in the file's time even when it writes the
    // very same bytes.
    const auto old_time = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    std::filesystem::last_write_time(shipped, old_time);
    const std::string before = file_bytes(shipped);

    // The shipped file comes first; the two user files do not exist in the scratch folder, so
    // every setting has to come from the shipped one.
    oxlin::kite::load_configuration({shipped.string(), (dir.path() / "install/config/config_user.cfg.xml").string(),
                                     (dir.path() / "user/config/config_user.cfg.xml").string()});
    EXPECT_EQ(file_bytes(shipped), before);
    EXPECT_EQ(std::filesystem::last_write_time(shipped), old_time) << "the shipped settings were written";
    EXPECT_NE(before.find("use_auto_patches_updates=\"false\""), std::string::npos);
}

} // namespace
