// The install step, as a packager or a user runs it: `cmake --install` into a staging folder (DESTDIR) lays the
// game out as a Linux program whose desktop entry and AppStream metadata the desktop's own validators accept,
// and the installed program, on a tree made read-only, comes to its main menu on the X display and ends with
// status 0, leaving the tree exactly as it was: it found its data in the installed data folder and wrote its
// logs under the per-user root.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/game/app/program_support.h"
#include "tests/support/temp_dir.h"

namespace {

#if defined(OX_BRACKENFOLD_PATH) && defined(OX_INSTALL_FROM) && defined(OX_SOURCE_DIR)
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
    // Which licence covers which path, in Debian's machine-readable form, beside the code's licence.
    const std::string copyright = program_test::read_file(root_ / "share/doc/brackenfold/copyright");
    EXPECT_EQ(copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0), 0u);
    for (const char* license : {"License: Expat\n", "License: CC-BY-4.0\n", "License: OFL-1.1\n"})
        EXPECT_NE(copyright.find(license), std::string::npos) << license;
    EXPECT_NE(copyright.find("Copyright: 2026 The Brackenfold developers\n"), std::string::npos);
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
    // Pedantic, and no error nor warning of any weight. Debian 12's validator (0.16) knows no <developer> yet (the
    // tag that replaced <developer_name>) and says so as an information ("I:" line), which stays: so no --strict,
    // which would fail on that information.
    const auto [metainfo_status, metainfo_output] =
        run("appstreamcli validate --no-net --pedantic " + quoted(metainfo));
    EXPECT_EQ(metainfo_status, 0) << metainfo_output;
    for (const char* flag : {"\nE: ", "\nW: ", "\nP: "})
        EXPECT_EQ(("\n" + metainfo_output).find(flag), std::string::npos) << metainfo_output;
    const std::string metadata = program_test::read_file(metainfo);
    EXPECT_NE(metadata.find("<launchable type=\"desktop-id\">" + app_id + ".desktop<"), std::string::npos);
    EXPECT_NE(metadata.find("<project_license>MIT AND CC-BY-4.0"), std::string::npos) << metadata;
    EXPECT_NE(metadata.find("<content_rating type=\"oars-1.1\">"), std::string::npos) << metadata;
    EXPECT_EQ(metadata.find("<developer_name>"), std::string::npos) << metadata;

    // The manual page, compressed, names the options and the installed data folder, and man reads it cleanly.
    const fs::path manual = root_ / "share/man/man6/brackenfold.6.gz";
    const auto [man_status, man_text] = run("MANWIDTH=200 man --warnings -l " + quoted(manual));
    EXPECT_EQ(man_status, 0) << man_text;
    for (const char* said : {"--help", "--version", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                             "BRACKENFOLD_D3D", "ALSOFT_DRIVERS", "http_proxy", "/usr/share/games/brackenfold/"})
        EXPECT_NE(man_text.find(said), std::string::npos) << said << "\n" << man_text;
    EXPECT_EQ(man_text.find("warning"), std::string::npos) << man_text;

    for (const int size : {OX_ICON_SIZES}) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        const fs::path icon = root_ / "share/icons/hicolor" / folder / "apps" / (app_id + ".png");
        EXPECT_EQ(png_size(icon), std::make_pair(size, size)) << icon;
    }
    // The drawing the sizes come from, for a desktop that draws its icons at any size.
    const fs::path scalable = root_ / "share/icons/hicolor/scalable/apps" / (app_id + ".svg");
    EXPECT_NE(program_test::read_file(scalable).find("<svg"), std::string::npos) << scalable;
}

// The installed program, started from another folder as a menu starts it, on the X display: it comes to its main
// menu under the new player's box, finds all its resources, and SIGTERM ends it with status 0; its logs go to the
// per-user folder.
void plays_to_its_main_menu_and_out(const fs::path& executable, const char* display)
{
    ox_test::TempDir home;
    // A player who wants the log asks for it in the per-user state folder ($XDG_STATE_HOME, here under HOME):
    // the program's own folder is not theirs.
    const fs::path logs = home.path() / ".local/state/Oxlinworks/Brackenfold/logs";
    program_test::replace_file(logs / "brackenfold.log.ini", "[!]\n=+*\n[*]\n=+*\n");

    std::vector<std::string> devices = {"SDL_VIDEODRIVER=x11", "BRACKENFOLD_D3D=gl", std::string("DISPLAY=") + display,
                                        // As the program's X test: LeakSanitizer's thread suspender faults on
                                        // one of Mesa's X threads about every other run.
                                        "LSAN_OPTIONS=detect_leaks=0"};
    if (const char* authority = std::getenv("XAUTHORITY"))
        devices.push_back(std::string("XAUTHORITY=") + authority);
    program_test::Child child(executable, home, {}, {}, devices);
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
    EXPECT_NE(program_test::read_file(logs / "d3d.log").find("Adapter Description = OpenGL"), std::string::npos);
    // The run's recording beside the logs, the catalogue among the caches, neither among the saves.
    const fs::path data = home.path() / "data/Oxlinworks/Brackenfold";
    EXPECT_TRUE(fs::is_regular_file(home.path() / ".local/state/Oxlinworks/Brackenfold/kiteapp.dmo"));
    EXPECT_TRUE(fs::is_regular_file(home.path() / ".cache/Oxlinworks/Brackenfold/oxlinworks/grm.dat"));
    for (const char* not_there : {"logs", "kiteapp.dmo", "oxlinworks/grm.dat", "cached"})
        EXPECT_FALSE(fs::exists(data / not_there)) << not_there;
}

TEST_F(Install, OnAReadOnlyTreeTheInstalledProgramComesToItsMenuEndsWithStatusZeroAndWritesNothingThere)
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        GTEST_SKIP() << "no X display (the suite runs under Xvfb)";
    const auto before = snapshot(root_);
    plays_to_its_main_menu_and_out(executable(), display);
    // Nothing of the tree changed.
    const auto after = snapshot(root_);
    for (const auto& [path, state] : after) {
        const auto was = before.find(path);
        EXPECT_TRUE(was != before.end() && was->second == state) << "written in the installed tree: " << path;
    }
    EXPECT_EQ(before.size(), after.size());
}

// One copy per player: the installed program runs on a profile; the build folder's copy, started on the same
// profile with another temporary folder, sees it, says so and ends with status 0 without touching the profile;
// when the first ends, its lock file goes with it, and a copy killed outright leaves none that stops a start.
TEST_F(Install, AnInstalledCopyAndTheBuildFoldersCopyOnOneProfileAreOneGame)
{
    ox_test::TempDir home;
    // The log asked for where an older version kept the logs, in the data folder: the first start moves it to
    // the state folder and logs there.
    const fs::path old_logs = home.path() / "data/Oxlinworks/Brackenfold/logs";
    const fs::path logs = home.path() / ".local/state/Oxlinworks/Brackenfold/logs";
    program_test::replace_file(old_logs / "brackenfold.log.ini", "[!]\n=+*\n[*]\n=+*\n");
    const auto lock_files = [&] {
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(home.path()))
            if (entry.path().filename().string().find("oxlin-mutex-") != std::string::npos)
                found.push_back(entry.path().string());
        return found;
    };
    const auto comes_to_its_menu = [&](program_test::Child& child) {
        std::string text;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (text.find("screen shown: root/main_menu") == std::string::npos && !child.poll() &&
               std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            text = program_test::read_file(logs / "brackenfold.log");
        }
        return text.find("screen shown: root/main_menu") != std::string::npos;
    };
    const fs::path other_tmp = home.path() / "other-tmp";
    fs::create_directories(other_tmp);
    const std::string second = "env -u XDG_RUNTIME_DIR XDG_DATA_HOME=" + quoted(home.path() / "data") +
                               " XDG_CONFIG_HOME=" + quoted(home.path() / "config") + " TMPDIR=" + quoted(other_tmp) +
                               " HOME=" + quoted(home.path()) +
                               " SDL_VIDEODRIVER=dummy BRACKENFOLD_D3D=null BRACKENFOLD_AUDIO=null timeout 60 '" +
                               std::string(OX_BRACKENFOLD_PATH) + "'";
    {
        program_test::Child installed(executable(), home);
        ASSERT_TRUE(installed.started());
        ASSERT_TRUE(comes_to_its_menu(installed)) << program_test::read_file(logs / "brackenfold.log");
        EXPECT_FALSE(fs::exists(old_logs));
        EXPECT_EQ(lock_files().size(), 1u);

        const auto [status, output] = run(second);
        EXPECT_EQ(status, 0) << output;
        EXPECT_NE(output.find("Brackenfold is already running."), std::string::npos) << output;
        ASSERT_FALSE(installed.poll()) << "the first copy ended";

        installed.signal(SIGTERM);
        ASSERT_TRUE(installed.wait_for_exit(std::chrono::seconds(60)));
        EXPECT_EQ(installed.exit_code(), 0);
    }
    EXPECT_TRUE(lock_files().empty()) << lock_files()[0];

    // Killed outright, a copy leaves its lock file; the next start takes it over.
    {
        fs::remove(logs / "brackenfold.log");
        program_test::Child killed(executable(), home);
        ASSERT_TRUE(comes_to_its_menu(killed));
        killed.signal(SIGKILL);
        ASSERT_TRUE(killed.wait_for_exit(std::chrono::seconds(30)));
    }
    EXPECT_EQ(lock_files().size(), 1u);
    fs::remove(logs / "brackenfold.log");
    program_test::Child next(executable(), home);
    ASSERT_TRUE(comes_to_its_menu(next)) << program_test::read_file(logs / "brackenfold.log");
    next.signal(SIGTERM);
    ASSERT_TRUE(next.wait_for_exit(std::chrono::seconds(60)));
    EXPECT_EQ(next.exit_code(), 0);
    EXPECT_TRUE(lock_files().empty());
}

// The files of a tree, relative to it ("usr/games/brackenfold"), without its folders.
std::set<std::string> files_under(const fs::path& root)
{
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (!entry.is_directory())
            files.insert(fs::relative(entry.path(), root).string());
    return files;
}

// The Debian package, made by this build's own package step (CPack's DEB generator, as `make package` runs it on
// the release build): it holds what the install step lays out under /usr, its dependencies come from the
// program's libraries, lintian finds no error in it, and installed into a throwaway root the program there comes
// to its main menu and out.
TEST_F(Install, TheDebianPackageHoldsTheInstallPassesLintianAndItsInstalledProgramPlays)
{
    ox_test::TempDir scratch;
    const auto [pack_status, pack_output] =
        // Into the scratch folder, and compressed by gzip rather than the release's xz, which takes a minute over
        // this build's program (its sanitizers make it several times the release's size).
        run("'" OX_CPACK_COMMAND "' -G DEB --config '" OX_INSTALL_FROM "/CPackConfig.cmake' -B " +
            quoted(scratch.path() / "work") + " -D CPACK_OUTPUT_FILE_PREFIX=" + quoted(scratch.path() / "out") +
            " -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip");
    ASSERT_EQ(pack_status, 0) << pack_output;
    fs::path deb;
    for (const auto& entry : fs::directory_iterator(scratch.path() / "out"))
        if (entry.path().extension() == ".deb")
            deb = entry.path();
    ASSERT_FALSE(deb.empty()) << pack_output;
    EXPECT_EQ(deb.filename().string().rfind("brackenfold_", 0), 0u) << deb;

    // Its files are the install's, and what a Debian package must carry.
    const auto [list_status, listing] = run("dpkg-deb --fsys-tarfile " + quoted(deb) + " | tar -t");
    ASSERT_EQ(list_status, 0) << listing;
    std::set<std::string> packed;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line.back() != '/')
            packed.insert(line.substr(line.rfind("./", 0) == 0 ? 2 : 0));
    std::set<std::string> installed;
    for (const std::string& file : files_under(root_))
        installed.insert("usr/" + file);
    EXPECT_EQ(packed, installed);
    for (const char* needed : {"usr/games/brackenfold", "usr/share/doc/brackenfold/copyright",
                               "usr/share/doc/brackenfold/changelog.Debian.gz", "usr/share/man/man6/brackenfold.6.gz"})
        EXPECT_EQ(packed.count(needed), 1u) << needed;

    const auto [depends_status, depends] = run("dpkg-deb --field " + quoted(deb) + " Depends");
    EXPECT_EQ(depends_status, 0) << depends;
    for (const char* library : {"libc6 (>=", "libsdl2-2.0-0", "libopenal1", "libcurl4"})
        EXPECT_NE(depends.find(library), std::string::npos) << library << " in " << depends;

    // No error; the warnings left (a first upload that closes no bug) are printed here for the log.
    const auto [lintian_status, lintian] = run("lintian --tag-display-limit 0 " + quoted(deb));
    std::cout << "lintian:\n" << lintian;
    EXPECT_EQ(("\n" + lintian).find("\nE: "), std::string::npos) << lintian;

    // Into a throwaway root: dpkg itself where the test may (root), else the package's files extracted.
    const fs::path root = scratch.path() / "root";
    std::string installing;
    if (geteuid() == 0) {
        for (const char* folder : {"var/lib/dpkg/info", "var/lib/dpkg/updates", "var/lib/dpkg/triggers"})
            fs::create_directories(root / folder);
        std::ofstream(root / "var/lib/dpkg/status").flush();
        std::ofstream(root / "var/lib/dpkg/available").flush();
        installing = "dpkg --root=" + quoted(root) + " --force-depends --force-script-chrootless -i " + quoted(deb);
    } else {
        installing = "dpkg-deb -x " + quoted(deb) + " " + quoted(root);
    }
    const auto [install_status, install_output] = run(installing);
    ASSERT_EQ(install_status, 0) << install_output;
    EXPECT_EQ(files_under(root / "usr"), files_under(root_)) << install_output;
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        GTEST_SKIP() << "no X display (the suite runs under Xvfb)";
    plays_to_its_main_menu_and_out(root / "usr/games/brackenfold", display);
}

// `make uninstall` after a staged install, as a packager runs both: every file goes from the stage, the game's own
// folders with them, and the same paths outside the stage (here decoys at the prefix itself, where an uninstall
// that forgot DESTDIR would delete) stay as they were.
TEST(StagedInstall, MakeUninstallEmptiesTheStageAndTouchesNothingOutsideIt)
{
    ox_test::TempDir scratch;
    const fs::path prefix_outside = scratch.path() / "prefix";
    const fs::path stage = scratch.path() / "stage";
    const fs::path manifest = scratch.path() / "install_manifest.txt";
    const auto [install_status, install_output] =
        run("env DESTDIR=" + quoted(stage) + " '" OX_CMAKE_COMMAND "' --install '" OX_INSTALL_FROM "' --prefix " +
            quoted(prefix_outside));
    ASSERT_EQ(install_status, 0) << install_output;
    fs::copy_file(fs::path(OX_INSTALL_FROM) / "install_manifest.txt", manifest);
    std::vector<fs::path> listed;
    {
        std::ifstream in(manifest);
        for (std::string line; std::getline(in, line);)
            if (!line.empty())
                listed.emplace_back(line);
    }
    ASSERT_GT(listed.size(), 10u);
    for (const fs::path& path : listed) {
        EXPECT_TRUE(fs::is_regular_file(stage / path.relative_path())) << path;
        program_test::replace_file(path, "not the game's: " + path.string() + "\n");
    }
    const auto outside_before = snapshot(prefix_outside);

    const auto [status, output] =
        run("make -s -C '" OX_SOURCE_DIR "' uninstall MANIFEST=" + quoted(manifest) + " DESTDIR=" + quoted(stage));
    EXPECT_EQ(status, 0) << output;
    for (const auto& entry : fs::recursive_directory_iterator(stage))
        EXPECT_TRUE(entry.is_directory()) << "left in the stage: " << entry.path();
    const fs::path staged_prefix = stage / prefix_outside.relative_path();
    EXPECT_FALSE(fs::exists(staged_prefix / OX_INSTALL_DATADIR));
    EXPECT_FALSE(fs::exists(staged_prefix / "share/doc/brackenfold"));
    EXPECT_TRUE(snapshot(prefix_outside) == outside_before) << "the uninstall touched files outside the stage";
    for (const fs::path& path : listed)
        EXPECT_EQ(program_test::read_file(path), "not the game's: " + path.string() + "\n");

    // Nothing installed from there any more: a second uninstall finds nothing to remove and still succeeds.
    const auto [again_status, again_output] =
        run("make -s -C '" OX_SOURCE_DIR "' uninstall MANIFEST=" + quoted(manifest) + " DESTDIR=" + quoted(stage));
    EXPECT_EQ(again_status, 0) << again_output;
    EXPECT_EQ(again_output.find("Removed"), std::string::npos) << again_output;
}
#endif

} // namespace
