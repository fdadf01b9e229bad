// The crash handler's windows. This system has no native controls: with a display they are message boxes (the
// error window offers "Send Report" as Yes and "Close Now" as No, the details window "Continue" as OK and "Abort"
// as Cancel, with no comment field), and the progress window is a 20 ms poll of the transfer.
#include <algorithm>
#include <sstream>
#include <thread>

#include "appframework/app/crash_app.h"
#include "appframework/app/crash_handler.h"
#include "appframework/app/crash_handler_state.h"
#include "appframework/app/crash_handler_testing.h"
#include "appframework/net/http_transfer.h"
#include "platform/ui/message_box.h"
#include "platform/win32/time.h"
#include "platform/win32/ui.h"

namespace Kite::CrashHandler {

namespace {

bool offers_upload()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.offer_upload && !s.upload_host.empty();
}

} // namespace

std::string FitToScreen(const std::string& text, const std::string& report_folder)
{
    // The note names the folder as the box shows every path (the home folder as "~", broken as the box breaks
    // lines), so its lines are counted as they will be seen; three more are kept for the prompt the error window
    // adds below ("Send Report?").
    const std::string where = report_folder.empty() ? std::string() : " in the folder " + report_folder;
    const std::string note = platform::readable_message_text("The whole report is saved in crash.txt" + where + ".");
    const int note_lines = 2 + static_cast<int>(std::count(note.begin(), note.end(), '\n'));
    const int room = kWindowLines - 3 - note_lines;
    std::istringstream lines(text);
    std::string shown;
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        if (count == room) {
            shown += "\n...\n" + note;
            break;
        }
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > kWindowColumns)
            line = line.substr(0, kWindowColumns - 3) + "...";
        shown += (count++ > 0 ? "\n" : "") + line;
    }
    return shown;
}

std::string ProgressText(int ticks)
{
    std::string text = "Please Wait";
    for (int i = 0; i < ticks % 10; ++i)
        text += " .";
    return text;
}

void RunErrorWindow(const std::string& title, const std::string& text)
{
    State& s = state();
    s.done = false;
    std::string folder;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        folder = s.crash_file_folder;
    }
    const std::string message = FitToScreen(s.headline + "\n\n" + text, folder);
    if (!offers_upload() || GetCrashApp() == nullptr) {
        MessageBoxA(nullptr, message.c_str(), "Fatal Error!", MB_OK | MB_ICONERROR);
        return;
    }
    (void)title;
    if (MessageBoxA(nullptr, (message + "\n\nSend Report?").c_str(), "Fatal Error!", MB_YESNO | MB_ICONERROR) == IDYES)
        OpenDetailsWindow();
}

void OpenDetailsWindow()
{
    State& s = state();
    if (MessageBoxA(nullptr, s.details_prompt.c_str(), "Error Details", MB_OKCANCEL) != IDOK)
        return;
    OpenProgressWindow();
}

void OpenProgressWindow()
{
    State& s = state();
    HTTPTransfer& transfer = GetHTTPTransfer();
    std::thread(UploadThread).join();
    for (int polls = 0; !s.done; ++polls) {
        Sleep(20);
        if (polls % 50 == 49)
            ++s.progress_ticks;
        transfer.Poll();
        const int result = transfer.GetResult();
        if (result == HTTPTransfer::kIdle || result == HTTPTransfer::kRunning)
            continue;
        if (result == HTTPTransfer::kDone || result == HTTPTransfer::kAborted) {
            s.done = true;
            break;
        }
        transfer.Clear();
        if (MessageBoxA(nullptr, s.connection_failure.c_str(), "Connection Failed", MB_RETRYCANCEL) == IDRETRY)
            std::thread(UploadThread).join();
        else
            s.done = true;
    }
}

namespace testing {

void set_switches(bool write_minidump, bool offer_upload, bool show_window)
{
    State& s = state();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.write_minidump = write_minidump;
        s.offer_upload = offer_upload;
        s.show_window = show_window;
    }
    register_reporter();
}
void set_upload_host(const std::string& host)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.upload_host = host;
}
void set_dump_file_path(const std::string& path)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.dump_file_path = path;
}
void set_user_text(const std::string& text)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.user_text = text;
}
std::string report_title()
{
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().title;
}
std::string report_text()
{
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().text;
}
std::string demo_file_path()
{
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().demo_file_path;
}
std::string dump_file_path()
{
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().dump_file_path;
}
std::string error_window_buttons() { return offers_upload() ? "Send Report, Close Now" : "Close Now"; }

} // namespace testing

} // namespace Kite::CrashHandler
