/*
 * Checks the Direct3D diagnostics without a device: which HRESULTs become exceptions, how formats
 * are named and what the log channels write. The log tests go through the real files: they write,
 * flush the stream, then read the file back. They look at what was added or search for one entry,
 * so older content does not disturb them.
 */
#include <gtest/gtest.h>

#include <string>

#include "d3d/core/d3d_log.h"
#include "d3d/core/excd3d.h"
#include "tests/d3d/core/d3d_log_tail.h"
#include "tests/oxlin/core/log_capture.h"

namespace d3d = oxlin::g::d3d;

// S_FALSE and D3DOK_NOAUTOGEN are successes other than 0, so comparing with D3D_OK would be too
// strict. The two device-loss codes are failures by their sign bit and need an exception to the
// rule.
TEST(CheckRes, SuccessAndDeviceLossPass)
{
    for (HRESULT hr : {D3D_OK, S_FALSE, D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET, D3DOK_NOAUTOGEN})
        EXPECT_NO_THROW(d3d::check_res(hr)) << std::hex << hr;
}

TEST(CheckRes, FailureThrowsThroughTheHook)
{
    ox_test::DefaultLogTail log;
    try {
        d3d::check_res(D3DERR_INVALIDCALL);
        FAIL() << "no exception";
    } catch (const d3d::ExcD3d& e) {
        EXPECT_STREQ(e.what(), "D3DERR_INVALIDCALL");
        EXPECT_EQ(e.result(), D3DERR_INVALIDCALL);
        // The text has to survive copying, as exceptions may be copied on their way to a handler.
        const d3d::ExcD3d copy = e;
        EXPECT_STREQ(copy.what(), "D3DERR_INVALIDCALL");
    }
    const std::string text = log.text();
    EXPECT_NE(text.find("[exception] error: oxlin::g::d3d::ExcD3d\n"), std::string::npos) << text;
    EXPECT_NE(text.find("ox/g/d3d/excd3d(50) : oxlin::g::d3d::check_res : "), std::string::npos) << text;
    EXPECT_THROW(d3d::check_res(E_FAIL), oxlin::Exception);
}

TEST(FormatName, NamesBlanksAndNumbers)
{
    EXPECT_EQ(d3d::format_name(static_cast<D3DFORMAT>(41)), "D3DFMT_P8 ");
    EXPECT_EQ(d3d::format_name(static_cast<D3DFORMAT>(50)), "D3DFMT_L8 ");
    EXPECT_EQ(d3d::format_name(D3DFMT_A8), "D3DFMT_A8 ");
    EXPECT_EQ(d3d::format_name(D3DFMT_DXT1), "D3DFMT_DXT1");
    EXPECT_EQ(d3d::format_name(D3DFMT_UNKNOWN), "D3DFMT_UNKNOWN");
    EXPECT_EQ(d3d::format_name(D3DFMT_CxV8U8), "D3DFMT_CxV8U8");
    EXPECT_EQ(d3d::format_name(D3DFMT_A2W10V10U10), "D3DFMT_A2W10V10U10");
    // Names are values: two of them live side by side.
    const std::string a = d3d::format_name(static_cast<D3DFORMAT>(999));
    const std::string b = d3d::format_name(static_cast<D3DFORMAT>(1000));
    EXPECT_EQ(a, "999");
    EXPECT_EQ(b, "1000");
}

TEST(D3dLog, LinesTooLongAndEmpty)
{
    ox_test::D3dLogTail tail;
    d3d::log("found %d adapters", 2);
    d3d::log("%s", std::string(1023, 'x').c_str()); // fits: 1023 characters and the terminator
    // One character more needs 1025 bytes with the terminator. The message is replaced as a whole,
    // not cut off.
    d3d::log("%s", std::string(1024, 'y').c_str());
    void (*log_line)(const char*, ...) = &d3d::log;
    // A null format still makes an entry, with empty text.
    log_line(nullptr);
    d3d::log("ends in a break\n");
    EXPECT_EQ(tail.text(), ox_test::d3d_log_lines({"found 2 adapters", std::string(1023, 'x'), "too long message", "",
                                                   "ends in a break\n"}));
    EXPECT_NE(d3d::d3d_log_stream()->buffer()->opened_path().find("d3d.log"), std::string::npos);
}

TEST(D3dLog, TextureChannels)
{
    d3d::texture_log().begin() << "uploaded" << std::endl;
    d3d::texture_error_log().begin() << "failed" << std::endl;
    d3d::texture_log_stream()->flush();
    d3d::texture_error_log_stream()->flush();
    const std::string textures = ox_test::read_file(d3d::texture_log_stream()->buffer()->opened_path());
    const std::string errors = ox_test::read_file(d3d::texture_error_log_stream()->buffer()->opened_path());
    EXPECT_NE(textures.find("[d3d_texture] uploaded\n"), std::string::npos) << textures;
    EXPECT_NE(errors.find("[d3d_texture_err] failed\n"), std::string::npos) << errors;
    EXPECT_NE(d3d::texture_error_log_stream()->buffer()->opened_path().find("d3d_texture_errs.log"), std::string::npos);
}
