// The web transfer loads libcurl only when a transfer starts, and a library that cannot be loaded fails the
// transfer through its own failure path, asking no server.
#include <gtest/gtest.h>

#include <string>

#include "oxlin_kite/app/web_transfer.h"
#include "oxlin_kite/app/web_transfer_testing.h"
#include "tests/oxlin_kite/app/web_support.h"
#include "tests/support/http_server.h"

namespace {

namespace web = oxlin::kite::web;

TEST(WebTransfer, AMissingLibraryFailsTheTransferAndTheInstalledOneServesAgain)
{
    ox_test::HttpTestServer server({{web_test::ok_reply("hello")}, {web_test::ok_reply("again")}});
    web::testing::set_library_name("libcurl-not-installed.so.4");
    {
        web::Transfer transfer(nullptr);
        EXPECT_EQ(transfer.handle(), nullptr);
        transfer.set(CURLOPT_URL, server.url().c_str()); // nothing to set: no crash
        EXPECT_FALSE(transfer.perform());
    }
    EXPECT_EQ(web::get_text(server.url(), "test", nullptr), "");
    EXPECT_EQ(server.connections(), 0);

    web::testing::set_library_name("");
    EXPECT_EQ(web::get_text(server.url(), "test", nullptr), "hello");
    EXPECT_TRUE(web::is_globally_initialised());
}

} // namespace
