// A recorded run that sends a crash report over the HTTP transfer, against a local server, and its replay: the
// transfer's results go into the recording, and the replay takes them from it at the same updates, without a
// connection.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "appframework/app/crash_handler.h"
#include "appframework/app/crash_handler_testing.h"
#include "appframework/net/http_transfer.h"
#include "appframework/net/http_transfer_testing.h"
#include "tests/appframework/app/loop_fixture.h"
#include "tests/support/http_server.h"

using namespace loop_test;
using Kite::HTTPTransfer;
using Kite::KiteAppBase;
namespace CH = Kite::CrashHandler;

namespace {

// The game: at update 5 it sends the report, then it polls the transfer every update, notes each result with
// its update count (and the reply once it is final), and closes the window three updates after the end.
class Uploader : public Kite::Widget {
public:
    explicit Uploader(KiteAppBase& app) : app_(app) {}

    void Update() override
    {
        const int count = app_.UpdateCount();
        HTTPTransfer& transfer = Kite::GetHTTPTransfer();
        if (count == 5)
            CH::UploadThread();
        if (count < 5)
            return;
        transfer.Poll();
        const int result = transfer.GetResult();
        if (result != last_) {
            last_ = result;
            seen.push_back(std::to_string(count) + " " + std::to_string(result) + " " +
                           (result == HTTPTransfer::kRunning ? std::string() : transfer.GetContent()));
            if (result != HTTPTransfer::kRunning)
                close_at_ = count + 3;
        }
        // The live worker runs in real time while the updates run on the manual clock.
        if (result == HTTPTransfer::kRunning && !app_.IsPlayingDemo())
            usleep(500);
        if (count == close_at_)
            PostMessageW(app_.mMainWindow, WM_CLOSE, 0, 0);
    }

    std::vector<std::string> seen;

private:
    KiteAppBase& app_;
    int last_ = HTTPTransfer::kIdle;
    int close_at_ = -1;
};

class DemoTransferTest : public LoopTest {
protected:
    void TearDown() override
    {
        Kite::GetHTTPTransfer().Clear();
        CH::testing::set_upload_host("");
        platform::testing::set_command_line_arguments(std::vector<std::string>{"/opt/game/brackenfold"});
        LoopTest::TearDown();
    }

    // One run, recording or replaying, until the window is closed: what the game saw of the transfer.
    std::vector<std::string> run(bool play)
    {
        if (play)
            platform::testing::set_command_line_arguments(std::vector<std::string>{"/opt/game/brackenfold", "-play"});
        Kite::GetHTTPTransfer().Clear();
        Kite::testing::set_next_transfer_id(40);
        KiteAppBase app;
        configure(app);
        app.mProductName = "TransferTest";
        app.mFrameTime = 10;
        app.Init();
        EXPECT_EQ(app.IsPlayingDemo(), play);
        Uploader game(app);
        game.Resize(0, 0, 800, 600);
        app.mWidgetManager->AddWidget(&game);
        for (int i = 0; i < 100000 && !app.mShutdown; ++i)
            app.UpdateAppStep(nullptr);
        EXPECT_TRUE(app.mShutdown);
        app.mWidgetManager->RemoveWidget(&game);
        return game.seen;
    }
};

TEST_F(DemoTransferTest, ARecordedUploadReplaysWithoutTheNetwork)
{
    // A second reply, so that a replay that did connect would be answered and counted.
    ox_test::HttpTestServer server({{"HTTP/1.1 200 OK\r\nContent-Length: 8\r\n\r\nreceived"},
                                    {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nagain"}});
    CH::testing::set_upload_host("127.0.0.1:" + std::to_string(server.port()));
    const std::vector<std::string> recorded = run(false);
    ASSERT_EQ(server.connections(), 1);
    ASSERT_FALSE(recorded.empty());
    EXPECT_EQ(recorded.front().rfind("5 ", 0), 0u) << "the request starts at update 5";
    EXPECT_EQ(recorded.back().substr(recorded.back().find(' ')), " 0 received");

    EXPECT_EQ(run(true), recorded);
    EXPECT_EQ(server.connections(), 1) << "the replay asked the network";
    server.stop();
}

} // namespace
