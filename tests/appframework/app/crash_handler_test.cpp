/*
 * Tests what a crash leaves behind: the upload form and its HTTP request, addresses resolved
 * through a map file, the error window's text, and the report and dump of a real fault. The text
 * builders are called directly with made-up input and their results compared with exact strings.
 * Real faults happen in forked children, which choose the report folder and switches, install the
 * handler and then crash; the parent waits and reads the files left behind. The report folder,
 * upload host and crash application are shared by the whole process, so tests that set them here
 * put them back at their end.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "appframework/app/crash_app.h"
#include "appframework/app/crash_handler.h"
#include "appframework/app/crash_handler_testing.h"
#include "appframework/net/http_transfer.h"
#include "oxlin/core/report_folder.h"
#include "platform/module/loader_testing.h"
#include "platform/ui/message_box_testing.h"
#include "platform/win32.h"
#include "tests/support/entry.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace CH = Kite::CrashHandler;

// The crash tests' reporter is this executable started again.
const bool reporter_entry = [] {
    // The hook is set while static objects are initialised, so it is in place before main runs. A
    // result of -1 says that the arguments were not meant for the reporter.
    ox_test::alternate_entry = [](int argc, char** argv) {
        int status = 0;
        if (!CH::RunReporterIfAsked(argc, argv, status))
            return -1;
        // At once, as the game's reporter ends: the crashed test waits for it.
        std::fflush(nullptr);
        // _exit runs no exit handlers or static destructors and does not flush stdio, hence the
        // flush before it.
        _exit(status);
    };
    return true;
}();

// Reads a whole file, text or dump, without changing its bytes. A file that cannot be opened gives
// an empty string, so callers see a missing report as a failed comparison. The function's address
// also serves as a real code address in the test with an application.
std::string read_dump(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Must equal the boundary the upload code writes. In the body it appears with two more dashes in
// front, and the closing line has two more behind it as well.
const std::string form_boundary = "---------------------------7d3e1f30eec";

// Builds the expected bytes of one text field: delimiter line, header, blank line, value and a
// line end. The value goes in unescaped, so line breaks within it stay as they are.
std::string part(const std::string& name, const std::string& value)
{
    return "--" + form_boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
}

// With has_demo and the dump left unset the body has no file parts, and the closing delimiter
// follows the error text directly. The user text mixes CRLF and a bare LF to show that neither is
// converted.
TEST(CrashUpload, BodyWithoutDemoHoldsFiveTextParts)
{
    CH::UploadParts parts;
    parts.product = "Brackenfold";
    parts.version = "1.0.2";
    parts.user_text = "it broke\r\nwhen I clicked\n";
    parts.title = "Exception at 0001:00000010";
    parts.text = "Exception: Access Violation\r\n";
    const std::string body = CH::BuildUploadBody(parts);
    EXPECT_EQ(body, part("prod", "Brackenfold") + part("version", "1.0.2") +
                        part("usertext", "it broke\r\nwhen I clicked\n") +
                        part("errortitle", "Exception at 0001:00000010") +
                        part("errortext", "Exception: Access Violation\r\n") + "--" + form_boundary + "--\r\n");
}

TEST(CrashUpload, DemoDumpAndExtraFields)
{
    // The extra fields are given as zeta, alpha and expected as alpha, zeta: they come out sorted
    // by name, ahead of the fixed fields. Fixed fields left empty are still sent, with empty
    // values.
    CH::UploadParts parts;
    parts.extra_fields = {{"zeta", "last"}, {"alpha", "first"}};
    parts.has_demo = true;
    // The length is passed because the bytes contain a NUL, at which a plain literal would end.
    // The 7 counts d, NUL, e, CR, LF, m, o. This shows that file parts are copied by size.
    parts.demo_bytes = std::string("d\0e\r\nmo", 7);
    parts.dump_path = "/home/someone/.local/share/game/brackenfold.dmp";
    parts.dump_bytes = std::string("MDMP\0\0", 6);
    const std::string body = CH::BuildUploadBody(parts);
    // The demo part has the fixed name error.dmo, while the dump keeps the last component of its
    // path, so the player's home folder does not appear in the upload.
    const std::string expected =
        part("alpha", "first") + part("zeta", "last") + part("prod", "") + part("version", "") + part("usertext", "") +
        part("errortitle", "") + part("errortext", "") + "--" + form_boundary +
        "\r\nContent-Disposition: form-data; name=\"demofile\"; filename=\"error.dmo\"\r\n"
        "Content-Type: application/octet-stream\r\n\r\n" +
        parts.demo_bytes + "\r\n" + "--" + form_boundary +
        "\r\nContent-Disposition: form-data; name=\"dumpfile\"; filename=\"brackenfold.dmp\"\r\n"
        "Content-Type: application/octet-stream\r\n\r\n" +
        parts.dump_bytes + "\r\n" + "--" + form_boundary + "--\r\n";
    EXPECT_EQ(body, expected);

    // Content-Length counts the body alone, including its closing delimiter, and not the request
    // headers.
    const std::string request = CH::BuildUploadRequest("dumps.example", body);
    EXPECT_EQ(request, "POST /dumps/dump.php HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=" + form_boundary +
                           "\r\nUser-Agent: Mozilla/4.0 (compatible; kite)\r\nHost: dumps.example\r\nContent-Length: " +
                           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
}

// Stands in for the game during a crash: it hands out fixed texts and notes in its flags which
// calls the handler made. It starts as if a demo were being recorded, and StopDemos ends that
// state, so a later IsRecordingDemo answers false.
struct FakeApp : Kite::CrashApp {
    std::string clipboard;
    bool recording = true, closed = false, stopped = false, hooked = false;
    std::string demo_path;
    void CrashHook() override { hooked = true; }
    std::string GetCrashInfoText() override { return "Product: Test\r\n"; }
    void PutClipboardText(const std::string& text) override { clipboard = text; }
    std::string GetProductName() override { return "Test"; }
    std::string GetProductVersion() override { return "9"; }
    bool LoadFileIntoBuffer(const std::string& path, std::vector<unsigned char>& bytes) override
    {
        // A missing file also reads as empty text, so success is decided by the file's existence;
        // an existing empty file counts as loaded.
        std::string text = read_dump(path);
        bytes.assign(text.begin(), text.end());
        return fs::exists(path);
    }
    bool IsRecordingDemo() override { return recording; }
    void CloseDemoRecording() override { closed = true; }
    std::string GetDemoFilePath() override { return demo_path; }
    void StopDemos() override
    {
        stopped = true;
        recording = false;
    }
};

// Changes the current folder for a scope. The member initialiser saves the old folder before the
// constructor body changes it. Declare it after the TempDir it enters: destruction runs in
// reverse, so the process leaves the folder before the TempDir goes.
struct InFolder {
    fs::path old = fs::current_path();
    explicit InFolder(const fs::path& p) { fs::current_path(p); }
    ~InFolder() { fs::current_path(old); }
};

TEST(CrashReport, MapFileResolvesLogicalAddresses)
{
    // Two symbols in section 1 are marked f, the one in section 2 is not. The line table belongs
    // to game.obj and starts at offset 0x100.
    const std::string map = " Preferred load address is 00400000\r\n"
                            "  Address         Publics by Value              Rva+Base       Lib:Object\r\n"
                            " 0001:00000000       _main                      00401000 f   main.obj\r\n"
                            " 0001:00000100       _ZN5oxlin4Game4stepEi      00401100 f   game.obj\r\n"
                            " 0002:00000000       _data_start                00402000     data.obj\r\n"
                            "\r\n"
                            "Line numbers for .\\Release\\game.obj(c:\\src\\game.cpp) segment .text\r\n"
                            "\r\n"
                            "    40 0001:00000100    41 0001:00000108    42 0001:0000010C    43 0001:00000120\r\n"
                            "    44 0001:00000130\r\n";
    std::string text = "at 0001:00000110 and 0001:00000100 then 0002:00000500 and 0003:00000001 x:1\r\n";
    CH::ResolveWithMapText(text, map);
    EXPECT_EQ(text, "at oxlin::Game::step(int)+0x10\r\n    c:\\src\\game.cpp line 42 +0x4 and "
                    "oxlin::Game::step(int)\r\n    c:\\src\\game.cpp line 40 +0x0 then 0002:00000500 and "
                    "0003:00000001 x:1\r\n");
    // A name that is not an Itanium name stays decorated; the short last row of a block adds its entry nowhere.
    std::string other = "0001:00000004";
    // Offset 4 lies past _main at 0 but below the first line entry at 0x100, so the result has a
    // name and offset but no source line.
    CH::ResolveWithMapText(other, map);
    EXPECT_EQ(other, "_main+0x4");
}

// Calls the exception filter in this process with a hand-made record, so nothing really faults and
// the calls made on the application can be checked afterwards.
TEST(CrashReport, WithAnApplication)
{
    ox_test::TempDir dir;
    InFolder in(dir.path());
    oxlin::set_report_folder((dir.path() / "reports").string());
    FakeApp app;
    app.demo_path = (dir.path() / "kiteapp.dmo").string();
    Kite::SetCrashApp(&app);
    CH::testing::set_switches(false, true, false);
    int target = 0;
    EXCEPTION_RECORD record{};
    record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
    record.ExceptionAddress = reinterpret_cast<PVOID>(&read_dump);
    CONTEXT context{};
    // The instruction pointer is a real function and the stack pointer a live local, so code that
    // looks at either finds mapped memory.
    context.Rip = reinterpret_cast<DWORD64>(&read_dump);
    context.Rsp = reinterpret_cast<DWORD64>(&target);
    EXCEPTION_POINTERS pointers{&record, &context};
    EXPECT_EQ(CH::OnUnhandledException(&pointers), EXCEPTION_CONTINUE_SEARCH);
    // The handler holds a pointer to a local object, so it is taken away before the object goes
    // out of scope.
    Kite::SetCrashApp(nullptr);
    EXPECT_TRUE(app.hooked);
    EXPECT_TRUE(app.closed);
    EXPECT_TRUE(app.stopped);
    EXPECT_EQ(CH::testing::demo_file_path(), app.demo_path);
    const std::string report = CH::testing::report_text();
    // A backward search from position 0 can match at the start alone, so comparing with 0 tests
    // for a prefix. The checks below use the same form.
    EXPECT_EQ(report.rfind("Exception: Access Violation (code 0xc0000005) at address ", 0), 0u) << report;
    EXPECT_NE(report.find("\r\nRIP:"), std::string::npos);
    EXPECT_NE(report.find("Windows Ver: NT "), std::string::npos);
    // The application's text comes last. 17 is the length of the expected ending: two line ends of
    // 2 characters and 13 for the words.
    EXPECT_EQ(report.substr(report.size() - 17), "\r\nProduct: Test\r\n");
    EXPECT_EQ(app.clipboard, report);
    // The file has one more line end than the text in memory. The relative path works because the
    // current folder is the scratch folder, which itself must stay free of crash.txt.
    EXPECT_EQ(read_dump("reports/crash.txt"), report + "\r\n");
    EXPECT_FALSE(std::filesystem::exists("crash.txt"));
    oxlin::set_report_folder("");
}

// Every code the signal filter makes of a signal has a name in the report.
TEST(CrashReport, EveryCodeTheFilterMakesIsNamed)
{
    // This list is kept by hand: a code added to the signal filter has to be added here too, or
    // the test does not cover it.
    const DWORD codes[] = {EXCEPTION_ACCESS_VIOLATION,
                           EXCEPTION_STACK_OVERFLOW,
                           EXCEPTION_DATATYPE_MISALIGNMENT,
                           EXCEPTION_IN_PAGE_ERROR,
                           EXCEPTION_PRIV_INSTRUCTION,
                           EXCEPTION_ILLEGAL_INSTRUCTION,
                           EXCEPTION_INT_DIVIDE_BY_ZERO,
                           EXCEPTION_INT_OVERFLOW,
                           EXCEPTION_FLT_DIVIDE_BY_ZERO,
                           EXCEPTION_FLT_OVERFLOW,
                           EXCEPTION_FLT_UNDERFLOW,
                           EXCEPTION_FLT_INEXACT_RESULT,
                           EXCEPTION_ARRAY_BOUNDS_EXCEEDED,
                           EXCEPTION_FLT_INVALID_OPERATION,
                           STATUS_FATAL_APP_EXIT,
                           EXCEPTION_BREAKPOINT,
                           EXCEPTION_SINGLE_STEP};
    for (DWORD code : codes) {
        EXCEPTION_RECORD record{};
        record.ExceptionCode = code;
        EXPECT_EQ(CH::DescribeException(record, 1).rfind("Exception: ", 0), 0u) << std::hex << code;
    }
}

// $HOME at a folder of the test's for its life.
class HomeAt {
public:
    explicit HomeAt(const std::string& folder)
    {
        // The old value is copied into a string, because setenv may invalidate the pointer that
        // getenv returned.
        if (const char* was = std::getenv("HOME"))
            saved_ = was;
        setenv("HOME", folder.c_str(), 1);
    }
    ~HomeAt()
    {
        // An unset HOME differs from an empty one: with no saved value the variable is removed,
        // not set to an empty string.
        if (saved_)
            setenv("HOME", saved_->c_str(), 1);
        else
            unsetenv("HOME");
    }
    // A copy would restore the variable a second time, possibly while another value is meant to
    // hold.
    HomeAt(const HomeAt&) = delete;
    HomeAt& operator=(const HomeAt&) = delete;

private:
    std::optional<std::string> saved_;
};

// The report is far larger than a screen: the window shows its head, every line short enough to fit with room
// for the prompt below, and says in which folder the whole report is, as the player reads the folder.
TEST(CrashReport, TheWindowTextFitsTheScreenAndNamesTheReportsFolder)
{
    // 300 lines of 200 letters, 60,600 characters with their line ends, exceed the window both in
    // width and in height. The letter changes from line to line.
    std::string report;
    for (int i = 0; i < 300; ++i)
        report += std::string(200, static_cast<char>('a' + i % 26)) + "\r\n";
    ox_test::TempDir home;
    const HomeAt home_env(home.str());
    const std::string shown = CH::FitToScreen(report, home.str() + "/.local/share/Oxlinworks/Brackenfold/reports");
    int lines = 0;
    std::size_t start = 0;
    // Walks the text line by line; a last line without a line feed ends at the end of the text.
    // Each step starts past the line feed, so the loop also ends on empty lines.
    while (start < shown.size()) {
        std::size_t end = shown.find('\n', start);
        if (end == std::string::npos)
            end = shown.size();
        EXPECT_LE(end - start, CH::kWindowColumns) << shown.substr(start, end - start);
        // No carriage return may remain in a line. When none is found, npos is not below end, so
        // the comparison is false as expected.
        EXPECT_EQ(shown.find('\r', start) < end, false);
        ++lines;
        start = end + 1;
    }
    EXPECT_LE(lines, CH::kWindowLines - 3);
    const std::string note = "\n...\nThe whole report is saved in crash.txt in the folder\n"
                             "~/.local/share/Oxlinworks/Brackenfold/reports.";
    // Without this stop a shorter text would make the subtraction below wrap around, and substr
    // would throw.
    ASSERT_GE(shown.size(), note.size());
    EXPECT_EQ(shown.substr(shown.size() - note.size()), note);
    // A text that fits is not cut and gets no note about the folder; its CRLF still becomes a
    // plain line feed.
    EXPECT_EQ(CH::FitToScreen("short\r\nreport", "/r"), "short\nreport");
}

// The box the player meets: what happened, and the folder crash.txt was written into, as the player reads it.
TEST(CrashReport, TheErrorWindowSaysWhatHappenedAndWhereTheReportIs)
{
    ox_test::TempDir dir;
    const HomeAt home(dir.str());
    oxlin::set_report_folder((dir.path() / "reports").string());
    CH::testing::set_switches(false, true, false);
    int target = 0;
    EXCEPTION_RECORD record{};
    record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
    CONTEXT context{};
    context.Rsp = reinterpret_cast<DWORD64>(&target);
    EXCEPTION_POINTERS pointers{&record, &context};
    CH::WriteReport(&pointers);
    ASSERT_TRUE(fs::exists(dir.path() / "reports" / "crash.txt"));

    std::string report = CH::testing::report_text();
    // Forty more lines make the report too tall for the window, so that it is cut and the note
    // naming the folder appears.
    for (int i = 0; i < 40; ++i)
        report += "frame " + std::to_string(i) + "\r\n";
    platform::testing::clear_shown_message_boxes();
    // The scripted answer lets the error window return without a player. Earlier boxes are cleared
    // first so that the count below covers this window alone.
    platform::testing::script_message_box_answers({IDOK});
    CH::RunErrorWindow(CH::testing::report_title(), report);
    const auto boxes = platform::testing::shown_message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Fatal Error!");
    EXPECT_EQ(boxes[0].shown.rfind("An unexpected error has occurred!\n\nException: Access Violation ", 0), 0u)
        << boxes[0].shown;
    const std::string note = "\n...\nThe whole report is saved in crash.txt in the folder\n~/reports.";
    ASSERT_GE(boxes[0].shown.size(), note.size());
    EXPECT_EQ(boxes[0].shown.substr(boxes[0].shown.size() - note.size()), note) << boxes[0].shown;
    platform::testing::clear_shown_message_boxes();
    oxlin::set_report_folder("");
}

// An empty upload host removes the send button. The progress dots grow with the step and start
// over: 3 gives three dots, 19 gives nine and 20 none, which fits the remainder after division by
// 10.
TEST(CrashReport, WindowsAndProgressText)
{
    CH::testing::set_upload_host("");
    EXPECT_EQ(CH::testing::error_window_buttons(), "Close Now");
    CH::testing::set_upload_host("dumps.example");
    EXPECT_EQ(CH::testing::error_window_buttons(), "Send Report, Close Now");
    CH::testing::set_upload_host("");
    EXPECT_EQ(CH::ProgressText(0), "Please Wait");
    EXPECT_EQ(CH::ProgressText(3), "Please Wait . . .");
    EXPECT_EQ(CH::ProgressText(19), "Please Wait . . . . . . . . .");
    EXPECT_EQ(CH::ProgressText(20), "Please Wait");
}

TEST(CrashUpload, ARetryReplacesTheEarlierAttempt)
{
    // The first connection gets an empty reply and the second a complete one, so the first upload
    // cannot succeed and the retry can.
    ox_test::HttpTestServer server({{"", false, true}, {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}});
    CH::testing::set_upload_host("127.0.0.1:" + std::to_string(server.port()));
    CH::testing::set_user_text("first");
    CH::UploadThread();
    // Waits up to 2.5 seconds, 250 steps of 10 ms, for the first request to arrive. Retrying
    // sooner could replace the first attempt before the server saw it, and the count of two
    // requests would fail.
    for (int i = 0; i < 250 && server.requests().empty(); ++i)
        usleep(10000);
    CH::testing::set_user_text("second");
    CH::UploadThread();
    Kite::GetHTTPTransfer().WaitUntilDone();
    EXPECT_EQ(Kite::GetHTTPTransfer().GetResult(), 0);
    server.stop();
    ASSERT_EQ(server.requests().size(), 2u);
    const std::string request = server.requests()[1];
    EXPECT_NE(request.find(part("usertext", "second")), std::string::npos);
    // The body starts after the 4 characters of the blank line. The length must match the second
    // text, which is longer than the first.
    const std::size_t body = request.find("\r\n\r\n") + 4;
    EXPECT_NE(request.find("Content-Length: " + std::to_string(request.size() - body) + "\r\n"), std::string::npos);
    CH::testing::set_upload_host("");
    CH::testing::set_user_text("");
    Kite::GetHTTPTransfer().Clear();
}

// Kept out of line so that it has a frame of its own. The registers are captured and walked within
// the same call, so the frames they point to are still live.
[[gnu::noinline]] std::string frame_pointer_walk_here()
{
    ucontext_t uc;
    getcontext(&uc);
    CONTEXT context{};
    context.Rip = static_cast<DWORD64>(uc.uc_mcontext.gregs[REG_RIP]);
    context.Rsp = static_cast<DWORD64>(uc.uc_mcontext.gregs[REG_RSP]);
    context.Rbp = static_cast<DWORD64>(uc.uc_mcontext.gregs[REG_RBP]);
    return CH::WalkFramePointers(context);
}

TEST(CrashReport, WithoutTheDebugHelpLibraryTheFramePointerWalkRuns)
{
    // Binding must fail while the library is disabled, and the other walk then yields an empty
    // text. The library is enabled again before the frame walk, so later tests can load it.
    platform::testing::set_library_enabled("IMAGEHLP.DLL", false);
    EXPECT_FALSE(CH::BindDebugHelp());
    EXPECT_EQ(CH::WalkWithDebugHelp(CONTEXT{}, 0), "");
    platform::testing::set_library_enabled("IMAGEHLP.DLL", true);
    const std::string walk = frame_pointer_walk_here();
    // Frames as "pc  frame  section:offset module", the frames of this test's executable among them.
    EXPECT_NE(walk.find(" appframework_tests\r\n"), std::string::npos) << walk;
    // The program counter fills the first 16 characters, the hex digits of a 64-bit address, and
    // two spaces follow.
    EXPECT_EQ(walk.substr(16, 2), "  ");
    EXPECT_TRUE(CH::BindDebugHelp());
    CH::ReleaseDebugHelp();
}

// The crash itself, in a child process.
std::string crash_txt_of_child(bool abort_instead, int* signal)
{
    // Created before the fork, so both processes know the path. The child ends by a signal or
    // _exit and does not run the destructor; the folder stays until the parent has read the
    // report.
    ox_test::TempDir dir;
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.path().c_str()) != 0)
            _exit(100);
        oxlin::set_report_folder((dir.path() / "reports").string());
        CH::testing::set_switches(false, true, false);
        CH::Install();
        if (abort_instead)
            raise(SIGABRT);
        // Writing to a page mapped for reading raises SIGSEGV, and volatile keeps the compiler
        // from dropping the store. Should the child survive, it exits with 0 and the caller sees
        // signal 0.
        void* page = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        *static_cast<volatile int*>(page) = 1;
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    *signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    // Into the report folder, never the current (the program's) folder.
    if (std::filesystem::exists(dir.path() / "crash.txt"))
        return "crash.txt in the current folder";
    return read_dump(dir.path() / "reports" / "crash.txt");
}

// Read at every level, so that the compiler can neither prove the recursion endless nor flatten it.
volatile bool keep_recursing = true;

// Uses at least 512 bytes of stack per call, so 1 MiB would be gone within 2048 calls. The
// volatile array keeps the frame real, and the addition after the call prevents a tail call that
// would reuse it.
[[gnu::noinline]] int overflow(int depth)
{
    volatile char frame[512];
    frame[depth % 512] = static_cast<char>(depth);
    if (!keep_recursing)
        return frame[0];
    return overflow(depth + 1) + frame[0];
}

DWORD WINAPI overflowing_worker(LPVOID) { return static_cast<DWORD>(overflow(0)); }

// A worker thread overflows its stack: its own spare signal stack carries the report.
TEST(CrashReport, AStackOverflowOnAWorkerThreadIsReported)
{
    ox_test::TempDir dir;
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.path().c_str()) != 0)
            _exit(100);
        oxlin::set_report_folder(dir.path().string());
        CH::testing::set_switches(false, true, false);
        CH::Install();
        HANDLE worker = CreateThread(nullptr, 0, overflowing_worker, nullptr, 0, nullptr);
        // The main thread just waits; the worker's fault ends the whole process. If the worker
        // returned instead, the child would exit with 0 and the signal check in the parent would
        // fail.
        WaitForSingleObject(worker, INFINITE);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
    const std::string report = read_dump(dir.path() / "crash.txt");
    EXPECT_EQ(report.rfind("Exception: Stack Overflow (code 0xc00000fd) at address ", 0), 0u) << report;
}

// A game's thread that faults and tells its thread id first (into the file named by its argument).
DWORD WINAPI faulting_worker(LPVOID file)
{
    // The stream is a temporary, flushed and closed at the end of this statement, so the id is on
    // disk before the fault.
    std::ofstream(static_cast<const char*>(file)) << GetCurrentThreadId() << std::endl;
    void* page = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int*>(page) = 1;
    return 0;
}

// Copies the bytes out, since an offset in the dump need not be aligned for T. A read past the end
// gives zero: 4 bytes at offset 8 of a 10-byte string do not fit.
template <typename T>
T at(const std::string& bytes, std::size_t offset)
{
    T value{};
    if (offset + sizeof value <= bytes.size())
        std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// The dump's stream of this type (its offset), 0 when it has none.
std::uint32_t dump_stream(const std::string& dump, std::uint32_t type)
{
    // In the minidump header the stream count is at byte 8 and the directory's offset at 12.
    // Directory entries take 12 bytes: type, size, offset. With the directory at 32, entry 1
    // starts at 44 and its stream offset is read at 52.
    const auto count = at<std::uint32_t>(dump, 8), directory = at<std::uint32_t>(dump, 12);
    for (std::uint32_t i = 0; i < count; ++i)
        if (at<std::uint32_t>(dump, directory + 12 * i) == type)
            return at<std::uint32_t>(dump, directory + 12 * i + 8);
    return 0;
}

// The report and the dump are written by the reporter, a process of its own: both must name the game's thread
// that faulted, not the reporter's.
TEST(CrashReport, TheReportAndTheDumpNameTheThreadThatFaulted)
{
    ox_test::TempDir dir;
    const fs::path reports = dir.path() / "reports";
    const std::string told = (dir.path() / "thread.txt").string();
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.path().c_str()) != 0)
            _exit(100);
        oxlin::set_report_folder(reports.string());
        CH::testing::set_switches(true, false, false);
        CH::Install();
        HANDLE worker = CreateThread(nullptr, 0, faulting_worker, const_cast<char*>(told.c_str()), 0, nullptr);
        WaitForSingleObject(worker, INFINITE);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
    DWORD thread = 0;
    std::ifstream(told) >> thread;
    ASSERT_NE(thread, 0u);
    ASSERT_NE(thread, static_cast<DWORD>(pid)) << "the worker is not the main thread";

    const std::string report = read_dump(reports / "crash.txt");
    char line[64];
    // The report writes the id in upper-case hex without padding: thread 48879 appears as BEEF.
    std::snprintf(line, sizeof line, " in thread %X\r\n", static_cast<unsigned>(thread));
    EXPECT_NE(report.find(line), std::string::npos) << line << " in " << report.substr(0, 200);

    // The dump is found by its extension, whatever its name. If there is none, the text stays
    // empty and the signature check stops the test.
    std::string dump;
    for (const auto& entry : fs::directory_iterator(reports))
        if (entry.path().extension() == ".dmp")
            dump = read_dump(entry.path());
    ASSERT_EQ(dump.substr(0, 4), "MDMP");
    // In the minidump format type 6 is the exception stream, which begins with the thread id, and
    // type 3 the thread list, which begins with a count followed by the first thread's entry, its
    // id in front. Hence the reads at +0 and +4 below.
    const std::uint32_t exception = dump_stream(dump, 6), threads = dump_stream(dump, 3);
    ASSERT_NE(exception, 0u);
    ASSERT_NE(threads, 0u);
    EXPECT_EQ(at<std::uint32_t>(dump, exception), thread);
    EXPECT_EQ(at<std::uint32_t>(dump, threads), 1u);
    EXPECT_EQ(at<std::uint32_t>(dump, threads + 4), thread);
}

// Runs the child twice, once with a bad write and once with SIGABRT. The child is a fork of this
// process, so the report names the test executable as the module and the stack walk can show this
// test's own name.
TEST(CrashReport, AccessViolationInAChild)
{
    int signal = 0;
    const std::string report = crash_txt_of_child(false, &signal);
    EXPECT_EQ(signal, SIGSEGV);
    EXPECT_EQ(report.rfind("Exception: Access Violation (code 0xc0000005) at address ", 0), 0u) << report;
    EXPECT_NE(report.find(" in thread "), std::string::npos);
    EXPECT_NE(report.find("\r\nModule: appframework_tests\r\nLogical Address: "), std::string::npos) << report;
    EXPECT_NE(report.find("AccessViolationInAChild"), std::string::npos) << report; // the walk names the test
    EXPECT_NE(report.find("\r\nParams: "), std::string::npos) << report;            // through "IMAGEHLP.DLL"
    const std::string abort_report = crash_txt_of_child(true, &signal);
    EXPECT_EQ(signal, SIGABRT);
    EXPECT_EQ(abort_report.rfind("Exception: Fatal Application Exit (code 0x40000015) at address ", 0), 0u)
        << abort_report;
}

} // namespace
