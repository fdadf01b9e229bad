#pragma once
// Loudness after EBU R128 (ITU-R BS.1770): K-weighted mean power in LUFS. Shared by mksound, which brings every
// sound to its target, and the data lint, which measures the files the build made.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace mksound {

// The K-weighting filter (a high shelf of +4 dB above 1.7 kHz, then a high pass at 38 Hz) at any rate.
inline std::vector<std::vector<double>> k_weighted(const std::vector<std::vector<double>>& channels, int rate)
{
    const double pi = 3.14159265358979323846;
    struct Biquad {
        double b0, b1, b2, a1, a2;
    };
    auto shelf = [&] {
        const double gain = 3.999843853973347, f = 1681.974450955533, q = 0.7071752369554196;
        const double a = std::pow(10.0, gain / 40), w = 2 * pi * f / rate, alpha = std::sin(w) / (2 * q);
        const double c = std::cos(w), s = 2 * std::sqrt(a) * alpha;
        const double a0 = (a + 1) - (a - 1) * c + s;
        return Biquad{a * ((a + 1) + (a - 1) * c + s) / a0, -2 * a * ((a - 1) + (a + 1) * c) / a0,
                      a * ((a + 1) + (a - 1) * c - s) / a0, 2 * ((a - 1) - (a + 1) * c) / a0,
                      ((a + 1) - (a - 1) * c - s) / a0};
    }();
    auto high_pass = [&] {
        const double f = 38.13547087602444, q = 0.5003270373238773;
        const double w = 2 * pi * f / rate, alpha = std::sin(w) / (2 * q), c = std::cos(w), a0 = 1 + alpha;
        return Biquad{(1 + c) / 2 / a0, -(1 + c) / a0, (1 + c) / 2 / a0, -2 * c / a0, (1 - alpha) / a0};
    }();
    std::vector<std::vector<double>> out = channels;
    for (std::vector<double>& ch : out)
        for (const Biquad& f : {shelf, high_pass}) {
            double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
            for (double& v : ch) {
                const double y = f.b0 * v + f.b1 * x1 + f.b2 * x2 - f.a1 * y1 - f.a2 * y2;
                x2 = x1, x1 = v, y2 = y1, y1 = y;
                v = y;
            }
        }
    return out;
}

// The mean K-weighted power of frames [from, to) summed over the channels.
inline double power_of(const std::vector<std::vector<double>>& k, std::size_t from, std::size_t to)
{
    double sum = 0;
    for (const std::vector<double>& ch : k) {
        double s = 0;
        for (std::size_t i = from; i < to && i < ch.size(); ++i)
            s += ch[i] * ch[i];
        sum += s / double(std::max<std::size_t>(1, to - from));
    }
    return sum;
}

inline double lufs(double power) { return power > 0 ? -0.691 + 10 * std::log10(power) : -200; }

// Integrated loudness: 400 ms blocks every 100 ms, gated at -70 LUFS and then 10 LU under the first mean.
inline double integrated_loudness(const std::vector<std::vector<double>>& channels, int rate)
{
    const auto k = k_weighted(channels, rate);
    const std::size_t frames = k.empty() ? 0 : k[0].size();
    const std::size_t block = static_cast<std::size_t>(0.4 * rate), step = block / 4;
    std::vector<double> powers;
    for (std::size_t at = 0; at + block <= frames; at += step)
        powers.push_back(power_of(k, at, at + block));
    if (powers.empty())
        powers.push_back(power_of(k, 0, frames));
    auto gated_mean = [&](double gate) {
        double sum = 0;
        int n = 0;
        for (double p : powers)
            if (lufs(p) > gate)
                sum += p, ++n;
        return n > 0 ? sum / n : 0.0;
    };
    return lufs(gated_mean(lufs(gated_mean(-70)) - 10));
}

// The loudest short-term loudness (3 s windows every 100 ms); a sound shorter than 3 s is one window of its own
// length, so that a short effect is measured by what is heard of it rather than by the silence after it.
inline double max_short_term_loudness(const std::vector<std::vector<double>>& channels, int rate)
{
    const auto k = k_weighted(channels, rate);
    const std::size_t frames = k.empty() ? 0 : k[0].size();
    const std::size_t window = static_cast<std::size_t>(3 * rate), step = static_cast<std::size_t>(0.1 * rate);
    if (frames <= window)
        return lufs(power_of(k, 0, frames));
    double best = 0;
    for (std::size_t at = 0; at + window <= frames; at += step)
        best = std::max(best, power_of(k, at, at + window));
    return lufs(best);
}

// The peak between the samples as well as on them: four times oversampled by a windowed sinc, in dBFS.
inline double true_peak_db(const std::vector<std::vector<double>>& channels)
{
    const double pi = 3.14159265358979323846;
    constexpr int taps = 8, over = 4;
    double weights[over][2 * taps];
    for (int p = 0; p < over; ++p)
        for (int j = 0; j < 2 * taps; ++j) {
            const double x = (j - taps + 1) - double(p) / over;
            const double sinc = std::fabs(x) < 1e-12 ? 1 : std::sin(pi * x) / (pi * x);
            const double window = 0.5 + 0.5 * std::cos(pi * x / taps);
            weights[p][j] = sinc * window;
        }
    double peak = 0;
    for (const std::vector<double>& ch : channels) {
        const long n = static_cast<long>(ch.size());
        for (long i = 0; i < n; ++i) {
            peak = std::max(peak, std::fabs(ch[static_cast<std::size_t>(i)]));
            for (int p = 1; p < over; ++p) {
                double v = 0;
                for (int j = 0; j < 2 * taps; ++j) {
                    const long at = i + j - taps + 1;
                    if (at >= 0 && at < n)
                        v += weights[p][j] * ch[static_cast<std::size_t>(at)];
                }
                peak = std::max(peak, std::fabs(v));
            }
        }
    }
    return peak > 0 ? 20 * std::log10(peak) : -200;
}

} // namespace mksound
