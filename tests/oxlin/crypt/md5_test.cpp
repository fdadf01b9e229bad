/*
 * Checks an incremental MD5 hash against published digests, against itself when fed in pieces, and
 * through a helper that hashes files. digest_of runs the whole sequence of init, update and finish
 * on one string, and hex_all spells out the result, so later tests compare other ways of feeding
 * the same bytes with it. The order of calls is part of the contract: update and finish need an
 * init first, and the digest can be read only after finish.
 */
#include <gtest/gtest.h>

#include <string>

#include "oxlin/crypt/md5.h"
#include "tests/oxlin/core/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

using oxlin::crypt::Md5;

// Needs a finished hash, since value() throws before that. Each byte gives its high half first:
// 0xd4 becomes digit 13, 'd', then digit 4.
std::string hex_all(const Md5& md5)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (unsigned i = 0; i < md5.size(); ++i)
        s += {digits[md5.value()[i] >> 4], digits[md5.value()[i] & 15]};
    return s;
}

std::string digest_of(const std::string& text)
{
    Md5 md5;
    md5.init();
    md5.update(text.data(), text.size());
    md5.finish();
    return hex_all(md5);
}

TEST(Md5, Rfc1321Vectors)
{
    const std::pair<const char*, const char*> vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, digest] : vectors)
        EXPECT_EQ(digest_of(text), digest) << text;
}

TEST(Md5, TextFormIsTheFirstEightBytes)
{
    Md5 md5;
    md5.init();
    md5.finish();
    EXPECT_EQ(oxlin::crypt::hex_digest(md5), "d41d8cd98f00b204");
    // The same object is used again after finish; the digest of "abc" must carry nothing over from
    // the empty hash.
    md5.init();
    md5.update("abc", 3);
    md5.finish();
    EXPECT_EQ(oxlin::crypt::hex_digest(md5), "900150983cd24fb0");
}

TEST(Md5, PiecesHashLikeTheWhole)
{
    std::string data;
    // The i / 13 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, byte 256 is
    // 19.
    for (int i = 0; i < 1000; ++i)
        data += static_cast<char>(i * 7 + i / 13);
    const std::string whole = digest_of(data);
    // MD5 works on 64-byte blocks, so 63, 64 and 65 fall just short of a block, on it and past it.
    for (std::size_t piece : {1u, 3u, 63u, 64u, 65u, 127u, 500u}) {
        Md5 md5;
        md5.init();
        for (std::size_t at = 0; at < data.size(); at += piece) {
            // The last piece may be shorter: with 63, fifteen full pieces leave 55 bytes.
            md5.update(data.data() + at, std::min(piece, data.size() - at));
            // An empty update with a null pointer must change nothing, even in the middle of a
            // block.
            md5.update(nullptr, 0);
        }
        md5.finish();
        EXPECT_EQ(hex_all(md5), whole) << piece;
    }
    // init restarts a finished hash
    Md5 md5;
    md5.init();
    md5.update("junk", 4);
    // The junk was fed but never finished; this init has to discard it.
    md5.init();
    md5.update(data.data(), data.size());
    md5.finish();
    EXPECT_EQ(hex_all(md5), whole);
}

TEST(Md5, BrokenRulesThrowWithTheirMessages)
{
    // A step that does not throw yields a text of its own, so the comparison fails and shows what
    // happened.
    auto message = [](auto&& step) -> std::string {
        try {
            step();
        } catch (const oxlin::crypt::Exception& e) {
            return e.what();
        }
        return "no exception";
    };
    Md5 fresh;
    EXPECT_EQ(message([&] { fresh.update("a", 1); }), "Precondition failed: hash is not initialized.");
    EXPECT_EQ(message([&] { fresh.finish(); }), "Precondition failed: hash is not initialized.");
    EXPECT_EQ(message([&] { fresh.value(); }), "Hash processing is not finished.");
    fresh.init();
    EXPECT_EQ(message([&] { fresh.value(); }), "Hash processing is not finished.");
    fresh.finish();
    // finish also ends the initialized state, so further input needs a new init.
    EXPECT_EQ(message([&] { fresh.update("a", 1); }), "Precondition failed: hash is not initialized.");
    EXPECT_EQ(message([&] { fresh.finish(); }), "Precondition failed: hash is not initialized.");
    EXPECT_EQ(fresh.size(), 16u);
}

TEST(Md5, BrokenRulesPassTheThrowHookWithTheirLocation)
{
    ox_test::DefaultLogTail log;
    Md5 md5;
    EXPECT_THROW(md5.update("a", 1), oxlin::crypt::Exception);
    // size() is 16 even without init, so the right-hand side is evaluated and value() throws.
    EXPECT_THROW(md5.size() && md5.value(), oxlin::crypt::Exception);
    const std::string text = log.text();
    EXPECT_NE(text.find("..\\src\\crypt\\Hash(31) : oxlin::crypt::Hash::update : "), std::string::npos) << text;
    EXPECT_NE(text.find("Precondition failed: hash is not initialized."), std::string::npos) << text;
    EXPECT_NE(text.find("ox/crypt/Hash(30) : oxlin::crypt::Hash::value : "), std::string::npos) << text;
}

TEST(Md5, CalculateHashOfFiles)
{
    ox_test::TempDir dir;
    const std::string empty = dir.write("empty.bin", "");
    std::string content;
    for (int i = 0; i < 10000; ++i)
        content += static_cast<char>(i % 251);
    const std::string file = dir.write("data.bin", content);

    Md5 md5;
    EXPECT_TRUE(oxlin::crypt::calculate_hash(empty.c_str(), md5, 0));
    EXPECT_EQ(hex_all(md5), "d41d8cd98f00b204e9800998ecf8427e");

    // A limit of 0 means the whole file. The hash was finished by the call before, so the helper
    // has to start it anew itself.
    EXPECT_TRUE(oxlin::crypt::calculate_hash(file.c_str(), md5, 0));
    EXPECT_EQ(hex_all(md5), digest_of(content));

    EXPECT_TRUE(oxlin::crypt::calculate_hash(file.c_str(), md5, 5000));
    EXPECT_EQ(hex_all(md5), digest_of(content.substr(0, 5000)));
}

TEST(Md5, CalculateHashFailures)
{
    ox_test::TempDir dir;
    const std::string file = dir.write("short.bin", "abc");
    Md5 md5;
    // Asking for more than the file holds is an error, never a digest of stray bytes.
    EXPECT_THROW(oxlin::crypt::calculate_hash(file.c_str(), md5, 4), oxlin::Exception);
    const std::string missing = dir.str() + "/missing.bin";
    // Caught by hand because the message has to name the file, which a check of the type alone
    // would not show.
    try {
        oxlin::crypt::calculate_hash(missing.c_str(), md5, 0);
        FAIL() << "no exception";
    } catch (const oxlin::Exception& e) {
        EXPECT_NE(std::string(e.what()).find("missing.bin"), std::string::npos) << e.what();
    }
}

} // namespace
