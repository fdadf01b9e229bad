#pragma once
// What tests of the sound code hear: a manual clock and the null output, tones to play, and measures of the
// frames the null device rendered (level per side, zero crossings).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/audio/audio_testing.h"
#include "platform/core/clock.h"

namespace ox_test {

// Installs a manual clock and asks for the null output for the life of the object.
class HeardSound {
public:
    HeardSound()
    {
        platform::set_clock(&clock_);
        platform::audio::testing::use_backend("null");
    }
    ~HeardSound()
    {
        platform::audio::testing::use_backend("");
        platform::set_clock(nullptr);
    }
    HeardSound(const HeardSound&) = delete;
    HeardSound& operator=(const HeardSound&) = delete;

    platform::ManualClock& clock() { return clock_; }

    // Advances the clock by ms and returns the frames heard in that time (interleaved left, right).
    std::vector<float> listen(std::uint64_t ms)
    {
        std::uint64_t from = platform::audio::testing::heard_frames();
        clock_.advance(ms);
        return platform::audio::testing::heard_since(from);
    }

private:
    platform::ManualClock clock_{1000000000u};
};

struct Level {
    double left = 0;
    double right = 0;
    double both() const { return std::sqrt((left * left + right * right) / 2); }
};

// Root mean square per side, skipping the first `skip` frames (the ramp OpenAL applies to a change).
inline Level level_of(const std::vector<float>& frames, std::size_t skip = 0)
{
    Level out;
    std::size_t n = frames.size() / 2;
    if (n <= skip)
        return out;
    double l = 0;
    double r = 0;
    for (std::size_t i = skip; i < n; ++i) {
        l += double(frames[2 * i]) * frames[2 * i];
        r += double(frames[2 * i + 1]) * frames[2 * i + 1];
    }
    out.left = std::sqrt(l / double(n - skip));
    out.right = std::sqrt(r / double(n - skip));
    return out;
}

inline bool silent(const std::vector<float>& frames)
{
    for (float f : frames)
        if (std::fabs(f) > 1e-6f)
            return false;
    return true;
}

// Sign changes of the left side.
inline int zero_crossings(const std::vector<float>& frames)
{
    int count = 0;
    for (std::size_t i = 2; i + 1 < frames.size(); i += 2)
        if ((frames[i - 2] < 0) != (frames[i] < 0))
            ++count;
    return count;
}

inline int zero_crossings(const std::vector<std::int16_t>& samples, int channels)
{
    int count = 0;
    for (std::size_t i = static_cast<std::size_t>(channels); i < samples.size();
         i += static_cast<std::size_t>(channels))
        if ((samples[i - static_cast<std::size_t>(channels)] < 0) != (samples[i] < 0))
            ++count;
    return count;
}

// A sine tone of 16-bit samples, the same on every channel; its phase is offset by a quarter sample so that no
// sample is exactly 0.
inline std::vector<std::int16_t> tone(double hz, int rate, std::size_t frames, int channels = 1,
                                      double amplitude = 16000)
{
    std::vector<std::int16_t> out(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < frames; ++i) {
        double v = amplitude * std::sin(2 * 3.14159265358979323846 * hz * (double(i) + 0.25) / rate);
        for (int c = 0; c < channels; ++c)
            out[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
                static_cast<std::int16_t>(std::lround(v));
    }
    return out;
}

} // namespace ox_test
