// mksound: makes the game's sounds and music from descriptions.
//
//     mksound SOUNDS.xml OUTPUT_FOLDER [STAMP]
//     mksound --hear MODULE.mod OUT.wav        the module as the game plays it (libopenmpt), a 44.1 kHz WAV
//
// The stamp, written last when all went well, lists the files written (relative to OUTPUT_FOLDER).
// Effects become 16-bit mono 22050 Hz WAV files written by our own writer, music stereo 44100 Hz Ogg Vorbis files
// encoded by libvorbisenc with a fixed stream serial, and a tracker module a four-channel MOD ("M.K.") written by
// our own writer from a score, so the same description gives the same bytes. Notes are played by FluidSynth with
// the General MIDI sound font the build names (tools/mksound/fluid.h fixes its settings). Faults are reported as
// "SOUNDS.xml:LINE: what" (or "SCORE:LINE: what" for a score file).
//
// Descriptions (children of <sounds>; "name" is the output path without extension, lower case; times in
// seconds, frequencies in Hz, levels 0..1):
//   <effect name length [loudness]>  voices and notes  </effect>     name.wav
//   <music name length [loudness]>  voices and notes  </music>       name.ogg
//   <music name score="FILE" [loudness]/>   name.ogg: a score file (tools/mksound/score.h), its path relative
//                   to the description; a looped score is as long as its loop, and seamless
//     voice: <voice wave="sine|square|saw|triangle|noise" freq to="freq" start="0" length level="0.5"
//                   attack="0.01" release="0.05" decay="0" lowpass lowpass_to highpass bandpass bandpass_to q="1"
//                   tremolo="0" depth="0.5"/>
//                   a tone (or noise) sweeping from freq to "to"; "decay" the seconds it takes to fall to a third
//                   (0: it holds), the filters' corners sweep from the first value to the "_to" one, "tremolo"
//                   beats its level "depth" deep that many times a second
//     notes: <notes program="0" bank="0" drums="0" volume="100" pan="64" reverb="0" tempo="120" start="0">
//                   tokens of one track of a score </notes>
//                   (notes that still ring at the sound's end are faded out over its last 10 ms)
//   "loudness" brings the sound to that many LUFS (an effect: its loudest 3 s, or all of it when shorter;
//   music: integrated), its true peak held at or under -1.5 dBFS.
//   <module name score="FILE" [title] [rows="4"] [loudness]/>   name.mod: a score played by the tracker, "rows"
//                   rows a beat (every note on a row). Each track's instrument is recorded from the sound font as
//                   one 8-bit sample (a drums track: one for each drum), so an instrument that dies away (plucked,
//                   struck) suits it best; a note rings until the channel's next note, or is damped where it ends
//                   before a rest. A chord takes a channel for each of its notes, four channels in all; a track
//                   spans three octaves at most. "loudness" scales the note volumes (integrated LUFS, as heard
//                   through libopenmpt).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <pugixml.hpp>
#include <vorbis/vorbisenc.h>

#include "platform/audio/pcm_source.h"
#include "platform/audio/wav_file.h"
#include "tools/mksound/fluid.h"
#include "tools/mksound/loudness.h"
#include "tools/mksound/score.h"
#include "tools/text_lines.h"

namespace {

constexpr int effect_rate = 22050;
constexpr int music_rate = 44100;
constexpr double pi = 3.14159265358979323846;

struct Fault : std::runtime_error {
    Fault(std::ptrdiff_t at, const std::string& what) : std::runtime_error(what), offset(at) {}
    std::ptrdiff_t offset;
};

[[noreturn]] void fail(const pugi::xml_node& node, const std::string& what) { throw Fault(node.offset_debug(), what); }

double number(const pugi::xml_node& node, const char* key, double fallback, double low, double high)
{
    const pugi::xml_attribute a = node.attribute(key);
    if (!a) {
        if (std::isnan(fallback))
            fail(node, std::string("missing \"") + key + "\"");
        return fallback;
    }
    char* end = nullptr;
    const double v = std::strtod(a.value(), &end);
    if (*a.value() == '\0' || *end != '\0' || !(v >= low && v <= high))
        fail(node, std::string("\"") + key + "\" is not a number from " + std::to_string(low) + " to " +
                       std::to_string(high) + ": \"" + a.value() + "\"");
    return v;
}

std::string checked_name(const pugi::xml_node& node)
{
    const std::string n = node.attribute("name").value();
    if (n.empty())
        fail(node, "<" + std::string(node.name()) + "> has no name");
    for (char c : n)
        if (!(std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '_' ||
              c == '-' || c == '/'))
            fail(node, "name \"" + n + "\" is not lower-case letters, digits, '_', '-' and '/'");
    if (n.front() == '/' || n.find("//") != std::string::npos)
        fail(node, "name \"" + n + "\" is not a relative path");
    return n;
}

// Two channels of floating-point samples -1..1 at a rate.
struct Sound {
    int rate = effect_rate;
    std::vector<float> left, right;
};

std::string description_path;

mksound::FluidRenderer& fluid(int rate)
{
    static std::unique_ptr<mksound::FluidRenderer> renderers[2];
    std::unique_ptr<mksound::FluidRenderer>& r = renderers[rate == music_rate ? 1 : 0];
    if (!r)
        r = std::make_unique<mksound::FluidRenderer>(MKSOUND_SOUND_FONT, rate);
    return *r;
}

struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    void set(const char* kind, double f, double q, int rate)
    {
        const double w = 2 * pi * std::clamp(f, 10.0, rate * 0.45) / rate, c = std::cos(w);
        const double alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
        if (kind[0] == 'l')
            b0 = (1 - c) / 2 / a0, b1 = (1 - c) / a0, b2 = b0;
        else if (kind[0] == 'h')
            b0 = (1 + c) / 2 / a0, b1 = -(1 + c) / a0, b2 = b0;
        else
            b0 = alpha / a0, b1 = 0, b2 = -alpha / a0;
        a1 = -2 * c / a0, a2 = (1 - alpha) / a0;
    }
    double operator()(double x)
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return y;
    }
};

void add_voice(const pugi::xml_node& voice, double length, Sound& out, std::uint32_t& noise)
{
    const int rate = out.rate;
    const std::string wave = voice.attribute("wave").as_string("sine");
    if (wave != "sine" && wave != "square" && wave != "saw" && wave != "triangle" && wave != "noise")
        fail(voice, "unknown wave \"" + wave + "\"");
    const double f0 = number(voice, "freq", wave == "noise" ? 0 : NAN, 0, rate / 2.0);
    const double f1 = number(voice, "to", f0, 0, rate / 2.0);
    const double start = number(voice, "start", 0, 0, length);
    const double span = number(voice, "length", length - start, 0.001, length - start + 1e-9);
    const double level = number(voice, "level", 0.5, 0, 1);
    const double attack = number(voice, "attack", 0.01, 0, span);
    const double release = number(voice, "release", 0.05, 0, span);
    const double decay = number(voice, "decay", 0, 0, 60);
    const double tremolo = number(voice, "tremolo", 0, 0, 100);
    const double depth = number(voice, "depth", 0.5, 0, 1);
    const double q = number(voice, "q", 1, 0.1, 50);
    struct Sweep {
        const char* kind;
        double from, to;
        Biquad filter;
    };
    std::vector<Sweep> filters;
    for (const char* kind : {"lowpass", "highpass", "bandpass"})
        if (voice.attribute(kind)) {
            const double from = number(voice, kind, 0, 10, rate / 2.0);
            filters.push_back(
                {kind, from, number(voice, (std::string(kind) + "_to").c_str(), from, 10, rate / 2.0), {}});
        }
    const std::size_t first = static_cast<std::size_t>(std::lround(start * rate));
    const std::size_t count = static_cast<std::size_t>(std::lround(span * rate));
    double phase = 0;
    for (std::size_t i = 0; i < count && first + i < out.left.size(); ++i) {
        const double t = double(i) / rate;
        const double f = f0 + (f1 - f0) * (t / span);
        phase += f / rate;
        phase -= std::floor(phase);
        double v = 0;
        if (wave == "sine")
            v = std::sin(2 * pi * phase);
        else if (wave == "square")
            v = phase < 0.5 ? 1 : -1;
        else if (wave == "saw")
            v = 2 * phase - 1;
        else if (wave == "triangle")
            v = phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase;
        else {
            noise = noise * 214013u + 2531011u;
            v = ((noise >> 16) & 0x7FFF) / 16383.5 - 1.0;
        }
        for (Sweep& s : filters) {
            if (i % 32 == 0) {
                // A corner sweeps evenly in pitch, as the ear hears it.
                const double corner = s.from * std::pow(s.to / s.from, t / span);
                s.filter.set(s.kind, corner, s.kind[0] == 'b' ? q : std::min(q, 0.9), rate);
            }
            v = s.filter(v);
        }
        double envelope = 1;
        if (attack > 0 && t < attack)
            envelope = t / attack;
        if (release > 0 && span - t < release)
            envelope = std::min(envelope, (span - t) / release);
        if (decay > 0)
            envelope *= std::exp(-(t > attack ? t - attack : 0) / decay);
        if (tremolo > 0)
            envelope *= 1 - depth * 0.5 * (1 - std::cos(2 * pi * tremolo * t));
        const float value = static_cast<float>(v * level * envelope);
        out.left[first + i] += value;
        out.right[first + i] += value;
    }
}

int attribute_int(const pugi::xml_node& node, const char* key, int fallback, int low, int high)
{
    return static_cast<int>(number(node, key, fallback, low, high));
}

void add_notes(const pugi::xml_node& notes, double length, Sound& out)
{
    mksound::Score score;
    score.tempo = number(notes, "tempo", 120, 20, 1000);
    score.bar = 1;
    mksound::Track track;
    track.name = "notes";
    track.program = attribute_int(notes, "program", 0, 0, 127);
    track.bank = attribute_int(notes, "bank", 0, 0, 128);
    track.drums = notes.attribute("drums").as_bool(false);
    track.volume = attribute_int(notes, "volume", 100, 0, 127);
    track.pan = attribute_int(notes, "pan", 64, 0, 127);
    track.reverb = attribute_int(notes, "reverb", 0, 0, 127);
    try {
        mksound::parse_tokens(notes.child_value(), score.bar, track);
    } catch (const mksound::ScoreFault& fault) {
        fail(notes, fault.what());
    }
    score.tracks.push_back(track);
    const double start = number(notes, "start", 0, 0, length);
    try {
        fluid(out.rate).render(score, start, out.left, out.right);
    } catch (const std::runtime_error& error) {
        fail(notes, error.what());
    }
}

// A score file: its faults named by its own path and line.
struct ScoreFileFault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The description's score file, its faults named by its own path and line.
mksound::Score score_of(const pugi::xml_node& node, std::filesystem::path* path = nullptr)
{
    const std::filesystem::path file =
        std::filesystem::path(description_path).parent_path() / node.attribute("score").value();
    if (path != nullptr)
        *path = file;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        fail(node, "the score " + file.string() + " cannot be read");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        return mksound::parse_score(text);
    } catch (const mksound::ScoreFault& fault) {
        throw ScoreFileFault(file.string() + ":" + std::to_string(fault.line) + ": " + fault.what());
    }
}

Sound sound_of(const pugi::xml_node& node, int rate)
{
    Sound out;
    out.rate = rate;
    double length = 0;
    if (node.attribute("score")) {
        std::filesystem::path file;
        const mksound::Score score = score_of(node, &file);
        length = score.beats() * score.seconds_per_beat() + (score.loop_bars > 0 ? 0 : 2.5);
        out.left.assign(static_cast<std::size_t>(std::lround(length * rate)), 0.0f);
        out.right = out.left;
        try {
            fluid(rate).render(score, 0, out.left, out.right);
        } catch (const std::runtime_error& error) {
            throw ScoreFileFault(file.string() + ": " + error.what());
        }
        if (score.loop_bars == 0) {
            // The ring after the last note, cut where it has died away.
            std::size_t last = out.left.size();
            while (last > 0 && std::fabs(out.left[last - 1]) < 1e-4f && std::fabs(out.right[last - 1]) < 1e-4f)
                --last;
            out.left.resize(std::max<std::size_t>(last, 1));
            out.right.resize(out.left.size());
        }
    } else {
        length = number(node, "length", NAN, 0.01, 600);
        out.left.assign(static_cast<std::size_t>(std::lround(length * rate)), 0.0f);
        out.right = out.left;
        std::uint32_t noise = 22222;
        for (pugi::xml_node child : node.children()) {
            if (child.type() != pugi::node_element)
                continue;
            if (std::strcmp(child.name(), "voice") == 0)
                add_voice(child, length, out, noise);
            else if (std::strcmp(child.name(), "notes") == 0)
                add_notes(child, length, out);
            else
                fail(child, "unknown part <" + std::string(child.name()) + "> (voice or notes)");
        }
        if (node.child("notes")) {
            // Notes still ringing where the sound ends are faded out over its last 10 ms rather than cut.
            const std::size_t fade = std::min<std::size_t>(out.left.size() / 4, static_cast<std::size_t>(rate / 100));
            for (std::size_t i = 0; i < fade; ++i) {
                const float g = float(i) / float(fade);
                out.left[out.left.size() - 1 - i] *= g;
                out.right[out.right.size() - 1 - i] *= g;
            }
        }
    }
    if (node.attribute("loudness")) {
        const double target = number(node, "loudness", 0, -40, -6);
        const std::vector<std::vector<double>> channels = {{out.left.begin(), out.left.end()},
                                                           {out.right.begin(), out.right.end()}};
        const double measured = std::strcmp(node.name(), "music") == 0
                                    ? mksound::integrated_loudness(channels, rate)
                                    : mksound::max_short_term_loudness(channels, rate);
        if (measured < -100)
            fail(node, "the sound is silent: it cannot be brought to a loudness");
        double gain_db = target - measured;
        gain_db = std::min(gain_db, -1.5 - mksound::true_peak_db(channels));
        const float gain = static_cast<float>(std::pow(10.0, gain_db / 20));
        for (float& s : out.left)
            s *= gain;
        for (float& s : out.right)
            s *= gain;
    }
    for (float& s : out.left)
        s = std::clamp(s, -1.0f, 1.0f);
    for (float& s : out.right)
        s = std::clamp(s, -1.0f, 1.0f);
    return out;
}

// Every file this run wrote, for the stamp: the build removes what no description makes any more.
std::vector<std::filesystem::path>& written()
{
    static std::vector<std::filesystem::path> files;
    return files;
}

void write_file(const std::filesystem::path& path, const std::string& bytes)
{
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path());
    const std::filesystem::path temp = path.string() + ".tmp";
    {
        std::ofstream file(temp, std::ios::binary);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!file)
            throw std::runtime_error("cannot write " + temp.string());
    }
    std::filesystem::rename(temp, path);
    written().push_back(path);
}

void write_wav(const std::filesystem::path& path, const Sound& sound)
{
    std::vector<std::int16_t> pcm;
    pcm.reserve(sound.left.size());
    for (std::size_t i = 0; i < sound.left.size(); ++i) {
        const float s = std::clamp((sound.left[i] + sound.right[i]) * 0.5f, -1.0f, 1.0f);
        pcm.push_back(static_cast<std::int16_t>(std::lround(s * 32767.0f)));
    }
    write_file(path, platform::audio::wav_file(pcm, 1, sound.rate));
}

void write_ogg(const std::filesystem::path& path, const Sound& sound)
{
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, 2, sound.rate, 0.3f) != 0) {
        vorbis_info_clear(&info);
        throw std::runtime_error("the Vorbis encoder refused " + std::to_string(sound.rate) + " Hz stereo");
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    // A fixed serial: the stream depends on the samples alone.
    ogg_stream_init(&stream, 0x42464F44);
    std::string out;
    ogg_page page;
    auto take_page = [&] {
        out.append(reinterpret_cast<const char*>(page.header), static_cast<std::size_t>(page.header_len));
        out.append(reinterpret_cast<const char*>(page.body), static_cast<std::size_t>(page.body_len));
    };
    ogg_packet header, header_comment, header_code;
    vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &header_comment);
    ogg_stream_packetin(&stream, &header_code);
    while (ogg_stream_flush(&stream, &page) != 0)
        take_page();
    std::size_t at = 0;
    bool done = false;
    while (!done) {
        const std::size_t n = std::min<std::size_t>(1024, sound.left.size() - at);
        if (n == 0) {
            vorbis_analysis_wrote(&dsp, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            std::memcpy(buffer[0], sound.left.data() + at, n * sizeof(float));
            std::memcpy(buffer[1], sound.right.data() + at, n * sizeof(float));
            vorbis_analysis_wrote(&dsp, static_cast<int>(n));
            at += n;
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    take_page();
                    if (ogg_page_eos(&page))
                        done = true;
                }
            }
        }
        if (n == 0)
            done = true;
    }
    while (ogg_stream_flush(&stream, &page) != 0)
        take_page();
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    write_file(path, out);
}

// The Amiga periods of octaves 1 to 3, C to B.
constexpr int periods[3][12] = {
    {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453},
    {428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226},
    {214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113},
};
// The rate a sample plays at on C-3 (period 214, PAL clock): a sample recorded at it sounds its own pitch there.
constexpr double module_sample_rate = 3546895.0 / 214;

// A note of an instrument of the sound font, alone and dry, as an 8-bit sample at `module_sample_rate`: played
// at 44.1 kHz, held `hold` seconds, then filtered and resampled (a windowed sinc) so that nothing folds back.
std::string module_sample(const mksound::Track& of, int key, double hold)
{
    mksound::Score score;
    score.tempo = 60;
    score.bar = 1;
    mksound::Track track = of;
    track.volume = 127, track.pan = 64, track.reverb = 0;
    track.notes = {{0, hold, key, 100}};
    track.beats = hold;
    score.tracks = {track};
    std::vector<float> left(static_cast<std::size_t>((hold + 1.2) * music_rate), 0.0f), right = left;
    fluid(music_rate).render(score, 0, left, right);
    const double step = music_rate / module_sample_rate, cutoff = 0.45 / step;
    constexpr int taps = 24;
    std::vector<double> mono;
    for (double at = 0; at < static_cast<double>(left.size()); at += step) {
        const long centre = std::lround(at);
        double sum = 0;
        for (long k = centre - taps * 3; k <= centre + taps * 3; ++k) {
            if (k < 0 || k >= static_cast<long>(left.size()))
                continue;
            const double x = double(k) - at, window = 0.5 + 0.5 * std::cos(pi * x / (taps * 3 + 1));
            const double sinc = x == 0 ? 2 * cutoff : std::sin(2 * pi * cutoff * x) / (pi * x);
            sum += (left[static_cast<std::size_t>(k)] + right[static_cast<std::size_t>(k)]) * 0.5 * sinc * window;
        }
        mono.push_back(sum);
    }
    double peak = 0;
    for (double v : mono)
        peak = std::max(peak, std::fabs(v));
    if (peak < 1e-4)
        throw std::runtime_error("the sound font plays nothing for key " + std::to_string(key) + " of track \"" +
                                 of.name + "\"");
    // The ring cut where it has died away to -50 dB, faded over its last 20 ms.
    std::size_t end = mono.size();
    while (end > 1 && std::fabs(mono[end - 1]) < peak * 0.003)
        --end;
    end = std::min<std::size_t>(end, 2 * 65535 - 2);
    const std::size_t fade = std::min<std::size_t>(end / 4, static_cast<std::size_t>(module_sample_rate / 50));
    // A sample that does not loop starts with two silent bytes: the Amiga plays them on when it has ended.
    std::string out(2, '\0');
    for (std::size_t i = 0; i < end; ++i) {
        const double g = i + fade >= end ? double(end - i) / double(fade) : 1.0;
        out += static_cast<char>(std::lround(std::clamp(mono[i] / peak * g, -1.0, 1.0) * 126));
    }
    if (out.size() % 2 != 0)
        out += '\0';
    return out;
}

// A module made from a score: its parts to write, and the note volumes (0..64 before `gain`) still to scale.
struct ModulePlan {
    std::string title;
    int speed = 6, bpm = 125, rows = 0;
    std::vector<std::string> samples;
    struct Cell {
        int period = 0, sample = 0, effect = 0, parameter = 0;
        double volume = -1; // a note's volume before the gain; -1: none
    };
    std::vector<std::array<Cell, 4>> pattern_rows;
};

ModulePlan plan_module(const pugi::xml_node& node)
{
    std::filesystem::path file;
    const mksound::Score score = score_of(node, &file);
    auto fault = [&](const std::string& what) -> void { throw ScoreFileFault(file.string() + ": " + what); };
    ModulePlan plan;
    plan.title = node.attribute("title").as_string("brackenfold");
    const int rows_per_beat = static_cast<int>(number(node, "rows", 4, 1, 16));
    // A row lasts 2.5 * speed / bpm seconds; the tempo is kept exactly.
    bool timed = false;
    for (int speed : {6, 5, 7, 4, 8, 3, 9, 10, 12, 2, 15}) {
        const double bpm = speed * score.tempo * rows_per_beat / 24;
        if (std::fabs(bpm - std::round(bpm)) < 1e-6 && bpm >= 32 && bpm <= 255) {
            plan.speed = speed, plan.bpm = static_cast<int>(std::lround(bpm)), timed = true;
            break;
        }
    }
    if (!timed)
        fault("a tempo of " + std::to_string(score.tempo) + " at " + std::to_string(rows_per_beat) +
              " rows a beat is no whole tracker tempo");
    const double all_rows = score.beats() * rows_per_beat;
    plan.rows = static_cast<int>(std::lround(all_rows));
    if (std::fabs(all_rows - plan.rows) > 1e-6 || plan.rows == 0 || plan.rows > 64 * 64)
        fault("the piece is not 1 to 4096 whole rows long");
    plan.pattern_rows.resize(static_cast<std::size_t>(plan.rows));
    // A damped note slides from full volume to silence on the ticks after the first of as few rows as can.
    const int slide_ticks = std::max(1, plan.speed - 1);
    const int damp_rows = (64 + slide_ticks * 15 - 1) / (slide_ticks * 15);
    const int damp_step = (64 + slide_ticks * damp_rows - 1) / (slide_ticks * damp_rows);
    int channel = 0;
    for (const mksound::Track& track : score.tracks) {
        // The notes by the row they start on; a chord spreads over as many channels as it has notes.
        std::map<int, std::vector<mksound::ScoreNote>> starts;
        for (const mksound::ScoreNote& n : track.notes) {
            const double row = n.beat * rows_per_beat;
            if (std::fabs(row - std::round(row)) > 1e-6)
                fault("track \"" + track.name + "\": a note at beat " + std::to_string(n.beat) + " is not on a row");
            starts[static_cast<int>(std::lround(row))].push_back(n);
        }
        std::size_t width = 0;
        for (auto& [row, notes] : starts) {
            std::sort(notes.begin(), notes.end(), [](const auto& a, const auto& b) { return a.key > b.key; });
            width = std::max(width, notes.size());
        }
        if (channel + static_cast<int>(width) > 4)
            fault("the tracks need more than the module's 4 channels");
        // A drum track: one sample for each drum; a melodic one: one sample for the track, recorded at the key
        // that lets its notes fit the three octaves.
        std::map<int, int> sample_of_key;
        int base = 0;
        if (track.drums) {
            for (const mksound::ScoreNote& n : track.notes)
                if (!sample_of_key.count(n.key)) {
                    plan.samples.push_back(module_sample(track, n.key, 0.5));
                    sample_of_key[n.key] = static_cast<int>(plan.samples.size());
                }
        } else if (!track.notes.empty()) {
            int low = 127, high = 0;
            for (const mksound::ScoreNote& n : track.notes)
                low = std::min(low, n.key), high = std::max(high, n.key);
            if (high - low > 35)
                fault("track \"" + track.name + "\" spans more than the module's three octaves");
            base = std::clamp(low + 18, high - 11, low + 24);
            plan.samples.push_back(module_sample(track, base, 1.0));
        }
        if (plan.samples.size() > 31)
            fault("the tracks need more than the module's 31 samples");
        for (const auto& [row, notes] : starts)
            for (std::size_t i = 0; i < notes.size(); ++i) {
                const mksound::ScoreNote& n = notes[i];
                const int index = track.drums ? 24 : n.key - base + 24;
                ModulePlan::Cell& cell = plan.pattern_rows[static_cast<std::size_t>(row)][channel + i];
                cell.period = periods[index / 12][index % 12];
                cell.sample = track.drums ? sample_of_key[n.key] : static_cast<int>(plan.samples.size());
                cell.volume = 64.0 * n.velocity / 127 * track.volume / 127;
                // A note that ends before the channel's next one is damped where it ends.
                const int off = row + static_cast<int>(std::lround(n.length * rows_per_beat));
                auto next = starts.upper_bound(row);
                const int next_row = next == starts.end() ? plan.rows : next->first;
                for (int r = off; r < off + damp_rows && r < next_row && r < plan.rows; ++r) {
                    ModulePlan::Cell& damp = plan.pattern_rows[static_cast<std::size_t>(r)][channel + i];
                    damp.effect = 0xA, damp.parameter = damp_step;
                }
            }
        channel += static_cast<int>(width);
    }
    // The tempo on the first row and, when the last pattern is short, a break on the last, each on a channel
    // whose cell has no effect of its own.
    auto put = [&](int row, int effect, int parameter) {
        for (ModulePlan::Cell& cell : plan.pattern_rows[static_cast<std::size_t>(row)])
            if (cell.effect == 0 && cell.volume < 0) {
                cell.effect = effect, cell.parameter = parameter;
                return;
            }
        fault("row " + std::to_string(row) + " has no channel free for the tracker's own effects");
    };
    if (plan.speed != 6)
        put(0, 0xF, plan.speed);
    if (plan.bpm != 125)
        put(0, 0xF, plan.bpm);
    if (plan.rows % 64 != 0)
        put(plan.rows - 1, 0xD, 0);
    return plan;
}

std::string mod_bytes(const ModulePlan& plan, double gain)
{
    std::string out = plan.title;
    out.resize(20, '\0');
    for (std::size_t s = 0; s < 31; ++s) {
        const bool used = s < plan.samples.size();
        const std::size_t words = used ? plan.samples[s].size() / 2 : 0;
        std::string sample_name = used ? "brackenfold " + std::to_string(s + 1) : "";
        sample_name.resize(22, '\0');
        out += sample_name;
        out += char(words >> 8), out += char(words & 0xFF); // length in words, big-endian
        out += char(0);                                     // finetune
        out += char(used ? 64 : 0);                         // volume
        out += char(0), out += char(0);                     // loop start
        out += char(0), out += char(1);                     // loop length: no loop
    }
    const int pattern_count = (plan.rows + 63) / 64;
    out += char(pattern_count);
    out += char(127);
    std::string order(128, '\0');
    for (int p = 0; p < pattern_count; ++p)
        order[static_cast<std::size_t>(p)] = char(p);
    out += order;
    out += "M.K.";
    for (int row = 0; row < pattern_count * 64; ++row)
        for (int c = 0; c < 4; ++c) {
            ModulePlan::Cell cell;
            if (row < plan.rows)
                cell = plan.pattern_rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(c)];
            if (cell.volume >= 0) {
                cell.effect = 0xC;
                cell.parameter = static_cast<int>(std::clamp(std::lround(cell.volume * gain), 1L, 64L));
            }
            out += char((cell.sample & 0xF0) | ((cell.period >> 8) & 0x0F));
            out += char(cell.period & 0xFF);
            out += char(((cell.sample & 0x0F) << 4) | (cell.effect & 0x0F));
            out += char(cell.parameter);
        }
    for (const std::string& sample : plan.samples)
        out += sample;
    return out;
}

// The module as the game hears it (libopenmpt, 44.1 kHz stereo, no dither), in two channels -1..1.
std::vector<std::vector<double>> heard(const std::string& bytes)
{
    const std::unique_ptr<platform::audio::PcmSource> source =
        platform::audio::open_module(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    std::vector<std::int16_t> pcm;
    if (!source || !platform::audio::read_all(*source, pcm) || source->channels() != 2)
        throw std::runtime_error("libopenmpt does not play the module written");
    std::vector<std::vector<double>> channels(2);
    for (std::size_t i = 0; i < pcm.size(); ++i)
        channels[i % 2].push_back(pcm[i] / 32768.0);
    return channels;
}

void write_mod(const pugi::xml_node& node, const std::filesystem::path& path)
{
    const ModulePlan plan = plan_module(node);
    double gain = 1;
    if (node.attribute("loudness")) {
        // The note volumes scaled until the module is as loud as asked (or its loudest note at full volume).
        const double target = number(node, "loudness", 0, -40, -6);
        double measured = 0;
        for (int round = 0; round < 4; ++round) {
            const std::vector<std::vector<double>> channels = heard(mod_bytes(plan, gain));
            measured = mksound::integrated_loudness(channels, 44100);
            if (measured < -100)
                fail(node, "the module is silent: it cannot be brought to a loudness");
            const double gain_db = std::min(target - measured, -1.0 - mksound::true_peak_db(channels));
            if (std::fabs(gain_db) < 0.1)
                break;
            gain *= std::pow(10.0, gain_db / 20);
        }
        if (measured < target - 1)
            fail(node, "the module reaches " + std::to_string(measured) + " LUFS with its notes at full volume, " +
                           "not the " + std::to_string(target) + " asked");
    }
    write_file(path, mod_bytes(plan, gain));
}

} // namespace

// "mksound --hear MODULE.mod OUT.wav": the module as the game plays it, for a person to listen to (the gallery).
int hear(const char* module_path, const char* wav_path)
{
    std::ifstream in(module_path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        const std::vector<std::vector<double>> channels = heard(bytes);
        std::vector<std::int16_t> pcm;
        pcm.reserve(channels[0].size() * 2);
        for (std::size_t i = 0; i < channels[0].size(); ++i)
            for (const std::vector<double>& ch : channels)
                pcm.push_back(static_cast<std::int16_t>(std::lround(std::clamp(ch[i], -1.0, 1.0) * 32767)));
        write_file(wav_path, platform::audio::wav_file(pcm, 2, music_rate));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", module_path, error.what());
        return 1;
    }
    return 0;
}

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--hear") == 0)
        return hear(argv[2], argv[3]);
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: mksound SOUNDS.xml OUTPUT_FOLDER [STAMP] | mksound --hear MODULE.mod OUT.wav\n");
        return 2;
    }
    const std::string input = argv[1];
    description_path = input;
    const std::filesystem::path root = argv[2];
    std::ifstream file(input, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "%s: cannot be read\n", input.c_str());
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    try {
        pugi::xml_document doc;
        const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
        if (!parsed)
            throw Fault(parsed.offset, parsed.description());
        const pugi::xml_node sounds = doc.child("sounds");
        if (!sounds)
            throw Fault(0, "the document is not <sounds>");
        for (pugi::xml_node node : sounds.children()) {
            if (node.type() != pugi::node_element)
                continue;
            const std::string kind = node.name();
            const std::string name = checked_name(node);
            if (kind == "effect")
                write_wav(root / (name + ".wav"), sound_of(node, effect_rate));
            else if (kind == "music")
                write_ogg(root / (name + ".ogg"), sound_of(node, music_rate));
            else if (kind == "module")
                write_mod(node, root / (name + ".mod"));
            else
                fail(node, "unknown sound <" + kind + ">");
        }
        if (argc == 4) {
            const std::filesystem::path stamp = argv[3];
            if (stamp.has_parent_path())
                std::filesystem::create_directories(stamp.parent_path());
            std::ofstream list(argv[3]);
            for (const std::filesystem::path& file : written())
                list << std::filesystem::relative(file, root).generic_string() << "\n";
        }
    } catch (const ScoreFileFault& fault) {
        std::fprintf(stderr, "%s\n", fault.what());
        return 1;
    } catch (const Fault& fault) {
        std::fprintf(stderr, "%s:%d: %s\n", input.c_str(), tools::line_of(text, fault.offset), fault.what());
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", input.c_str(), error.what());
        return 1;
    }
    return 0;
}
