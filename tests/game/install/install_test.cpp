// The install step, as a packager or a user runs it: `cmake --install` into a staging folder (DESTDIR) lays the
// game out as a Linux program whose desktop entry and AppStream metadata the desktop's own validators accept,
// and the installed program, on a tree made read-only, comes to its main menu on the X display and ends with
// status 0, leaving the tree exactly as it was: it found its data in the installed data folder and wrote its
// logs under the per-user root.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/game/app/program_support.h"
#include "tests/support/temp_dir.h"

namespace {

#if defined(OX_BRACKENFOLD_PATH) && defined(OX_INSTALL_FROM)
namespace fs = std::filesystem;

const std::string app_id = OX_APP_ID;
const std::string prefix = "/usr";

// The command's status and what it wrote on stdout and stderr.
std::pair<int, std::string> run(const std::string& command)
{
    std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return {-1, "cannot start: " + command};
    std::string output;
    std::array<char, 512> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr)
        output += buffer.data();
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// Every file and folder of a tree with what tells a change: kind, permissions, size and time of the last write.
std::map<std::string, std::string> snapshot(const fs::path& root)
{
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        struct stat status {};
        lstat(entry.path().c_str(), &status);
        entries[fs::relative(entry.path(), root).string()] =
            std::to_string(status.st_mode) + " " + std::to_string(status.st_size) + " " +
            std::to_string(status.st_mtim.tv_sec) + "." + std::to_string(status.st_mtim.tv_nsec);
    }
    return entries;
}

void set_writable(const fs::path& root, bool writable)
{
    const auto change = [writable](const fs::path& path) {
        const fs::perms write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
        fs::permissions(path, writable ? fs::perms::owner_write : write,
                        writable ? fs::perm_options::add : fs::perm_options::remove);
    };
    change(root);
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (!entry.is_symlink())
            change(entry.path());
}

// The width and height a PNG file's header gives.
std::pair<int, int> png_size(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::array<unsigned char, 24> header{};
    in.read(reinterpret_cast<char*>(header.data()), header.size());
    if (!in || header[1] != 'P' || header[2] != 'N' || header[3] != 'G')
        return {0, 0};
    const auto be32 = [&](int at) {
        return (header[at] << 24) | (header[at + 1] << 16) | (header[at + 2] << 8) | header[at + 3];
    };
    return {be32(16), be32(20)};
}

// One install for the suite: the tree under DESTDIR, read-only from then on.
class Install : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        staging_ = std::make_unique<ox_test::TempDir>();
        const auto [status, output] = run("env DESTDIR=" + quoted(staging_->path()) +
                                          " '" OX_CMAKE_COMMAND "' --install '" OX_INSTALL_FROM "' --prefix " + prefix);
        install_status_ = status;
        install_output_ = output;
        root_ = staging_->path() / prefix.substr(1);
        if (fs::exists(root_))
            set_writable(root_, false);
    }
    static void TearDownTestSuite()
    {
        if (fs::exists(root_))
            set_writable(root_, true);
        staging_.reset();
    }
    void SetUp() override { ASSERT_EQ(install_status_, 0) << install_output_; }

    static fs::path data_folder() { return root_ / OX_INSTALL_DATADIR; }
    static fs::path executable() { return root_ / OX_INSTALL_BINDIR / "brackenfold"; }

    static inline std::unique_ptr<ox_test::TempDir> staging_;
    static inline fs::path root_;
    static inline int install_status_ = -1;
    static inline std::string install_output_;
};

TEST_F(Install, TheTreeIsALinuxProgramsAndTheDesktopsValidatorsAcceptItsEntryAndMetadata)
{
    EXPECT_TRUE(fs::is_regular_file(executable()));
    EXPECT_NE(fs::status(executable()).permissions() & fs::perms::others_exec, fs::perms::none);
    EXPECT_TRUE(fs::exists(data_folder() / "xml.pak") || fs::is_directory(data_folder() / "xml"));
    EXPECT_TRUE(fs::is_regular_file(data_folder() / "config/config.cfg.xml"));
    EXPECT_TRUE(fs::is_regular_file(data_folder() / "publisher/app.xml"));
    EXPECT_TRUE(fs::is_regular_file(data_folder() / "LICENSES"));
    // Nothing of the data lies beside the executable, so the program must find the installed data folder.
    for (const auto& entry : fs::directory_iterator(executable().parent_path()))
        EXPECT_EQ(entry.path().filename(), "brackenfold");

    const fs::path desktop = root_ / "share/applications" / (app_id + ".desktop");
    const auto [desktop_status, desktop_output] = run("desktop-file-validate " + quoted(desktop));
    EXPECT_EQ(desktop_status, 0) << desktop_output;
    EXPECT_EQ(desktop_output, "");
    const std::string entry = program_test::read_file(desktop);
    EXPECT_NE(entry.find("\nExec=" + prefix + "/" OX_INSTALL_BINDIR "/brackenfold\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nIcon=" + app_id + "\n"), std::string::npos) << entry;

    const fs::path metainfo = root_ / "share/metainfo" / (app_id + ".metainfo.xml");
    const auto [metainfo_status, metainfo_output] = run("appstreamcli validate --no-net --strict " + quoted(metainfo));
    EXPECT_EQ(metainfo_status, 0) << metainfo_output;
    EXPECT_NE(program_test::read_file(metainfo).find("<launchable type=\"desktop-id\">" + app_id + ".desktop<"),
              std::string::npos);

    for (const int size : {OX_ICON_SIZES}) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        const fs::path icon = root_ / "share/icons/hicolor" / folder / "apps" / (app_id + ".png");
        EXPECT_EQ(png_size(icon), std::make_pair(size, size)) << icon;
    }
    // The drawing the sizes come from, for a desktop that draws its icons at any size.
    const fs::path scalable = root_ / "share/icons/hicolor/scalable/apps" / (app_id + ".svg");
    EXPECT_NE(program_test::read_file(scalable).find("<svg"), std::string::npos) << scalable;
}

TEST_F(Install, OnAReadOnlyTreeTheInstalledProgramComesToItsMenuEndsWithStatusZeroAndWritesNothingThere)
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        GTEST_SKIP() << "no X display (the suite runs under Xvfb)";
    const auto before = snapshot(root_);
    ox_test::TempDir home;
    // A player who wants the log asks for it in the per-user folder: the program's own folder is not theirs.
    const fs::path logs = home.path() / "data/Oxlinworks/Brackenfold/logs";
    program_test::replace_file(logs / "brackenfold.log.ini", "[!]\n=+*\n[*]\n=+*\n");

    std::vector<std::string> devices = {"SDL_VIDEODRIVER=x11", "BRACKENFOLD_D3D=gl", std::string("DISPLAY=") + display,
                                        // As the program's X test: LeakSanitizer's thread suspender faults on
                                        // one of Mesa's X threads about every other run.
                                        "LSAN_OPTIONS=detect_leaks=0"};
    if (const char* authority = std::getenv("XAUTHORITY"))
        devices.push_back(std::string("XAUTHORITY=") + authority);
    // Started from another folder, as a menu starts it.
    program_test::Child child(executable(), home, {}, {}, devices);
    ASSERT_TRUE(child.started());
    const fs::path log = logs / "brackenfold.log";
    std::string text;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (text.find("overlay shown: root/new_user") == std::string::npos && !child.poll() &&
           std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        text = program_test::read_file(log);
    }
    ASSERT_FALSE(child.poll()) << "the program ended on its own:\n" << text;
    EXPECT_NE(text.find("screen shown: root/main_menu"), std::string::npos) << text;
    EXPECT_EQ(text.find("resource not found"), std::string::npos) << text;
    child.signal(SIGTERM);
    ASSERT_TRUE(child.wait_for_exit(std::chrono::seconds(60))) << "no end after SIGTERM";
    ASSERT_TRUE(WIFEXITED(child.status())) << "ended by signal " << WTERMSIG(child.status());
    EXPECT_EQ(WEXITSTATUS(child.status()), 0) << program_test::read_file(log);

    // The renderer's log went to the per-user folder too, and nothing of the tree changed.
    EXPECT_NE(program_test::read_file(logs / "d3d.log").find("Adapter Description = OpenGL"), std::string::npos);
    const auto after = snapshot(root_);
    for (const auto& [path, state] : after) {
        const auto was = before.find(path);
        EXPECT_TRUE(was != before.end() && was->second == state) << "written in the installed tree: " << path;
    }
    EXPECT_EQ(before.size(), after.size());
}
#endif

} // namespace
