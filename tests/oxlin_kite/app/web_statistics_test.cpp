/*
 * Checks how usage records are formed, queued, sent in batches and kept on the disk, with a local
 * server as the receiving end. Records wait in a queue until a background poster sends them; a
 * successful post removes them and a failed one leaves them for the next. start loads the save
 * file and opens a session, and finish, which the destructor also brings about, adds the exit
 * record. The session and game seconds advance in update, here from a clock moved by hand.
 */
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "oxlin/io/stream.h"
#include "oxlin_kite/app/web_statistics.h"
#include "platform/core/clock.h"
#include "tests/oxlin_kite/app/web_support.h"
#include "tests/support/http_server.h"

namespace {

using ox_test::HttpTestServer;
using oxlin::kite::WebStatistics;
using namespace web_test;

TEST(WebStatistics, EscapingAndRecords)
{
    // Letters, digits and ~!*()' pass unchanged. Other bytes become a percent sign and two
    // lower-case hex digits, including "-", "_" and ".", which common URL escapers leave alone.
    // Escaping works by byte, so a two-byte UTF-8 letter gives two groups.
    EXPECT_EQ(WebStatistics::escape("aZ09~!*()'"), "aZ09~!*()'");
    EXPECT_EQ(WebStatistics::escape("-_. &="), "%2d%5f%2e%20%26%3d");
    EXPECT_EQ(WebStatistics::escape("\xc3\xa9"), "%c3%a9");

    WebStatistics ws;
    // The queue keeps the raw text, with "&" and "=" as given; escaping is applied to the whole
    // record when it is posted.
    ws.post("a&b=c");
    ws.post_once("once");
    ws.post_once("once");
    const auto queue = ws.queue();
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue.front(), "session=0&game=0&stime=0&gtime=0&value=a&b=c");
    ws.set_enabled(false);
    ws.post("ignored");
    EXPECT_EQ(ws.queue().size(), 2u);

    const std::string id = WebStatistics::generate_user_id();
    EXPECT_EQ(id.size(), 16u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(id, WebStatistics::generate_user_id());
}

TEST(WebStatistics, BatchesWithTheirPrefix)
{
    UserFolder user;
    // More replies than the posts should need, so the number of batches is left to the limits
    // checked below.
    std::vector<HttpTestServer::Reply> replies(8, {ok_reply()});
    HttpTestServer server(replies);
    std::vector<std::string> records;
    {
        WebStatistics ws;
        ws.set_host("127.0.0.1:" + std::to_string(server.port()));
        ws.set_title("Brackenfold");
        ws.set_publisher("oxlinworks");
        ws.set_language("en");
        ws.set_version("1.0");
        for (int i = 0; i < 298; ++i)
            ws.post("v" + std::to_string(i));
        // Copied before start, because the poster empties the queue. These records were made
        // before the session opened and keep session=0, while "#start" carries session=1.
        const auto waiting = ws.queue();
        records.assign(waiting.begin(), waiting.end());
        ws.start(user.dir.str() + "/ws.bin");
        ws.wait_for_poster();
        EXPECT_TRUE(ws.queue().empty());
        records.push_back("session=1&game=0&stime=0&gtime=0&value=#start");
    }
    // Read after the block has ended, so the destructor's last post is among the requests.
    const std::vector<std::string> requests = server.requests();
    ASSERT_GE(requests.size(), 2u);
    std::size_t next = 0;
    const std::string prefix = "user=";
    for (const std::string& request : requests) {
        if (request.empty())
            continue;
        EXPECT_EQ(header_of(request, "User-Agent"), "WebStatistics 1");
        EXPECT_EQ(request.rfind("POST /ws/ws.php HTTP/1.1", 0), 0u) << request.substr(0, 40);
        const std::string body = body_of(request);
        EXPECT_NE(body.find("&publisher=oxlinworks&title=Brackenfold&language=en&version=1.0"), std::string::npos);
        // Records in order, numbered from 0 in each post, at most 250, the last one passing 10000 characters.
        int k = 0;
        std::size_t at = 0;
        std::size_t before_last = 0;
        // Each search goes on from the previous match, so the numbers must appear in rising order.
        // A field such as &post100= with the escaped record of v100 takes 70 characters, so the
        // 10000 limit is reached after some 140 records, well before 250.
        while ((at = body.find("&post" + std::to_string(k) + "=", at)) != std::string::npos) {
            before_last = at;
            // Content is compared for the first three records of a post and just for those known
            // beforehand; the hardware and exit records are merely counted.
            if (next < records.size() && k < 3) {
                const std::string field = "&post" + std::to_string(k) + "=" + WebStatistics::escape(records[next]);
                EXPECT_EQ(body.compare(at, field.size(), field), 0) << k;
            }
            ++k;
            ++next;
            ++at;
        }
        EXPECT_LE(k, 250);
        EXPECT_LE(before_last, 10000u);
    }
    // 298 queued, "#start", the hardware and, from the destructor, "#exit": every one went out.
    EXPECT_EQ(next, 301u);
}

TEST(WebStatistics, AFailedPostKeepsTheRecords)
{
    UserFolder user;
    for (const bool refused : {true, false}) {
        HttpTestServer server({{error_reply()}});
        // Taken before the stop, so the client is pointed at a port where nobody listens any more.
        // The other round gets an answer, but with status 500.
        const int port = server.port();
        if (refused)
            server.stop();
        WebStatistics ws;
        ws.set_host("127.0.0.1:" + std::to_string(port));
        ws.start(user.dir.str() + (refused ? "/ws_refused.bin" : "/ws_500.bin"));
        ws.wait_for_poster();
        // The two records are "#start" and "#hardware".
        EXPECT_EQ(ws.queue().size(), 2u) << (refused ? "refused" : "500");

        // A later post sends them.
        HttpTestServer good({{ok_reply()}});
        ws.set_host("127.0.0.1:" + std::to_string(good.port()));
        // Adds "#exit" and sends it together with the two that were kept. The server is a new one,
        // so the host set after start has to take effect.
        ws.finish();
        EXPECT_TRUE(ws.queue().empty());
        EXPECT_NE(body_of(good.requests().at(0)).find("%23exit"), std::string::npos);
    }
}

TEST(WebStatistics, SaveFileKeepsTheQueueAndTheValuesSentOnce)
{
    UserFolder user;
    const std::string save = user.dir.str() + "/stats/ws.bin";
    std::string first_id;
    {
        WebStatistics ws;
        ws.start(save);
        first_id = ws.user_id();
        EXPECT_EQ(ws.session(), 1u);
        ws.finish();
    }
    WebStatistics again;
    again.start(save);
    EXPECT_EQ(again.user_id(), first_id);
    EXPECT_EQ(again.session(), 2u);
    // "#start", "#hardware", "#exit" of the first run, and only "#start" of this one: the hardware is known.
    std::vector<std::string> values;
    // 7 is the length of "&value=" and 9 that of "#hardware"; shorter values simply end with the
    // record.
    for (const std::string& r : again.queue())
        values.push_back(r.substr(r.find("&value=") + 7, 9));
    EXPECT_EQ(values, (std::vector<std::string>{"#start", "#hardware", "#exit", "#start"}));

    // A newer save is refused.
    std::stringbuf buffer(std::string("\x01\x00\x00\x00", 4));
    oxlin::io::IStream in;
    in.init(&buffer);
    EXPECT_THROW(again.read_save(in), oxlin::io::IOVersionException);

    // The in-game block.
    again.new_game();
    std::stringbuf out_buffer;
    oxlin::io::OStream out;
    out.init(&out_buffer);
    again.write_ingame(out);
    EXPECT_EQ(out_buffer.str(), std::string("\0\0\0\0\x01\0\0\0\0\0\0\0\0\0\0\0", 16));
}

TEST(WebStatistics, ClocksOnTheManualClock)
{
    UserFolder user;
    platform::ManualClock clock(1'000'000'000ull);
    platform::set_clock(&clock);
    {
        // The inner block destroys the statistics while the manual clock is still installed.
        WebStatistics ws;
        ws.start(user.dir.str() + "/ws_clock.bin");
        clock.advance(2500);
        ws.update();
        EXPECT_EQ(ws.stime(), 2u);
        EXPECT_EQ(ws.gtime(), 0u) << "no game yet";
        ws.new_game();
        // 500 ms were left over from the 2500, and with 600 more they make 1100: one whole second
        // for the session, and the same second for the game.
        clock.advance(600);
        ws.update();
        EXPECT_EQ(ws.stime(), 3u) << "the half second left over counts";
        EXPECT_EQ(ws.gtime(), 1u);
        // 4200 seconds cross one full hour, and the repeated updates must not report it again.
        clock.advance(4200 * 1000);
        ws.update();
        ws.update();
        ws.update();
        int hours = 0;
        for (const std::string& r : ws.queue())
            hours += r.find("&value=#hour") != std::string::npos;
        EXPECT_EQ(hours, 1);
        EXPECT_GT(ws.total(), 4200u);
    }
    platform::set_clock(nullptr);
}

} // namespace
