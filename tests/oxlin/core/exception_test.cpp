/*
 * Checks how errors turn into text, log entries and message boxes, and how allocators are stacked.
 * The throw helpers log type, location and message before the exception leaves, while an error
 * report joins its message, the latest log lines and an extra text into one box. Tests read the
 * process-wide log through DefaultLogTail or make a FileLog the sink of info_log, and look at
 * boxes in a recorded list. Filters, sink and allocator chain are shared by the whole process, so
 * what a test changes there is reset or undone.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "oxlin/core/allocator.h"
#include "oxlin/core/exception.h"
#include "oxlin/core/log.h"
#include "oxlin/core/log_testing.h"
#include "platform/ui/message_box_testing.h"
#include "platform/win32.h"
#include "tests/oxlin/core/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string k_indent(19, ' '); // "[exception] error: "

TEST(ThrowHook, WritesTypeLocationAndMessageIndented)
{
    ox_test::DefaultLogTail log;
    try {
        oxlin::throw_runtime_error({"game.cpp", 3, "oxlin::Game::run"}, "boom");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "boom");
    }
    // The three lines form one entry: only the first carries the prefix and the others are padded
    // to its width.
    EXPECT_EQ(log.text(), "[exception] error: std::runtime_error\n" + k_indent +
                              "    game.cpp(3) : oxlin::Game::run : \n" + k_indent + "    boom\n");
}

TEST(ThrowHook, EmptyLocationAndUnknownObjects)
{
    ox_test::DefaultLogTail log;
    // An empty file name leaves the location line blank but still present, whatever the line
    // number, and the null function name has to be tolerated.
    EXPECT_FALSE(oxlin::on_throw({"", 7, nullptr}, oxlin::Exception("m")));
    EXPECT_FALSE(oxlin::on_unknown_exception({"f.cpp", 9, "g"}));
    EXPECT_EQ(log.text(), "[exception] error: oxlin::Exception\n" + k_indent + "    \n" + k_indent +
                              "    m\n[exception] error: Unknown Exception:     f.cpp(9) : g : ...\n");
}

TEST(Exceptions, Texts)
{
    EXPECT_STREQ(oxlin::Exception().what(), "oxlin::Exception");
    // Null counts as no text and gives the same default as the constructor without arguments.
    EXPECT_STREQ(oxlin::Exception(static_cast<const char*>(nullptr)).what(), "oxlin::Exception");
    EXPECT_STREQ(oxlin::io::Failure("").what(), "i/o error");
    EXPECT_STREQ(oxlin::io::Failure().what(), "i/o error");
    EXPECT_STREQ(oxlin::io::Failure(std::string("bad block")).what(), "bad block");

    const std::string long_text(5000, 'x');
    // Overlong text is cut, not refused: 5000 characters go in and 2047 come out.
    EXPECT_EQ(std::string(oxlin::Exception(long_text).what()), std::string(2047, 'x'));

    const oxlin::TextualErrorInfo info("cannot read", "save.dat");
    EXPECT_STREQ(oxlin::Exception(info).what(), "cannot read ('save.dat')");

    const oxlin::TextualErrorInfo inner("inner");
    const oxlin::ErrorInfo outer("outer.bin", &inner);
    // The outer info has a name but no text, so the inner text comes first and the outer name
    // follows in brackets. With neither name nor inner info, as below, the class default is used.
    EXPECT_STREQ(oxlin::io::Failure(outer).what(), "inner ('outer.bin')");
    EXPECT_STREQ(oxlin::Exception(oxlin::ErrorInfo("", nullptr)).what(), "oxlin::Exception");

    const oxlin::TextualErrorInfo huge(long_text.c_str(), "tail");
    EXPECT_EQ(std::string(oxlin::Exception(huge).what()).size(), 2047u);

    char small[8];
    // Eight bytes hold seven characters and the terminator. The result counts what was written,
    // not what the full text would need.
    EXPECT_EQ(info.format(small, sizeof small), 7);
    EXPECT_STREQ(small, "cannot ");
    EXPECT_EQ(info.format(nullptr, 10), 0);
}

TEST(Exceptions, SystemErrorText)
{
    const oxlin::SystemErrorInfo missing(ERROR_FILE_NOT_FOUND, "a.txt");
    EXPECT_STREQ(oxlin::Exception(missing).what(), "The system cannot find the file specified. ('a.txt')");
    // The default constructor picks up the thread's last error, so no other system call may come
    // between these two lines.
    SetLastError(ERROR_ACCESS_DENIED);
    oxlin::SystemErrorInfo last;
    EXPECT_EQ(last.code(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    std::ostringstream out;
    out << last;
    EXPECT_EQ(out.str(), "Access is denied.");

    // A file error that has no Windows code is described by the C library, without the line end.
    const oxlin::SystemErrorInfo io(APPLICATION_ERROR_MASK | EIO);
    // The C library's text has no full stop, so one is added to match the system messages.
    EXPECT_EQ(std::string(oxlin::Exception(io).what()), std::string(std::strerror(EIO)) + ".");
}

// ---- error reports --------------------------------------------------------------------------------------------

class Report : public ::testing::Test {
protected:
    void SetUp() override
    {
        oxlin::testing::reset_log_filters();
        // Boxes and scripted answers are kept for the whole process; after this, the last recorded
        // box belongs to the running test.
        platform::testing::clear_shown_message_boxes();
        platform::testing::clear_message_box_answers();
    }
    // A FileLog installed by a test dies with the test body, so the earlier sink must be back
    // before anything logs again.
    void TearDown() override { oxlin::info_log.set_sink(saved_); }

    std::string shown_text() const
    {
        const auto boxes = platform::testing::shown_message_boxes();
        return boxes.empty() ? std::string() : boxes.back().text;
    }

    ox_test::TempDir dir_;
    oxlin::LogStream* saved_ = oxlin::info_log.sink();
};

TEST_F(Report, ModesAndAnswers)
{
    struct Case {
        int mode;
        int answer;
        UINT style;
        int result;
    };
    // Modes 0, 2 and 5 behave like mode 1: same style, and OK gives 0. In modes 3 and 7 Retry
    // gives 2 and Cancel or Abort gives 1; Ignore, tried in mode 7, gives 4.
    const Case cases[] = {
        {1, IDOK, 0x50010, 0},     {0, IDOK, 0x50010, 0},     {3, IDRETRY, 0x50015, 2},
        {3, IDCANCEL, 0x50015, 1}, {7, IDIGNORE, 0x50112, 4}, {7, IDABORT, 0x50112, 1},
        {7, IDRETRY, 0x50112, 2},  {2, IDOK, 0x50010, 0},     {5, IDOK, 0x50010, 0},
    };
    for (const Case& c : cases) {
        platform::testing::script_message_box_answers({c.answer});
        EXPECT_EQ(oxlin::report_error("text", "caption", c.mode, nullptr, nullptr), c.result) << c.mode;
        const auto boxes = platform::testing::shown_message_boxes();
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.back().type, c.style) << c.mode;
        EXPECT_EQ(boxes.back().caption, "caption");
    }
}

TEST_F(Report, NoRecentSectionWithoutSink)
{
    oxlin::info_log.set_sink(nullptr);
    oxlin::report_error("text", "c", 1, nullptr, "extra");
    EXPECT_EQ(shown_text(), "text\n\nextra");
    oxlin::info_log.set_sink(nullptr); // the box itself was logged, which made a sink
    // All parts are absent, so not even the blank line that would follow a message is written.
    oxlin::report_error(nullptr, "c", 1, nullptr, nullptr);
    EXPECT_EQ(shown_text(), "");
}

TEST_F(Report, ShowsTheLastEightLinesOfTheLog)
{
    const std::string path = dir_.str() + "/game.log";
    ox_test::FileLog log(path);
    oxlin::LogChannel channel(&log.stream, oxlin::log_info, 0);
    for (int i = 1; i <= 20; ++i)
        channel << "line " << i << std::endl;
    oxlin::info_log.set_sink(&log.stream);

    oxlin::report_error("failed", "c", 1, nullptr, "extra");
    std::string expected = "failed\n\nRecent log entries (\"" + path + "\"):\n";
    // Twenty lines were written and eight are shown, so the first is 20 - 8 + 1 = 13. The box's
    // own log entry must not push one of them out.
    for (int i = 13; i <= 20; ++i)
        expected += "[] line " + std::to_string(i) + "\n";
    expected += "\nextra";
    EXPECT_EQ(shown_text(), expected);
}

TEST_F(Report, OverlongLineIsCutAndReadingGoesOn)
{
    const std::string path = dir_.str() + "/long.log";
    ox_test::FileLog log(path);
    oxlin::LogChannel channel(&log.stream, oxlin::log_info, 0);
    channel << std::string(400, 'y') << std::endl << std::endl << "after" << std::endl;
    oxlin::info_log.set_sink(&log.stream);

    oxlin::report_error(nullptr, "c", 1, nullptr, nullptr);
    // The cut comes after the three characters of the prefix and 255 of the text. The remaining
    // 145 are dropped rather than shown as another line, and the empty line still counts as a
    // line.
    EXPECT_EQ(shown_text(),
              "Recent log entries (\"" + path + "\"):\n[] " + std::string(255, 'y') + "\n   \n   after\n\n");
}

TEST_F(Report, ExceptionUsesItsTypeAsCaption)
{
    oxlin::info_log.set_sink(nullptr);
    platform::testing::script_message_box_answers({IDOK});
    EXPECT_EQ(oxlin::report_exception(std::logic_error("bad"), 1, nullptr, nullptr), 0);
    const auto boxes = platform::testing::shown_message_boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().caption, "std::logic_error");
    // The blank line after the message is written even when no extra text follows.
    EXPECT_EQ(boxes.back().text, "bad\n\n");
}

// ---- allocator chain ------------------------------------------------------------------------------------------

struct CountingAllocator : oxlin::Allocator {
    void* alloc_block(unsigned size) override
    {
        ++allocations;
        return oxlin::Allocator::alloc_block(size);
    }
    int allocations = 0;
};

struct FailingAllocator : oxlin::Allocator {
    void* alloc_block(unsigned) override { return nullptr; }
};

TEST(AllocatorChain, LastInstalledServesAndRemovalRestores)
{
    oxlin::Allocator* bottom = oxlin::Allocator::head();
    void* p = oxlin::Allocator::allocate(16);
    oxlin::Allocator::deallocate(p);

    // Constructing an allocator puts it at the head of the chain and destroying it takes it out.
    // They are made with new so the test can choose the order of removal.
    auto* a = new CountingAllocator;
    auto* b = new CountingAllocator;
    oxlin::Allocator::deallocate(oxlin::Allocator::allocate(8));
    EXPECT_EQ(b->allocations, 1);
    EXPECT_EQ(a->allocations, 0);
    delete b;
    EXPECT_EQ(oxlin::Allocator::head(), a);
    delete a;
    EXPECT_EQ(oxlin::Allocator::head(), bottom);
}

TEST(AllocatorChain, RemovingANonHeadKeepsTheNewerOnes)
{
    oxlin::Allocator* bottom = oxlin::Allocator::head();
    auto* a = new CountingAllocator;
    auto* b = new CountingAllocator;
    // The chain is b, a, bottom. Removing a must link b to bottom, or b would go on pointing at a
    // destroyed object.
    delete a;
    EXPECT_EQ(oxlin::Allocator::head(), b);
    EXPECT_EQ(b->next(), bottom);
    delete b;
    EXPECT_EQ(oxlin::Allocator::head(), bottom);
}

TEST(AllocatorChain, NullBlockThrowsAfterTheHook)
{
    ox_test::DefaultLogTail log;
    // Leaves the chain at the end of the scope, so later tests can allocate again.
    FailingAllocator failing;
    try {
        oxlin::Allocator::allocate(4);
        FAIL() << "no exception";
    } catch (const oxlin::Exception& e) {
        EXPECT_STREQ(e.what(), "Allocator: Memory allocation failed.");
    }
    // The location is compared literally, backslashes and number included, so changing that text
    // in allocate breaks this test.
    EXPECT_NE(log.text().find("..\\src\\oxlin\\Allocator(25) : oxlin::Allocator::allocate : "), std::string::npos);
}

} // namespace
