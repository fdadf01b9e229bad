// Tracker modules through libopenmpt: the same module decodes to the same samples every time, so that recorded
// sessions and tests can hold music bit for bit.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/pcm_source.h"

namespace {

// A four-channel "M.K." module: one looped sample (a soft ramp wave), one pattern playing a chord on three
// channels, so that resampling and mixing give values between the 16-bit steps, where a dither would show.
std::vector<std::uint8_t> small_module()
{
    std::string out(20, '\0');
    constexpr int sample_bytes = 64;
    for (int s = 0; s < 31; ++s) {
        const bool used = s == 0;
        out += std::string(22, '\0');
        out += char(0), out += char(used ? sample_bytes / 2 : 0);
        out += char(0), out += char(used ? 40 : 0);
        out += char(0), out += char(0);
        out += char(0), out += char(used ? sample_bytes / 2 : 1);
    }
    out += char(1), out += char(127);
    out += std::string(128, '\0');
    out += "M.K.";
    const int periods[3] = {428, 339, 285};
    for (int row = 0; row < 64; ++row)
        for (int channel = 0; channel < 4; ++channel) {
            const bool on = row % 16 == 0 && channel < 3;
            const int period = on ? periods[channel] : 0;
            out += char((period >> 8) & 0x0F);
            out += char(period & 0xFF);
            out += char(on ? 0x10 : 0);
            out += char(0);
        }
    for (int i = 0; i < sample_bytes; ++i)
        out += char((i * 7) % 64 * 3 - 90);
    return {out.begin(), out.end()};
}

std::vector<std::int16_t> decoded(const std::vector<std::uint8_t>& bytes)
{
    std::unique_ptr<platform::audio::PcmSource> source = platform::audio::open_module(bytes);
    EXPECT_NE(source, nullptr);
    std::vector<std::int16_t> samples;
    if (source != nullptr) {
        EXPECT_TRUE(platform::audio::read_all(*source, samples));
    }
    return samples;
}

TEST(ModuleSource, TheSameModuleDecodesToTheSameSamplesEveryTime)
{
    const std::vector<std::uint8_t> bytes = small_module();
    const std::vector<std::int16_t> first = decoded(bytes);
    ASSERT_GT(first.size(), 44100u);
    int loud = 0;
    for (std::int16_t s : first)
        loud += s > 1000 || s < -1000;
    EXPECT_GT(loud, 1000) << "the module is heard";
    const std::vector<std::int16_t> second = decoded(bytes);
    ASSERT_EQ(first.size(), second.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < first.size(); ++i)
        differing += first[i] != second[i];
    EXPECT_EQ(differing, 0u) << "of " << first.size() << " samples";
    // A seek back to the start and a second pass give the first pass again.
    std::unique_ptr<platform::audio::PcmSource> source = platform::audio::open_module(bytes);
    ASSERT_NE(source, nullptr);
    std::vector<std::int16_t> pass(4096 * 2);
    ASSERT_EQ(source->read(pass.data(), 4096), 4096u);
    ASSERT_TRUE(source->seek(0));
    std::vector<std::int16_t> again(4096 * 2);
    ASSERT_EQ(source->read(again.data(), 4096), 4096u);
    EXPECT_EQ(pass, again);
}

} // namespace
