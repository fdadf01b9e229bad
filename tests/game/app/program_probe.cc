// A program linked as brackenfold is (its layers whole, its icon resource), that runs the game's entry with the
// program's test hooks: the manual clock, the program folder given on the command line, an observer that writes
// every start-up and shutdown step into a report file, and a frame hook that notes what the first frame sees and
// drives the run (closes the window once a given screen is on top, throws from an update, turns the live display
// mode to full screen as a successful Alt+Enter would: the headless device has no full-screen mode to switch to).
//
// With patch=1 a patch download of an earlier run is laid into the per-user patch folder as the start-up begins:
// an archive "incoming.pak" (a patch "probe" for this game version, with overlays of "xml/language_id.xml" and of
// the English texts, which give the window another title), the delayed action that moves it to "probe.pak", and
// a download cut short ("cut.download").
//
//     program_probe <report> <program folder>/brackenfold [close=<skin path>|close=first] [throw=<frame>]
//                   [full-screen=<frame>] [patch=1] [edit-property=1]
//
// With edit-property=1 the first frame changes the common property file, as the layout editor would.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "appframework/app/crash_app.h"
#include "appframework/app/crash_handler.h"
#include "appframework/pak/pak_writer.h"
#include "game/app/brackenfold_app.h"
#include "game/app/program.h"
#include "game/app/program_testing.h"
#include "oxlin/crash/crash_dump.h"
#include "oxlin_kite/app/patches.h"
#include "oxlin_kite/app/web_transfer.h"
#include "kite_base/files/application_paths.h"
#include "oxlin_kite/editor/property_wnd_hints.h"
#include "oxlin_kite/gui/screens/basic_screen.h"
#include "kite_base/properties/kite_property_manager.h"
#include "kite_base/properties/property_manager_selecter.h"
#include "oxlin_kite/resources/resource_manager.h"
#include "kite_base/xml/pugi_xml_node_reader.h"
#include "platform/core/clock.h"
#include "platform/core/command_line_testing.h"
#include "platform/core/encoding.h"
#include "platform/module/module_testing.h"
#include "platform/ui/message_box_testing.h"
#include "platform/win32.h"
#include "platform/window/null/null_window_testing.h"

namespace {

// A screen whose update fails, as a fault in a game screen would.
class FailingScreen : public oxlin::screens::Screen {
public:
    void on_calculate() override { throw std::runtime_error("the probe's update failed"); }
};

std::string filter_name()
{
    const LPTOP_LEVEL_EXCEPTION_FILTER current = SetUnhandledExceptionFilter(nullptr);
    SetUnhandledExceptionFilter(current);
    if (current == &Kite::CrashHandler::OnUnhandledException)
        return "crash handler";
    if (current == &oxlin::crash_filter)
        return "core";
    return current == nullptr ? "none" : "other";
}

std::string one_line(std::string text)
{
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    return text;
}

// What an earlier run's download left: the archive and the move that puts it in place.
void lay_in_downloaded_patch()
{
    namespace patches = oxlin::kite::patches;
    const std::string folder = patches::patch_folder();
    std::filesystem::create_directories(folder);
    std::string error;
    write_pak_archive(folder + "incoming.pak",
                      {{"patches\\probe\\patch.dat", R"(<root><patch id="probe" game_version="1.028"/></root>)", 0},
                       {"patches\\probe\\xml\\language_id.xml", R"(<root><language probe="patched"/></root>)", 0},
                       {"patches\\probe\\xml\\en\\en.xml", R"(<root><app title="Brackenfold, patched"/></root>)", 0}},
                      &error);
    patches::write_delayed_actions({{"incoming.pak", "probe.pak", 1}});
    // And a download a kill cut short.
    std::ofstream(folder + "cut.download", std::ios::binary) << "PART";
}

std::string top_screen(oxlin::brackenfold::App& app)
{
    oxlin::screens::ScreenSystem* screens = app.screen_system();
    const auto top = screens != nullptr ? screens->top() : nullptr;
    const auto* basic = dynamic_cast<const oxlin::kite::BasicScreen*>(top.get());
    return basic != nullptr ? basic->screen_skin_path() : std::string(top ? "(no skin path)" : "(none)");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    static platform::ManualClock clock(1000000000000ull);
    platform::set_clock(&clock);
    platform::testing::set_module_file_name(std::string(argv[2]));
    // The program sees a plain start: its own command line carries no options.
    platform::testing::set_command_line_arguments(std::vector<std::string>{argv[2]});
    std::map<std::string, std::string> options;
    for (int i = 3; i < argc; ++i) {
        const char* equals = std::strchr(argv[i], '=');
        if (equals != nullptr)
            options[std::string(argv[i], static_cast<std::size_t>(equals - argv[i]))] = equals + 1;
    }
    std::ofstream report(argv[1]);
    auto note = [&report](const std::string& line) { report << line << std::endl; };
    // Nothing has asked for a transfer yet: what is set up here was set up as the program loaded.
    note(std::string("curl at main ") + (oxlin::kite::web::is_globally_initialised() ? "1" : "0"));
    const int throw_at = options.count("throw") ? std::atoi(options["throw"].c_str()) : 0;
    const int full_screen_at = options.count("full-screen") ? std::atoi(options["full-screen"].c_str()) : 0;
    const std::string close_on = options.count("close") ? options["close"] : "first";
    bool closing = false;

    const bool patch = options.count("patch") != 0;
    oxlin::brackenfold::testing::set_step_observer([&](const std::string& step) {
        note("step " + step);
        // The patch folder is known once the application has named the product.
        if (patch && step == "delayed patch actions")
            lay_in_downloaded_patch();
    });
    oxlin::brackenfold::testing::set_frame_hook([&](oxlin::brackenfold::App& app, int frame) {
        if (frame == 1) {
            note(std::string("common loaded ") + (app.resource_manager()->IsGroupLoaded("Common") ? "1" : "0"));
            note(std::string("windowed ") + (app.mIsWindowed ? "1" : "0"));
            note("title " + platform::wide_to_utf8(app.mTitle));
            note("filter " + filter_name());
            note(std::string("crash app ") + (Kite::GetCrashApp() != nullptr ? "1" : "0"));
            note(std::string("editing aids ") + (oxlin::properties::property_wnd_info_holder() != nullptr ? "1" : "0"));
            if (patch) {
                const std::string folder = oxlin::kite::patches::patch_folder();
                note("patch moved " + std::to_string(std::filesystem::exists(folder + "probe.pak")) + " " +
                     std::to_string(std::filesystem::exists(folder + "incoming.pak")) + " " +
                     std::to_string(std::filesystem::exists(folder + "cut.download")));
                std::string installed;
                for (const auto& record : oxlin::kite::patches::installed_patches())
                    installed += " " + record.id;
                note("patches installed" + installed);
                const oxlin::kite::xml::PugiXmlNodeReader language("xml/language_id.xml");
                note(std::string("overlay ") + language.node("root/language").attribute("probe").value());
            }
            if (options.count("edit-property") != 0) {
                if (oxlin::kite::KitePropertyManager* properties = oxlin::kite::common_properties()) {
                    properties->create_node("root/probe_edit");
                    properties->set_modified();
                    note(std::string("properties closed ") + (properties->is_closed() ? "1" : "0"));
                }
            }
            const ULONG_PTR icon = GetClassLongPtrW(app.mMainWindow, GCL_HICON);
            for (const auto& window : platform::windows::testing::null_windows())
                if (window.view.hwnd == app.mMainWindow)
                    note("icon " + std::to_string(icon != 0) + " " + std::to_string(window.icon.width) + "x" +
                         std::to_string(window.icon.height));
        }
        if (frame == full_screen_at)
            app.mIsWindowed = false;
        if (frame == throw_at && app.screen_system() != nullptr)
            app.screen_system()->push_overlay(std::make_shared<FailingScreen>());
        // The run ends once the screen asked for is on top, or after a bound of frames.
        const int last = std::max({1, throw_at + 1, full_screen_at + 1});
        const bool wanted = close_on == "first" ? frame >= last : top_screen(app) == close_on;
        if (!closing && (wanted || frame >= 5000)) {
            closing = true;
            note("close at frame " + std::to_string(frame) + " on " + top_screen(app));
            PostMessageW(app.mMainWindow, WM_CLOSE, 0, 0);
        }
    });

    const int status = WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), SW_SHOWNORMAL);
    note("filter after " + filter_name());
    for (const auto& box : platform::testing::shown_message_boxes())
        note("box " + one_line(box.caption) + " | " + one_line(box.text));
    note("status " + std::to_string(status));
    return status;
}
