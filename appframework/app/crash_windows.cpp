// The crash handler's windows. This system has no native controls: with a display they are message boxes (the
// error window offers "Send Report" as Yes and "Close Now" as No, the details window "Continue" as OK and "Abort"
// as Cancel, with no comment field), and the progress window is a 20 ms poll of the transfer.
#include <sstream>
#include <thread>

#include "appframework/app/crash_app.h"
#include "appframework/app/crash_handler.h"
#include "appframework/app/crash_handler_state.h"
#include "appframework/app/crash_handler_testing.h"
#include "appframework/net/http_transfer.h"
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

std::string FitToScreen(const std::string& text)
{
    // Two lines are kept for the note and three for the prompt the error window adds below ("Send Report?").
    const int room = kWindowLines - 5;
    std::istringstream lines(text);
    std::string shown;
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        if (count == room) {
            shown += "\n...\nThe whole report is saved in crash.txt.";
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
    const std::string message = FitToScreen(s.headline + "\n\n" + text);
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
