#pragma once
// Kite::CrashHandler: the process's handler of exceptions nothing else catches. It writes the minidump and the
// call stack (oxlin's crash dumps), builds a plain-text report (the exception, its module and logical address, a
// stack walk, the registers, the system version, the application's own state), resolves logical addresses through
// a linker map file in the current folder, writes "crash.txt", copies the report to the clipboard and offers to
// send it, with a comment, the demo recording and the dump, to the crash-report endpoint over the framework's HTTP
// transfer. Free functions over process-wide state, as a filter in a damaged process should be.
//
// The files are written before the clipboard and the windows are touched, so that a report survives a second
// fault in the windowing code. Without a display (or with the show-window switch off) no window is shown.
//
// A crashed process may hold the allocator's lock, so Install registers this program as its own crash reporter
// (platform/debug/crash_reporter.h): at a crash the signal handler only hands the crash to a fresh start of the
// executable with the reporter option, whose entry calls RunReporterIfAsked, and that process writes the report,
// the dump and the window for the crashed one. The application's own parts of the report (its state text, the demo
// recording, the clipboard) live in the crashed process and are left out then.
#include <string>
#include <vector>

#include "platform/ui/message_box.h"
#include "platform/win32/debug.h"

namespace Kite::CrashHandler {

void Install();
void Uninstall();
// The program's entry asks first: when this process was started as the crash reporter it writes the report of the
// crashed process, puts the exit status into status and returns true.
bool RunReporterIfAsked(int argc, char** argv, int& status);
// The option that starts the reporter.
extern const char* const kReporterOption;
LONG OnUnhandledException(EXCEPTION_POINTERS* pointers);
void WriteReport(EXCEPTION_POINTERS* pointers);

// The exception line of the report ("Exception: Access Violation (code 0xc0000005) at address ... in thread ...").
std::string DescribeException(const EXCEPTION_RECORD& record, DWORD thread_id);
// The register lines of an x86-64 context.
std::string DescribeRegisters(const CONTEXT& context);
std::string WalkFramePointers(const CONTEXT& context);
// Loads "IMAGEHLP.DLL" with its eight entry points and initialises its symbol handler; false without it.
bool BindDebugHelp();
void ReleaseDebugHelp();
// The walk through the debug-help library (bound first): per frame its frame address, the address and the symbol
// with its distance, and the four words above the return address.
std::string WalkWithDebugHelp(const CONTEXT& context, int skip);
std::string DescribeSystem();
// Rewrites logical addresses in the text through the first "*.map" file of the current folder.
void ResolveFromMapFile(std::string& text);
// As above, with the map file's text given.
void ResolveWithMapText(std::string& text, const std::string& map_text);

// The report as the error window shows it: a message box grows with its text and the report is far larger than
// a screen, so only its head is shown, in lines of at most kWindowColumns and at most kWindowLines in all, with a
// note saying where the whole report is (crash.txt in report_folder; no folder named when it is empty). CR LF
// line ends become LF. The columns are the message box's own (platform::message_columns): a longer line would be
// broken again there and the box would outgrow the screen.
constexpr std::size_t kWindowColumns = platform::message_columns;
constexpr int kWindowLines = 24;
std::string FitToScreen(const std::string& text, const std::string& report_folder);

void RunErrorWindow(const std::string& title, const std::string& text);
void OpenDetailsWindow();
void OpenProgressWindow();
// The progress box's text after this many seconds.
std::string ProgressText(int ticks);

// The upload: builds the request from the report and starts it on the process-wide transfer.
void UploadThread();
// The multipart body and the whole request text.
struct UploadParts {
    std::vector<std::pair<std::string, std::string>> extra_fields;
    std::string product, version, user_text, title, text;
    bool has_demo = false;
    std::string demo_bytes;
    std::string dump_path; // empty: no dump part
    std::string dump_bytes;
};
std::string BuildUploadBody(const UploadParts& parts);
std::string BuildUploadRequest(const std::string& host, const std::string& body);

extern const char* const kBoundary;

} // namespace Kite::CrashHandler
