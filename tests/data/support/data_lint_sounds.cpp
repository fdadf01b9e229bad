// The part of the data lint that listens: every effect and piece of music is decoded and measured, so that none
// is startling beside the others (its loudness in one range), no two effects are the same sound (a fingerprint
// of length and coarse spectrum), and every loop goes round without a click at its seam.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/audio/pcm_source.h"
#include "platform/audio/vorbis_file.h"
#include "tests/data/support/data_lint.h"
#include "tests/data/support/data_lint_detail.h"
#include "tools/mksound/loudness.h"

namespace data_test {

namespace detail {

// Walks the RIFF chunks in file order and returns at the first data chunk, so a fmt chunk has to
// come before it: until one is read, channels is 0 and the data chunk is refused. Only
// uncompressed 16-bit samples are accepted. A chunk that claims to run past the end of the bytes,
// or a file with no data chunk, gives nullopt.
std::optional<Pcm> decode_wav(const std::string& bytes)
{
    // Little-endian reads with no bounds check of their own; the callers test the size first. The
    // cast through unsigned char keeps a byte of 0x80 or more from being sign-extended over the
    // other bits.
    auto u16 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
    };
    auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return std::nullopt;
    int channels = 0, bits = 0;
    Pcm pcm;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        const std::size_t size = u32(at + 4), body = at + 8;
        if (body + size > bytes.size())
            return std::nullopt;
        if (id == "fmt " && size >= 16) {
            if (u16(body) != 1)
                return std::nullopt;
            channels = static_cast<int>(u16(body + 2));
            pcm.rate = static_cast<int>(u32(body + 4));
            bits = static_cast<int>(u16(body + 14));
        } else if (id == "data") {
            if (channels < 1 || bits != 16 || pcm.rate <= 0)
                return std::nullopt;
            pcm.channels.assign(static_cast<std::size_t>(channels), {});
            // The division drops an incomplete last frame: 10 bytes of stereo are 5 samples, so 2
            // frames, and the fifth sample is left out.
            const std::size_t frames = size / 2 / static_cast<std::size_t>(channels);
            for (std::size_t f = 0; f < frames; ++f)
                for (int c = 0; c < channels; ++c) {
                    // The cast to a signed 16-bit value restores the sign (0xFFFF becomes -1), and
                    // dividing by 32768 puts samples from -1.0 up to just under 1.0, the scale the
                    // other two decoders use as well.
                    const auto v = static_cast<std::int16_t>(u16(body + (f * channels + c) * 2));
                    pcm.channels[static_cast<std::size_t>(c)].push_back(v / 32768.0);
                }
            return pcm;
        }
        // Chunks are padded to an even length and the size field leaves the pad byte out: a chunk
        // of size 5 moves on by 8 + 6 bytes. Without this the next id would be read one byte off.
        at = body + size + (size & 1);
    }
    return std::nullopt;
}

// Decodes from memory by giving the Vorbis reader callbacks that act as fread, fseek, fclose and
// ftell over the string. An error in the middle of the stream discards what was decoded so far, so
// a damaged file never passes as a shorter one.
std::optional<Pcm> decode_ogg(const std::string& bytes)
{
    struct Source {
        const std::string* bytes;
        std::size_t at;
    } source{&bytes, 0};
    platform::audio::VorbisCallbacks callbacks{
        [](void* buffer, std::size_t size, std::size_t count, void* s) -> std::size_t {
            Source& src = *static_cast<Source*>(s);
            // The subtraction cannot wrap below zero, because reads stop at the end and the seek
            // callback refuses positions beyond it.
            const std::size_t n = std::min(size * count, src.bytes->size() - src.at);
            std::memcpy(buffer, src.bytes->data() + src.at, n);
            src.at += n;
            return size == 0 ? 0 : n / size;
        },
        [](void* s, std::int64_t offset, int origin) -> int {
            Source& src = *static_cast<Source*>(s);
            const std::int64_t base = origin == SEEK_SET   ? 0
                                      : origin == SEEK_CUR ? static_cast<std::int64_t>(src.at)
                                                           : static_cast<std::int64_t>(src.bytes->size());
            // Seeking exactly to the end is allowed, as a reader does to learn the length; a
            // refused seek leaves the position as it was.
            if (base + offset < 0 || base + offset > static_cast<std::int64_t>(src.bytes->size()))
                return -1;
            src.at = static_cast<std::size_t>(base + offset);
            return 0;
        },
        [](void*) -> int { return 0; }, [](void* s) -> long { return static_cast<long>(static_cast<Source*>(s)->at); }};
    // Declared after source, so it is destroyed first and the callbacks never outlive the data
    // they read.
    platform::audio::VorbisFile file;
    if (!file.open(&source, callbacks))
        return std::nullopt;
    Pcm pcm;
    pcm.rate = static_cast<int>(file.rate());
    const int channels = file.channels();
    if (channels < 1 || pcm.rate <= 0)
        return std::nullopt;
    pcm.channels.assign(static_cast<std::size_t>(channels), {});
    std::vector<char> buffer(16384);
    std::size_t sample = 0;
    for (long n; (n = file.read(buffer.data(), static_cast<int>(buffer.size()))) != 0;) {
        if (n < 0)
            return std::nullopt;
        // The samples are interleaved, and the counter runs on from one read to the next, so each
        // goes to its right channel even if a read stops between the channels of a frame: in
        // stereo, sample 5 goes to channel 1.
        for (long i = 0; i + 1 < n; i += 2, ++sample) {
            std::int16_t v;
            std::memcpy(&v, buffer.data() + i, 2);
            pcm.channels[sample % static_cast<std::size_t>(channels)].push_back(v / 32768.0);
        }
    }
    return pcm;
}

namespace {

// Forward radix-2 transform in place, without scaling. The length must be a power of two, since
// both the reordering and the doubling of len rely on it.
void fft(std::vector<std::complex<double>>& a)
{
    const std::size_t n = a.size();
    // Puts the values in bit-reversed order, with j counting up from the top bit: for n = 8, index
    // 1 (001) changes places with 4 (100) and 3 with 6. The test i < j swaps each pair once;
    // without it the second visit would undo the first.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> w = std::polar(1.0, -2 * 3.14159265358979323846 / double(len));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> t = 1;
            for (std::size_t k = 0; k < len / 2; ++k, t *= w) {
                const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * t;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

} // namespace

// Adds up the power spectra of consecutive 1024-sample frames, the last filled out with zeros, and
// folds them into octave-spaced bands. The bands end as shares of the total, so a copy that is
// merely louder or quieter keeps the same print.
Fingerprint fingerprint(const Pcm& pcm)
{
    constexpr std::size_t frame = 1024;
    const std::size_t frames = pcm.frames();
    std::vector<double> power(frame / 2, 0.0);
    std::vector<std::complex<double>> buffer(frame);
    for (std::size_t at = 0; at < frames; at += frame) {
        for (std::size_t i = 0; i < frame; ++i) {
            double v = 0;
            if (at + i < frames)
                for (const std::vector<double>& ch : pcm.channels)
                    v += ch[at + i];
            // The Hann window fades both ends of the frame towards zero, so that cutting the sound
            // there does not spread a tone's power over unrelated frequencies.
            const double hann = 0.5 - 0.5 * std::cos(2 * 3.14159265358979323846 * double(i) / frame);
            buffer[i] = v * hann;
        }
        fft(buffer);
        // The input is real, so the upper half of the spectrum mirrors the lower and adds nothing.
        for (std::size_t i = 0; i < frame / 2; ++i)
            power[i] += std::norm(buffer[i]);
    }
    Fingerprint print;
    print.seconds = pcm.seconds();
    double total = 0;
    // Starts at 1 to leave out the constant offset, which is not heard.
    for (std::size_t i = 1; i < frame / 2; ++i) {
        // Each frequency shares its power between the two bands whose centres it lies between, by how near it
        // is to each in octaves, so that a tone moved a little moves the shares a little.
        const double hz = double(i) * pcm.rate / frame;
        // Band 0 is centred on 62.5 Hz and each next one an octave higher. About 88 Hz gives 0.5,
        // half to band 0 and half to band 1; anything below 62.5 Hz counts wholly for band 0.
        const double at = std::clamp(std::log2(hz / 62.5), 0.0, double(print.bands.size() - 1));
        // Capped so that low + 1 is still a band: at the very top the shares come out as 0 and 1.
        const std::size_t low = std::min(static_cast<std::size_t>(at), print.bands.size() - 2);
        print.bands[low] += (low + 1 - at) * power[i];
        print.bands[low + 1] += (at - low) * power[i];
        total += power[i];
    }
    // Silence has no power to divide by and keeps all its bands at 0.
    for (double& b : print.bands)
        b = total > 0 ? b / total : 0;
    return print;
}

bool same_sound(const Fingerprint& a, const Fingerprint& b)
{
    // The tolerance is a tenth of the longer sound: 1.0 s and 1.1 s go on to the spectrum (0.1
    // against 0.11), 1.0 s and 1.15 s do not (0.15 against 0.115).
    if (std::fabs(a.seconds - b.seconds) > 0.1 * std::max(a.seconds, b.seconds))
        return false;
    double distance = 0;
    for (std::size_t i = 0; i < a.bands.size(); ++i)
        distance += std::fabs(a.bands[i] - b.bands[i]);
    // The shares of a sound that is not silent sum to 1, so the distance runs from 0 to 2, and 0.4
    // means that a fifth of the power lies in other bands.
    return distance < 0.4;
}

std::optional<Pcm> decode_module(const std::string& bytes)
{
    const std::unique_ptr<platform::audio::PcmSource> source =
        platform::audio::open_module(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    std::vector<std::int16_t> samples;
    if (!source || !platform::audio::read_all(*source, samples) || source->channels() < 1)
        return std::nullopt;
    Pcm pcm;
    pcm.rate = source->rate();
    pcm.channels.resize(static_cast<std::size_t>(source->channels()));
    for (std::size_t i = 0; i < samples.size(); ++i)
        pcm.channels[i % pcm.channels.size()].push_back(samples[i] / 32768.0);
    return pcm;
}

// Returns the jump from the last sample back to the first, as a multiple of a large step inside
// the same channel, for the worst channel. Channels of fewer than two samples are passed over.
double seam_step(const Pcm& pcm)
{
    double worst = 0;
    for (const std::vector<double>& ch : pcm.channels) {
        if (ch.size() < 2)
            continue;
        // Steps between neighbouring samples inside the piece (their 99.9th percentile): a continuous seam steps
        // about as far as one of them, a click much further.
        std::vector<double> steps(ch.size() - 1);
        for (std::size_t i = 0; i + 1 < ch.size(); ++i)
            steps[i] = std::fabs(ch[i + 1] - ch[i]);
        // With 10000 steps the rank is 9990, so the nine largest are ignored and a few sharp
        // attacks inside cannot excuse a click at the seam. The rank is always below the size.
        const std::size_t rank = steps.size() * 999 / 1000;
        std::nth_element(steps.begin(), steps.begin() + static_cast<long>(rank), steps.end());
        // The floor avoids dividing by zero in silence and keeps a tiny seam in a very smooth
        // piece from counting as a click.
        const double inside = std::max(steps[rank], 1.0 / 256);
        worst = std::max(worst, std::fabs(ch.front() - ch.back()) / inside);
    }
    return worst;
}

} // namespace detail

using namespace detail;

// Decodes everything first, because the effects are compared with each other; .wav files are taken
// as effects, .ogg and .mod files as music. A file that cannot be read, does not decode or is
// empty is reported once and left out of the later checks.
void lint_sound_quality(DataSet& data)
{
    struct Heard {
        std::string file;
        Pcm pcm;
    };
    std::vector<Heard> effects, music;
    for (const std::string& file : data.files()) {
        const bool wav = file.size() > 4 && file.compare(file.size() - 4, 4, ".wav") == 0;
        const bool ogg = file.size() > 4 && file.compare(file.size() - 4, 4, ".ogg") == 0;
        const bool mod = file.size() > 4 && file.compare(file.size() - 4, 4, ".mod") == 0;
        if (!wav && !ogg && !mod)
            continue;
        const std::optional<std::string> bytes = data.read(file);
        std::optional<Pcm> pcm = !bytes ? std::nullopt
                                 : wav  ? decode_wav(*bytes)
                                 : ogg  ? decode_ogg(*bytes)
                                        : decode_module(*bytes);
        if (!pcm || pcm->frames() == 0) {
            data.miss(file + ": does not decode");
            continue;
        }
        (wav ? effects : music).push_back({file, std::move(*pcm)});
    }
    for (const std::vector<Heard>* set : {&effects, &music})
        for (const Heard& h : *set) {
            // A mono sound is played on both speakers, and heard as loud as a stereo one whose two channels
            // are the same.
            std::vector<std::vector<double>> heard = h.pcm.channels;
            if (heard.size() == 1)
                heard.push_back(heard[0]);
            // An effect is judged by its loudest moment, a piece of music by its loudness over the
            // whole length.
            const double lufs = set == &effects ? mksound::max_short_term_loudness(heard, h.pcm.rate)
                                                : mksound::integrated_loudness(heard, h.pcm.rate);
            if (lufs < quietest_lufs || lufs > loudest_lufs)
                data.miss(h.file + ": its loudness is " + std::to_string(lufs) + " LUFS, outside " +
                          std::to_string(quietest_lufs) + " to " + std::to_string(loudest_lufs));
        }
    std::vector<Fingerprint> prints;
    for (const Heard& h : effects)
        prints.push_back(fingerprint(h.pcm));
    // Starting j at i + 1 compares each pair once and never a sound with itself; prints has the
    // same order as effects.
    for (std::size_t i = 0; i < effects.size(); ++i)
        for (std::size_t j = i + 1; j < effects.size(); ++j)
            if (same_sound(prints[i], prints[j]))
                data.miss(effects[i].file + " and " + effects[j].file +
                          ": the same sound (as long, with the same coarse spectrum)");
    // The loops: the music of the playlists, each track of which may follow itself, and the effect the game plays
    // in a loop while a bug bites.
    for (const std::vector<Heard>* set : {&effects, &music})
        for (const Heard& h : *set) {
            const bool looped =
                set == &effects ? h.file == "data/sounds/bug_attack.wav" : h.file.compare(0, 11, "data/music/") == 0;
            // A ratio of 2.0 exactly still passes.
            if (looped && seam_step(h.pcm) > 2.0)
                data.miss(h.file + ": its loop clicks at the seam (a step " + std::to_string(seam_step(h.pcm)) +
                          " times the loudest inside, over 2)");
        }
}

} // namespace data_test
