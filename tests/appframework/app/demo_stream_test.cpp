/*
 * Checks demo recording and playback from both ends: the messages an app writes into mDemoBuffer
 * for given input, and the demo files that ReadDemoFile accepts or refuses. Recording tests push
 * window messages through the app, then decode() turns the bit stream into Msg values to compare
 * with a hand-written list. File tests write a demo with the app, or field by field with DemoFile,
 * and read it into a fresh app. The stream carries no message lengths, so decode() has to match
 * the recorder's layout bit for bit: one wrong width shifts every message after it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "oxlin/io/fstream.h"
#include "tests/appframework/app/loop_fixture.h"

using namespace loop_test;
using Kite::KiteAppBase;

namespace {

// One decoded message: its update count, short flag, id and payload fields.
struct Msg {
    // The running total after this message, not the four-bit step stored in the stream.
    int count;
    bool is_short;
    int id;
    std::vector<int> fields;
    bool operator==(const Msg&) const = default;
};

// Lets a failed comparison print messages in readable form: a short move of 31, -31 at update 40
// appears as {40 s0 31 -31}.
std::ostream& operator<<(std::ostream& out, const Msg& m)
{
    out << '{' << m.count << (m.is_short ? " s" : " l") << m.id;
    for (int f : m.fields)
        out << ' ' << f;
    return out << '}';
}

// Decodes a message stream as the player reads it.
std::vector<Msg> decode(const Kite::Buffer& recorded)
{
    // Reads from a copy, so the recorded buffer stays const and its own read position does not
    // move.
    Kite::Buffer b;
    b.AssignData(recorded.GetData().data(), static_cast<int>(recorded.GetData().size()));
    // The length is taken in bits from the original, because the copied bytes may end in unused
    // bits that belong to no message.
    const int bits = recorded.GetBitSize();
    std::vector<Msg> out;
    int count = 0;
    // Ten bits is the smallest message: 4 for the step, 1 for the flag and 5 for a long id, or 1
    // for a short id and 4 of payload. Fewer bits left over cannot hold another one.
    while (bits - b.GetReadPosition() >= 10) {
        // Each message stores only the step since the one before, at most 15. A longer gap is
        // bridged by messages with id 31, so 40 is reached as 15, 30, 40.
        count += b.ReadBits(4, false);
        Msg m{count, b.ReadBits(1, false) != 0, 0, {}};
        // Short and long ids are separate number ranges: short 1 is a button message, long 1 is an
        // activation notice.
        m.id = b.ReadBits(m.is_short ? 1 : 5, false);
        if (m.is_short) {
            // A short move holds signed six-bit offsets from the last position, a button message
            // one bit for down or up and a signed three-bit number. The reads sit in a braced
            // list, which C++ evaluates from left to right, so the fields keep stream order.
            if (m.id == 0)
                m.fields = {b.ReadBits(6, true), b.ReadBits(6, true)};
            else
                m.fields = {b.ReadBits(1, false), b.ReadBits(3, true)};
        } else {
            switch (m.id) {
            case 0:
            case 21:
                // Positions are absolute here, 12 unsigned bits each, so 0 to 4095.
                m.fields = {b.ReadBits(12, false), b.ReadBits(12, false)};
                break;
            case 1:
            case 12:
                m.fields = {b.ReadBits(1, false)};
                break;
            case 3:
            case 4:
                m.fields = {b.ReadBits(8, false)};
                break;
            case 5: {
                // The first bit chooses the width of the character: 0x416 does not fit in 8 bits,
                // so it is stored as 1 and then 16 bits.
                const int wide = b.ReadBits(1, false);
                m.fields = {wide, b.ReadBits(wide ? 16 : 8, false)};
                break;
            }
            case 11: {
                // A failed registry read stores this one bit and nothing else; a successful one
                // goes on with the value type, the byte count and the bytes.
                const int ok = b.ReadBits(1, false);
                m.fields = {ok};
                if (ok) {
                    m.fields.push_back(b.ReadInt32());
                    const int n = b.ReadInt32();
                    m.fields.push_back(n);
                    for (int i = 0; i < n; ++i)
                        m.fields.push_back(b.ReadByte());
                }
                break;
            }
            case 15: {
                // The byte count comes first and is kept as a field, so "hi" decodes as 2, 'h',
                // 'i'.
                const int n = b.ReadInt32();
                m.fields = {n};
                for (int i = 0; i < n; ++i)
                    m.fields.push_back(b.ReadByte());
                break;
            }
            case 18:
                // Signed, since the wheel turns both ways.
                m.fields = {b.ReadBits(8, true)};
                break;
            case 20:
                // Fields 0 and 1 are the flag and the byte, so the six integers are fields 2 to 7
                // and the closing flag is field 8. The key press test indexes into this order.
                m.fields = {b.ReadBool(), b.ReadByte()};
                for (int i = 0; i < 6; ++i)
                    m.fields.push_back(b.ReadInt32());
                m.fields.push_back(b.ReadBool());
                break;
            case 23:
                m.fields = {b.ReadInt32()};
                break;
            // An id without a case is taken to have no payload, as for 7, 9, 22 and 31. A new
            // message with a payload needs its own case, or the messages after it are read from
            // the wrong bit.
            default:
                break;
            }
        }
        out.push_back(m);
    }
    return out;
}

// recorder() and queue() let a test record input without running Init() or the update loop; the
// test sets mUpdateCount itself.
class DemoStreamTest : public LoopTest {
protected:
    // A recording application that was never initialised: no window, the mouse unmapped.
    void recorder(KiteAppBase& app)
    {
        configure(app);
        // Set directly, because these tests skip Init(), which turns recording on in the key press
        // test.
        app.mRecordingDemo = true;
    }
    void queue(KiteAppBase& app, UINT message, std::uint32_t wparam = 0, std::int32_t lparam = 0)
    {
        // The message carries whatever mMainWindow holds at that moment, null unless the test
        // changes it, and is handled at once, so it is recorded under the current mUpdateCount.
        app.mMessageQueue.push_back(KiteAppBase::QueuedMessage{app.mMainWindow, message, wparam, lparam});
        app.HandleQueuedMessages(false);
    }
};

TEST_F(DemoStreamTest, OneKeyPressIsRecordedAtItsUpdateCount)
{
    LoopApp app;
    configure(app);
    app.mVariableStep = false;
    app.Init();
    ASSERT_TRUE(app.IsRecordingDemo());
    while (app.mUpdateCount < 3)
        app.UpdateAppStep(nullptr);
    // Posted after three updates, so the fourth update is the one that picks it up and records it
    // with count 3.
    PostMessageW(app.mMainWindow, WM_KEYDOWN, 'K', 0);
    while (app.mUpdateCount < 5)
        app.UpdateAppStep(nullptr);
    std::vector<Msg> messages = decode(app.mDemoBuffer);
    // The window's own activation and timer notices may come in between: only these are looked at.
    std::erase_if(messages, [](const Msg& m) { return m.id != 20 && m.id != 9 && m.id != 3; });
    // Seven are left: the opening message, markers for updates 0 to 4, and the key.
    ASSERT_EQ(messages.size(), 7u);
    EXPECT_EQ(messages[0].id, 20);
    EXPECT_EQ(messages[0].count, 0);
    EXPECT_EQ(messages[0].fields[2], 0);   // outer width: none
    EXPECT_EQ(messages[0].fields[4], 800); // width
    // Id 9 appears once per update and carries the count from before the update raises it: the
    // three updates that bring mUpdateCount to 3 are marked 0, 1 and 2.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(messages[1 + i], (Msg{i, false, 9, {}}));
    // The key comes before the marker of its own update, so a replay meets the input first and
    // then the update that has to see it.
    EXPECT_EQ(messages[4], (Msg{3, false, 3, {'K'}}));
    EXPECT_EQ(messages[5], (Msg{3, false, 9, {}}));
    EXPECT_EQ(messages[6], (Msg{4, false, 9, {}}));
}

TEST_F(DemoStreamTest, GapsMovesAndTheOtherInput)
{
    KiteAppBase app;
    recorder(app);
    // Starting at 40 with an empty stream forces the two filler messages, at 15 and 30, before the
    // first real one.
    app.mUpdateCount = 40;
    queue(app, WM_KEYDOWN, 'G');
    queue(app, WM_MOUSEMOVE, 0, MAKELPARAM(100, 100));
    // Offsets of 31 and -31 from (100, 100) still fit a short move; the next step of +32 does not
    // and is stored as an absolute position.
    queue(app, WM_MOUSEMOVE, 0, MAKELPARAM(131, 69));
    queue(app, WM_MOUSEMOVE, 0, MAKELPARAM(163, 69));
    // The pointer was last at x = 163, so the press at 131 first records a move and then the
    // button. The release at the same place needs no move.
    queue(app, WM_LBUTTONDOWN, 0, MAKELPARAM(131, 69));
    queue(app, WM_RBUTTONUP, 0, MAKELPARAM(131, 69));
    // The wheel distance sits in the high 16 bits. The cast to 16 bits keeps the sign bits of -240
    // inside that half, and two notches of 120 backwards are recorded as -2.
    queue(app, WM_MOUSEWHEEL, static_cast<std::uint32_t>(static_cast<std::uint16_t>(-240)) << 16, 0);
    queue(app, WM_CHAR, 0x416);
    // A made-up handle, needed only while the next three messages are queued and handled. It goes
    // back to null afterwards, so that nothing later uses it as a window.
    app.mMainWindow = reinterpret_cast<HWND>(1);
    queue(app, WM_MOUSEHOVER, 0, MAKELPARAM(7, 9));
    queue(app, WM_MOUSELEAVE);
    queue(app, WM_ACTIVATEAPP, 0);
    app.mMainWindow = nullptr;
    std::string clip = "hi";
    app.PassThroughDemo(clip);
    app.mTimeAccumulator = 25.0;
    // Set to the current time, so that elapsed time adds nothing and the step is recorded as
    // exactly 25.
    app.mLastAccumulationTime = timeGetTime();
    app.mRefreshRate = 100;
    app.ProcessUnfixed(false);
    const std::vector<Msg> expected =
        {
            {15, false, 31, {}},       {30, false, 31, {}},
            {40, false, 3, {'G'}},     {40, false, 0, {100, 100}},
            {40, false, 7, {}}, // the mouse came in
            {40, true, 0, {31, -31}},  {40, false, 0, {163, 69}},
            {40, false, 0, {131, 69}}, // -32 is too far for a short move
            {40, true, 1, {1, 1}},     {40, true, 1, {0, -1}},
            {40, false, 18, {-2}},     {40, false, 5, {1, 0x416}},
            {40, false, 21, {7, 9}},   {40, false, 22, {}},
            {40, false, 1, {0}},       {40, false, 15, {2, 'h', 'i'}},
            {40, false, 23, {25}},     {40, false, 9, {}},
        };
    EXPECT_EQ(decode(app.mDemoBuffer), expected);

    // Registry results, with the registry key set.
    KiteAppBase reg;
    recorder(reg);
    reg.mRegKey = "Oxlinworks\\DemoStream";
    ASSERT_TRUE(reg.WriteRegistryInteger("Probe", 0x01020304));
    std::int32_t v = 0;
    ASSERT_TRUE(reg.ReadRegistryInteger("Probe", &v));
    EXPECT_FALSE(reg.ReadRegistryInteger("Missing", &v));
    // One message per registry call, in call order. The value 0x01020304 is stored low byte first,
    // hence 4, 3, 2, 1, and the missing value leaves only a 0.
    EXPECT_EQ(
        decode(reg.mDemoBuffer),
        (std::vector<Msg>{{0, false, 12, {1}}, {0, false, 11, {1, REG_DWORD, 4, 4, 3, 2, 1}}, {0, false, 11, {0}}}));
}

TEST_F(DemoStreamTest, ASuspendedStretchLeavesNoTraceInTheStreamOrTheRandomNumbers)
{
    KiteAppBase app;
    recorder(app);
    app.mUpdateCount = 40;
    queue(app, WM_KEYDOWN, 'G');
    Kite::NestSeededRandom(false);
    Kite::AppRandom();
    // Leftover time from before the suspension. It must be dropped, or the first updates
    // afterwards would depend on how long the earlier stretch took.
    app.mTimeAccumulator = 300.0;
    clock.advance(7);
    app.SetDemoSuspended(true);
    EXPECT_EQ(app.mTimeAccumulator, 0.0);
    EXPECT_EQ(app.mLastAccumulationTime, timeGetTime());
    EXPECT_FALSE(app.IsRecordingDemo());
    // A loading stretch: updates, input and random draws of a length that differs between runs.
    const int first_while_suspended = Kite::AppRandom();
    Kite::AppRandom();
    // Raises the count to 47, which must not show: after resuming, the count follows on from the
    // message written at 40.
    app.mUpdateCount += 7;
    queue(app, WM_KEYDOWN, 'H');
    app.SetDemoSuspended(false);
    EXPECT_EQ(app.mUpdateCount, 41); // one past the last message written
    EXPECT_EQ(Kite::AppRandom(), first_while_suspended);
    Kite::NestSeededRandom(true);
    queue(app, WM_KEYDOWN, 'J');
    EXPECT_EQ(
        decode(app.mDemoBuffer),
        (std::vector<Msg>{{15, false, 31, {}}, {30, false, 31, {}}, {40, false, 3, {'G'}}, {41, false, 3, {'J'}}}));
}

// Writes a demo file by hand, field by field.
struct DemoFile {
    std::string path;
    std::uint32_t magic = 0x42BEEF78;
    std::uint32_t version = 3;
    std::string product;
    // Puts 0xFFFFFFFE in front of the marker count and the block length. A reader has to skip it
    // and take the next word, with the same result as for the plain file.
    bool escape = false;
    std::uint32_t marker_count = 1;
    std::uint32_t block_length = 3;
    std::uint32_t message_length = 2;
    int cut = 0; // bytes dropped from the end

    void write() const
    {
        {
            // The inner block ends the stream's life before the file is shortened below, so the
            // cut applies to the finished file.
            oxlin::io::OFStream out(path.c_str(), oxlin::open_out | oxlin::open_truncate, 0);
            const auto u32 = [&](std::uint32_t v) { out.write_pod(v); };
            u32(magic);
            u32(version);
            u32(77);
            oxlin::io::write_chars(out, product);
            if (escape)
                u32(0xFFFFFFFE);
            u32(marker_count);
            oxlin::io::write_chars(out, std::string("start"));
            u32(5);
            u32(1);
            oxlin::io::write_chars(out, std::string("blk"));
            if (escape)
                u32(0xFFFFFFFE);
            u32(block_length);
            out.write("abc", 3);
            u32(1);
            oxlin::io::write_chars(out, std::string("app/@mouse_hover_time"));
            oxlin::io::write_chars(out, std::string("-1"));
            u32(120);
            u32(message_length);
            out.write("\x90\x02", 2);
        }
        if (cut > 0)
            std::filesystem::resize_file(path, std::filesystem::file_size(path) - static_cast<unsigned>(cut));
    }
};

TEST_F(DemoStreamTest, TheFileRoundTripsAndRefusesWhatItCannotTrust)
{
    KiteAppBase rec;
    recorder(rec);
    // Nothing in this test creates the "sub" folder, so WriteDemoFile() has to.
    rec.mDemoFilePath = dir.str() + "/sub/run.dmo";
    rec.mRandSeed = 1;
    rec.mProductVersion = "1.028";
    rec.mDemoMarkerList = {{"day", 4}, {"night", 9}};
    // The length is given because the text starts with a zero byte; without it the string would be
    // empty and the block would prove nothing about binary data.
    rec.mDemoDataBlocks = {{"a", std::string("\0\1", 2)}};
    rec.mDemoValueMap = {{"app/@mouse_hover_time", "-1"}};
    rec.mUpdateCount = 33;
    // Eleven bits end in the middle of a byte, so the file must also carry a last byte that is
    // only partly used.
    rec.mDemoBuffer.WriteBits(0x2AB, 11);
    rec.WriteDemoFile();
    std::ifstream raw(rec.mDemoFilePath, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
    // Checked before the substr calls below, which throw if they start past the end.
    ASSERT_GT(bytes.size(), 25u);
    EXPECT_EQ(bytes.substr(0, 17), "oxlin::io::Stream");
    // The stream name fills 17 bytes and four more follow it, so the demo's own data starts at
    // byte 21: magic and version, each stored low byte first.
    EXPECT_EQ(bytes.substr(21, 8), std::string("\x78\xEF\xBE\x42\x03\0\0\0", 8));

    KiteAppBase play;
    configure(play);
    play.mProductVersion = "1.028";
    play.mDemoFilePath = rec.mDemoFilePath;
    std::string error;
    ASSERT_TRUE(play.ReadDemoFile(&error)) << error;
    EXPECT_EQ(play.mRandSeed, 1u);
    EXPECT_EQ(play.mDemoMarkerList, rec.mDemoMarkerList);
    EXPECT_EQ(play.mDemoDataBlocks, rec.mDemoDataBlocks);
    EXPECT_EQ(play.mDemoValueMap, rec.mDemoValueMap);
    // The length of a demo is the update count at the moment it was written.
    EXPECT_EQ(play.mDemoLength, 33);
    EXPECT_EQ(play.mDemoBuffer.GetData(), rec.mDemoBuffer.GetData());
    EXPECT_EQ(play.mDemoBuffer.GetReadPosition(), 0);

    // A second recording keeps the first as "prev_" in the same folder.
    rec.mUpdateCount = 34;
    rec.WriteDemoFile();
    // Length 33, not 34, shows that this is the first recording and not a copy of the second.
    play.mDemoFilePath = dir.str() + "/sub/prev_run.dmo";
    ASSERT_TRUE(play.ReadDemoFile(&error)) << error;
    EXPECT_EQ(play.mDemoLength, 33);
    EXPECT_FALSE(std::filesystem::exists(rec.mDemoFilePath + ".tmp"));

    struct Case {
        // An empty error text means that the file must be read successfully.
        DemoFile file;
        std::string error;
    };
    const std::string path = dir.str() + "/hand.dmo";
    DemoFile good;
    good.path = path;
    good.product = "1.028";
    std::vector<Case> cases;
    cases.push_back({good, ""});
    DemoFile escaped = good;
    escaped.escape = true;
    cases.push_back({escaped, ""});
    // Each bad file starts again from the good one and differs in a single field, so the expected
    // message can only come from that field.
    DemoFile f = good;
    f.magic = 0x42BEEF79;
    cases.push_back({f, "Invalid demo file."});
    f = good;
    f.version = 2;
    cases.push_back({f, "Invalid demo file version."});
    f = good;
    f.product = "1.027";
    cases.push_back({f, "This demo file appears to be for '1.027'"});
    f = good;
    // Claims over two billion markers where one follows. The reader has to refuse the count, not
    // make room for it.
    f.marker_count = 0x7FFFFFFF;
    cases.push_back({f, "Invalid demo file."});
    f = good;
    // As a signed number this is -256, as an unsigned one over four billion, while three bytes of
    // block data follow.
    f.block_length = 0xFFFFFF00;
    cases.push_back({f, "Invalid demo file."});
    f = good;
    // One byte more than the file has left; the cut below reaches the same mismatch from the other
    // side.
    f.message_length = 3;
    cases.push_back({f, "Invalid demo file."});
    f = good;
    f.cut = 1;
    cases.push_back({f, "Invalid demo file."});
    for (const Case& c : cases) {
        // All cases share one path, so each write replaces the file before, and a fresh reader
        // keeps nothing from an earlier case.
        c.file.write();
        KiteAppBase reader;
        reader.mProductVersion = "1.028";
        reader.mDemoFilePath = path;
        std::string text;
        EXPECT_EQ(reader.ReadDemoFile(&text), c.error.empty()) << c.error;
        EXPECT_EQ(text, c.error);
        if (c.error.empty()) {
            EXPECT_EQ(reader.mDemoDataBlocks["blk"], "abc");
            EXPECT_EQ(reader.mDemoMarkerList.size(), 1u);
            EXPECT_EQ(reader.mDemoLength, 120);
        }
    }
    KiteAppBase missing;
    missing.mDemoFilePath = dir.str() + "/none.dmo";
    std::string text;
    EXPECT_FALSE(missing.ReadDemoFile(&text));
    EXPECT_EQ(text, "Demo file not found: " + dir.str() + "/none.dmo");

    // The stream's magic alone is read as a legacy stream, whose first word is no demo's magic.
    KiteAppBase magic_only;
    magic_only.mDemoFilePath = dir.str() + "/magic.dmo";
    std::ofstream(magic_only.mDemoFilePath, std::ios::binary) << "oxlin::io::Stream";
    EXPECT_FALSE(magic_only.ReadDemoFile(&text));
    EXPECT_EQ(text, "Invalid demo file.");
}

TEST_F(DemoStreamTest, AnUnreadableDemoEndsTheStartWithTheFatalMessage)
{
    const std::string path = dir.str() + "/bad.dmo";
    DemoFile bad;
    bad.path = path;
    bad.product = "1.027";
    bad.write();
    platform::testing::set_command_line_arguments(
        std::vector<std::string>{"/opt/game/brackenfold", "-play", "-demofile=" + path});
    KiteAppBase app;
    configure(app);
    app.mProductVersion = "1.028";
    // Ending the process shows up as an exception here, so the test can still look at the app. The
    // refusal comes before a window exists and before playback is switched on.
    EXPECT_THROW(app.Init(), platform::testing::ProcessExit);
    EXPECT_FALSE(app.mPlayingDemo);
    EXPECT_EQ(app.mMainWindow, nullptr);
    EXPECT_EQ(exit_codes, (std::vector<UINT>{1}));
    const auto boxes = platform::testing::shown_message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "This demo file appears to be for '1.027'");
}

TEST_F(DemoStreamTest, PlaybackKeys)
{
    KiteAppBase app;
    configure(app);
    app.mPlayingDemo = true;
    app.mDemoLength = 10000;
    // With 10 ms per update, 100 updates make a second; the targets below rest on this.
    app.mFrameTime = 10;
    app.mUpdateCount = 300;
    struct Case {
        wchar_t ch;
        int target;
    };
    // The digits jump to a time before the end: 0 s for '0', then 120, 90, 60, 30, 10 and 5 s for
    // '4' to '9'. So '5' gives 10000 - 90 * 100 = 1000. The result for '4' is negative and is not
    // clamped.
    for (const Case& c : {Case{L'0', 10000}, Case{L'4', 10000 - 12000}, Case{L'5', 1000}, Case{L'6', 4000},
                          Case{L'7', 7000}, Case{L'8', 9000}, Case{L'9', 9500}}) {
        EXPECT_TRUE(app.HandleDemoChar(c.ch));
        EXPECT_EQ(app.mFastForwardTarget, c.target) << static_cast<char>(c.ch);
    }
    app.HandleDemoChar(L'+');
    EXPECT_DOUBLE_EQ(app.mUpdateMultiplier, 1.5);
    app.HandleDemoChar(L'+');
    app.HandleDemoChar(L'-');
    EXPECT_DOUBLE_EQ(app.mUpdateMultiplier, 1.5);
    app.HandleDemoChar(L'=');
    EXPECT_EQ(app.mUpdateMultiplier, 1.0);
    app.HandleDemoChar(L'n');
    // One update past the current 300: a single step.
    EXPECT_EQ(app.mFastForwardTarget, 301);
    EXPECT_TRUE(app.mFastForwardStep);
    app.HandleDemoChar(L'M');
    EXPECT_TRUE(app.mFastForwardToEnd);
    app.HandleDemoChar(L'p');
    EXPECT_TRUE(app.mPaused);
    app.HandleDemoChar(L'P');
    EXPECT_FALSE(app.mPaused);
    app.mMusicVolume = 0.5;
    app.HandleDemoChar(L's');
    EXPECT_EQ(app.mMusicVolume, 0.0);
    EXPECT_EQ(app.mSfxVolume, 0.0);
    app.HandleDemoChar(L'S');
    EXPECT_EQ(app.mMusicVolume, 0.5);
    // The test never set this volume, so 0.85 is the app's own starting value, kept while muted.
    EXPECT_EQ(app.mSfxVolume, 0.85);
    EXPECT_FALSE(app.HandleDemoChar(L'x'));

    // The marker list and the jump to a time.
    app.mDemoMarkerList = {{"early", 200}, {"dawn", 1000}, {"dusk", 9999}};
    const auto lines = app.DemoMarkerLines();
    // The marker at 200 lies behind the current update 300 and is left out.
    ASSERT_EQ(lines.size(), 2u);
    // The time shown is what remains until the end: (10000 - 1000) / 100 = 90 seconds. For the
    // second marker one update is left, which rounds down to zero.
    EXPECT_EQ(lines[0].first, "dawn (00:01:30)");
    EXPECT_EQ(lines[1].first, "dusk (00:00:00)");
    // The index counts the lines shown, not mDemoMarkerList: entry 1 of the full list would be
    // "dawn" at 1000.
    app.SelectDemoMarker(1);
    EXPECT_EQ(app.mFastForwardTarget, 9999);
    app.mRegKey = "Oxlinworks\\DemoKeys";
    EXPECT_FALSE(app.JumpToDemoTime("soon"));
    EXPECT_EQ(app.mFastForwardTarget, 9999);
    EXPECT_TRUE(app.JumpToDemoTime("1:05"));
    // The text is a time left, and the jump lands one second earlier than asked: 1:05 is 65
    // seconds, so 66 are taken off.
    EXPECT_EQ(app.mFastForwardTarget, 10000 - 66 * 100);
    EXPECT_TRUE(app.JumpToDemoTime("0:0:9"));
    EXPECT_EQ(app.mFastForwardTarget, 9000);
    // Cleared first, so that the value below can only come from the key.
    app.mFastForwardTarget = 0;
    app.HandleDemoChar(L'j'); // the stored text: the last one written
    EXPECT_EQ(app.mFastForwardTarget, 10000 - 10 * 100);
}

} // namespace
