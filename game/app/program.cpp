#include "game/app/program.h"

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "appframework/app/crash_handler.h"
#include "appframework/pak/damaged_data.h"
#include "appframework/pak/pak_interface.h"
#include "animation/file/animation_loading.h"
#include "appframework/raster/rasterizer.h"
#include "game/session/background_patches_downloader.h"
#include "game/services/data_location.h"
#include "game/app/brackenfold_app.h"
#include "game/app/program_testing.h"
#include "game/services/resource_manager.h"
#include "game/services/user_options.h"
#include "game/screens/front/bug_loading_screen.h"
#include "game/screens/front/credits_screen.h"
#include "game/screens/front/loading_screen.h"
#include "game/screens/front/logo_screen.h"
#include "game/session/game_session.h"
#include "kite_base/config/config_values.h"
#include "kite_base/config/skin_settings.h"
#include "kite_base/files/application_paths.h"
#include "kite_base/properties/kite_property_manager.h"
#include "kite_base/properties/property_manager_selecter.h"
#include "kite_base/properties/property_view.h"
#include "oxlin/core/exception.h"
#include "oxlin/core/log.h"
#include "oxlin/core/report_folder.h"
#include "oxlin/crash/crash_dump.h"
#include "oxlin/utils/path_utils.h"
#include "oxlin_kite/app/app_paths.h"
#include "oxlin_kite/app/patches.h"
#include "oxlin_kite/editor/property_wnd_hints.h"
#include "oxlin_kite/editor/value_selecters.h"
#include "oxlin_kite/editor/visual_holders_manager.h"
#include "oxlin_kite/gui/controls/statics.h"
#include "oxlin_kite/gui/screens/screen_system.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "oxlin_kite/resources/resource_manager.h"
#include "platform/core/clock.h"
#include "platform/d3d/backend.h"
#include "platform/debug/crash_stack.h"
#include "platform/files/paths.h"
#include "platform/module/program_folders.h"

namespace oxlin::brackenfold {

LogChannel main_log("Brackenfold.Main", log_info, 0);

namespace {

// The game's large blocks (decoded pictures, their textures' CPU copies, a loading screen's buffers) come and go
// in bursts. Left to itself, glibc raises its mmap threshold to the largest block freed, after which such blocks
// are carved from the heap and their memory stays with the process when they go; a fixed threshold keeps every
// block of 128 KiB and more in a mapping of its own, given back to the system when freed (about 10 MB of the farm
// day's peak, 5 on the idle menu). Two arenas serve the loader and sound threads and the GL driver's workers as
// well as one a thread would, without each arena keeping its own freed memory.
void tune_allocator()
{
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_ARENA_MAX, 2);
}

std::function<void(const std::string&)>& step_observer()
{
    static std::function<void(const std::string&)> observer;
    return observer;
}

std::function<void(App&, int)>& frame_hook()
{
    static std::function<void(App&, int)> hook;
    return hook;
}

void step(const char* name)
{
    if (step_observer())
        step_observer()(name);
}

// Set in the signal handler, read by the watcher thread: a lock-free atomic is safe in both.
std::atomic<int> stop_signalled{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void on_stop_signal(int) { stop_signalled.store(1); }

// SIGINT and SIGTERM end the run through the orderly shutdown: the handler only sets a flag, and a watcher hands
// it to the main window as WM_CLOSE, which the message pump delivers on the main thread.
class StopSignals {
public:
    explicit StopSignals(HWND window) : window_(window)
    {
        struct sigaction action {};
        action.sa_handler = on_stop_signal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &previous_int_);
        sigaction(SIGTERM, &action, &previous_term_);
        watcher_ = std::thread([this] {
            platform::debug::prepare_thread_for_crash();
            watch();
        });
    }
    ~StopSignals()
    {
        done_ = true;
        watcher_.join();
        sigaction(SIGINT, &previous_int_, nullptr);
        sigaction(SIGTERM, &previous_term_, nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    void watch()
    {
        while (!done_) {
            if (stop_signalled.exchange(0) != 0) {
                if (window_ != nullptr)
                    PostMessageW(window_, WM_CLOSE, 0, 0);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    HWND window_;
    std::atomic<bool> done_{false};
    std::thread watcher_;
    struct sigaction previous_int_ {};
    struct sigaction previous_term_ {};
};

void shut_down(std::unique_ptr<App>& app, std::unique_ptr<GameSession>& session)
{
    step("reset screens");
    if (screens::ScreenSystem* screens = app ? app->screen_system() : nullptr)
        screens->reset();
    BackgroundPatchesDownloader::release();
    step("delete session");
    session.reset();
    step("empty skin caches");
    kite::Skin& main_skin = kite::get_skin();
    kite::Skin& common_skin = kite::get_common_skin();
    main_skin.clear_image_cache();
    common_skin.clear_image_cache();
    main_skin.clear_font_cache();
    common_skin.clear_font_cache();
    main_skin.clear_a3d_cache();
    common_skin.clear_a3d_cache();
    step("release screens");
    release_logo_screen();
    release_loading_screen();
    release_bug_loading_screen();
    release_main_menu();
    release_credits_screen();
    step("full screen option");
    if (app)
        set_full_screen_option(!app->mIsWindowed);
    step("destroy skins");
    kite::destroy_skin();
    kite::destroy_common_skin();
    step("empty game cache");
    ResourceManager::instance().clear();
    step("delete application");
    app.reset();
}

} // namespace

std::string missing_data_message(const std::vector<std::string>& folders)
{
    std::string where;
    for (std::size_t i = 0; i < folders.size(); ++i)
        where += (i == 0 ? "" : i + 1 == folders.size() ? " nor in " : ", ") + folders[i];
    return "The game data was not found in " + where + ": xml.pak and the folder xml are missing or unreadable.";
}

namespace testing {

void set_step_observer(std::function<void(const std::string&)> observer) { step_observer() = std::move(observer); }
void set_frame_hook(std::function<void(App&, int)> hook) { frame_hook() = std::move(hook); }

} // namespace testing

// Long on purpose: the program's start-up and shut-down in their order, each step named by step() (the tests
// follow them); split, the order that matters would be spread over several functions.
int run_game(HINSTANCE instance)
{
    tune_allocator();
    const std::uint64_t entered_ns = platform::clock().now_ns();
    step("executable folder");
    const std::string folder = platform::executable_folder();
    const std::string play_link = folder + "\\play.url";
    step("data folder");
    const DataLocation& data = choose_program_folders();
    step("log levels");
    limit_log_levels(7, static_cast<int>(0x80000001u));
    step("text property mode");
    kite::set_text_property_mode(true);

    step("application");
    auto app = std::make_unique<App>();
    // Nothing below can run on no data; nothing was loaded yet, so nothing is saved over the player's files.
    if (!kite::file_exists_in_paks_or_disk("xml/resource.xml")) {
        // An archive that is there but damaged is what the player must mend, not a missing installation.
        const std::string refused = Kite::refused_archive_message();
        const std::string text =
            !refused.empty() ? refused
                             : Kite::damaged_data_message("xml/resource.xml", missing_data_message(data.candidates));
        error_log << text << std::endl;
        app->ShowFatalMessage(text);
        app.reset();
        return 1;
    }
    // The application was made with the publisher folder and language these name; half of one would put the
    // player's profiles or the skins elsewhere, so it is told before anything is read or written through them.
    try {
        kite::check_data_root_documents();
    } catch (const Kite::DamagedGameData& e) {
        app->ShowFatalMessage(e.what());
        app.reset();
        return 1;
    }

    std::unique_ptr<GameSession> session;
    int status = 0;
    try {
        step("delayed patch actions");
        kite::patches::apply_delayed_actions();
        kite::patches::remove_unfinished_downloads();
        step("configuration");
        app->load_config();
        step("window size");
        app->mWidth = 800;
        app->mHeight = 600;
        app->mIsWindowed = !full_screen_option();
        step("init");
        // An animation or its sound list that does not read whole is damaged data, as a picture is: a spot left
        // empty or a scene without its cues would otherwise pass in silence.
        kite::a3d::set_damaged_file_handler([](const std::string& path, const std::string& symptom) {
            const std::string message = Kite::damaged_document_message(path, symptom + " " + path);
            error_log << message << std::endl;
            throw Kite::DamagedGameData(message);
        });
        app->init();
        // An archive refused as it was added (cut short, its bytes not those it was built with) is told now,
        // before a screen reads from it and long before Continue reads the player's farm through it.
        if (const std::string refused = Kite::refused_archive_message(); !refused.empty()) {
            error_log << refused << std::endl;
            throw Kite::DamagedGameData(refused);
        }
        const std::string language = kite::language_id();
        if (kite::settings::use_patches.get()) {
            step("patches");
            kite::patches::load_patches(language);
        }
        step("icon");
        if (app->mMainWindow != nullptr) {
            if (HICON icon = LoadIconA(instance, MAKEINTRESOURCEA(102))) {
                SetClassLongPtrW(app->mMainWindow, GCL_HICON, reinterpret_cast<LONG_PTR>(icon));
                SetClassLongPtrW(app->mMainWindow, GCL_HICONSM, reinterpret_cast<LONG_PTR>(icon));
            }
        }
        step("app data folder");
        Kite::SetAppDataSubFolder("\\Oxlinworks\\Brackenfold\\");
        step("path postfix");
        kite::set_publisher_name(kite::publisher_folder());
        set_path_postfix(app->mCompanyName + "/" + app->mProductName + "/" + kite::publisher_folder() + "/");
        step("property files");
        // The managers were registered by init before the language was known; both files are loaded now, and
        // neither replaces the other.
        if (kite::KitePropertyManager* language_properties = kite::lang_properties()) {
            const std::string path = kite::language_property_path();
            Kite::read_game_document(path, [&] { language_properties->load(path); });
        }
        if (kite::KitePropertyManager* default_properties = kite::common_properties()) {
            const std::string path = kite::default_property_path();
            Kite::read_game_document(path, [&] { default_properties->load(path); });
        }

        step("skin files");
        set_skin_path("xml/" + language + "/skin_" + language + ".xml");
        set_skin_language(language);
        set_skin_text_path("xml/" + language + "/" + language + ".xml");
        set_resource_manifest_path(kite::data_root() + "/resource.xml");
        step("screen size");
        kite::set_screen_size(800, 600);
        const bool logos = kite::settings::show_load_progress.get();
        if (logos) {
            step("main skin");
            kite::create_skin(app->resource_manager());
        } else {
            step("main skin with Common");
            kite::create_skin_and_load(app->resource_manager(), "Common");
        }
        step("common skin");
        set_common_skin_path(kite::data_root() + "/common_skin.xml");
        kite::create_common_skin(app->resource_manager());
        step("user options");
        app->apply_user_options();

        step("title");
        app->mTitle = kite::get_skin().get_text("root/app/@title");
        if (app->mMainWindow != nullptr)
            SetWindowTextW(app->mMainWindow, app->mTitle.c_str());
        step("rasterisers");
        Kite::install_software_rasteriser();
        step("start-up file list");
        build_startup_file_list();

        step("game tables");
        if (kite::PropertyManagerSelecter* selecter = kite::property_manager_selecter()) {
            app->register_property_file("vegetation", "xml/vegetation.xml");
            app->register_property_file("bugs", "xml/bugs.xml");
            app->register_property_file("product", "xml/product.xml");
            // A closed manager never writes its file again: property files are saved only under the editor.
            if (kite::KiteVisualHoldersManager::instance() == nullptr) {
                step("close property files");
                selecter->close_files();
            }
        }
        if (kite::settings::cheats_enabled.get()) {
            step("editing aids");
            properties::create_property_view_holder();
            properties::create_property_wnd_style_holder();
            kite::create_property_value_selecters();
            properties::create_property_wnd_info_holder();
        }

        main_log << "Direct3D backend: " << platform::d3d::backend().name()
                 << (platform::headless() ? " (headless)" : "") << std::endl;
        step("session");
        session = std::make_unique<GameSession>(app.get());

        // The first screen is logged when the first frame that shows it has been presented, with the time since
        // the entry; a frame presented before its push was applied (while the window opened) shows nothing.
        int frames = 0;
        App& running = *app;
        app->set_frame_presented_callback([&frames, &running, logos, entered_ns] {
            const screens::ScreenSystem* screens = running.screen_system();
            if (frames == 0 && (screens == nullptr || screens->top() == nullptr))
                return;
            ++frames;
            if (frames == 1) {
                const std::uint64_t elapsed_ms = (platform::clock().now_ns() - entered_ns) / 1000000u;
                main_log << "first screen: " << (logos ? "logos" : "main menu") << " after " << elapsed_ms << " ms"
                         << std::endl;
                step("first frame");
            }
            // The start-up's loading bursts leave free pages inside the heap, and the menu's pictures that no
            // draw used go to their compressed copies within two seconds: once past that, the free pages go
            // back to the system (a few hundred kilobytes on the menu), once.
            if (frames == 180)
                malloc_trim(0);
            if (frame_hook())
                frame_hook()(running, frames);
        });
        if (logos) {
            step("first screen: logos");
            show_logo_screen(session.get());
        } else {
            step("first screen: main menu");
            show_main_menu(session.get());
        }
        step("playlist");
        if (app->music_player().load_playlist("data/music/menu_list.txt"))
            app->music_player().play();
        const StopSignals stop_signals(app->mMainWindow);
        step("main loop");
        app->Start();
        app->set_frame_presented_callback({});
    } catch (const Kite::DamagedGameData& e) {
        // Words the player can act on (the archive or document to mend), already logged where it was found.
        status = 1;
        app->set_frame_presented_callback({});
        app->ShowFatalMessage(e.what());
    } catch (const std::exception& e) {
        // The player reads what failed under the game's own name; the exception's type is for the log's reader,
        // logged after the box so that the box's recent log lines stay in words.
        report_error(e.what(), app ? app->mProductName.c_str() : "Brackenfold", 0, nullptr, nullptr);
        error_log << "The game stopped on " << oxlin::type_name(typeid(e)) << ": " << e.what() << std::endl;
        status = 1;
        if (app)
            app->set_frame_presented_callback({});
    }

    shut_down(app, session);
    kite::a3d::set_damaged_file_handler(nullptr);
    if (Kite::FileExists(play_link)) {
        step("play link");
        ShellExecuteA(nullptr, "", play_link.c_str(), "", "", SW_SHOWNORMAL);
    }
    step("return");
    return status;
}

} // namespace oxlin::brackenfold

// The crash filters are the process's first and last concern: the core library's dump writer goes in first, then
// the framework's crash handler, which replaces it for the run (writing the same dump itself) and puts it back at
// the end.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    // Before anything can write a file: an installed program writes nothing into its own folders.
    oxlin::brackenfold::choose_program_folders();
    // Crash reports, dumps and the leak report go under the player's per-user folder, never beside the program.
    oxlin::set_report_folder(platform::user_root() + "/Oxlinworks/Brackenfold/reports");
    oxlin::install_crash_filter();
    Kite::CrashHandler::Install();
    const int status = oxlin::brackenfold::run_game(instance);
    Kite::CrashHandler::Uninstall();
    return status;
}
