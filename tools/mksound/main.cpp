// mksound: synthesises the game's sounds and music from descriptions.
//
//     mksound SOUNDS.xml OUTPUT_FOLDER [STAMP]
//
// The stamp, written last when all went well, lists the files written (relative to OUTPUT_FOLDER).
// Effects become 16-bit mono 22050 Hz WAV files written by our own writer, music Ogg Vorbis files encoded by
// libvorbisenc with a fixed stream serial, and a tracker module a four-channel MOD ("M.K.") written by our own
// writer, so the same description gives the same bytes. Faults are reported as "SOUNDS.xml:LINE: what".
//
// Descriptions (children of <sounds>; "name" is the output path without extension, lower case; times in
// seconds, frequencies in Hz, levels 0..1):
//   <effect name length>  voices  </effect>            name.wav
//   <music name length>  voices  </music>              name.ogg
//     voice: <voice wave="sine|square|saw|triangle|noise" freq to="freq" start="0" length level="0.5"
//                   attack="0.01" release="0.05"/>        a tone (or noise) sweeping from freq to "to"
//   <module name title tempo="6" notes="C-2 E-2 G-2 ..."/>   name.mod: one square-wave instrument playing the
//                   notes on channel 1 and their fifths on channel 2, one note every four rows
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <pugixml.hpp>
#include <vorbis/vorbisenc.h>

#include "platform/audio/wav_file.h"
#include "tools/text_lines.h"

namespace {

constexpr int rate = 22050;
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

// The voices of a description mixed into floating-point samples -1..1.
std::vector<float> synthesise(const pugi::xml_node& sound)
{
    const double length = number(sound, "length", NAN, 0.01, 600);
    std::vector<float> mix(static_cast<std::size_t>(std::lround(length * rate)), 0.0f);
    std::uint32_t noise = 22222;
    for (pugi::xml_node voice : sound.children("voice")) {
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
        const std::size_t first = static_cast<std::size_t>(std::lround(start * rate));
        const std::size_t count = static_cast<std::size_t>(std::lround(span * rate));
        double phase = 0;
        for (std::size_t i = 0; i < count && first + i < mix.size(); ++i) {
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
            double envelope = 1;
            if (attack > 0 && t < attack)
                envelope = t / attack;
            if (release > 0 && span - t < release)
                envelope = std::min(envelope, (span - t) / release);
            mix[first + i] += static_cast<float>(v * level * envelope);
        }
    }
    for (float& s : mix)
        s = std::clamp(s, -1.0f, 1.0f);
    return mix;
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

void write_wav(const std::filesystem::path& path, const std::vector<float>& samples)
{
    std::vector<std::int16_t> pcm;
    pcm.reserve(samples.size());
    for (float s : samples)
        pcm.push_back(static_cast<std::int16_t>(std::lround(s * 32767.0f)));
    write_file(path, platform::audio::wav_file(pcm, 1, rate));
}

void write_ogg(const std::filesystem::path& path, const std::vector<float>& samples)
{
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, 1, rate, 0.3f) != 0) {
        vorbis_info_clear(&info);
        throw std::runtime_error("the Vorbis encoder refused 22050 Hz mono");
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
        const std::size_t n = std::min<std::size_t>(1024, samples.size() - at);
        if (n == 0) {
            vorbis_analysis_wrote(&dsp, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            std::memcpy(buffer[0], samples.data() + at, n * sizeof(float));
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

// "C-2", "F#1": the index 0..35 of the note in the three octaves.
int note_index(const pugi::xml_node& node, const std::string& note)
{
    static const char* names[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
    if (note.size() == 3 && note[2] >= '1' && note[2] <= '3')
        for (int i = 0; i < 12; ++i)
            if (note.compare(0, 2, names[i]) == 0)
                return (note[2] - '1') * 12 + i;
    fail(node, "\"" + note + "\" is not a note C-1 to B-3");
}

void write_mod(const pugi::xml_node& node, const std::filesystem::path& path)
{
    std::istringstream in(node.attribute("notes").as_string());
    std::vector<int> notes;
    for (std::string note; in >> note;)
        notes.push_back(note_index(node, note));
    if (notes.empty() || notes.size() > 16 * 4)
        fail(node, "a module needs 1 to 64 notes");
    const int tempo = static_cast<int>(number(node, "tempo", 6, 1, 31));
    std::string out;
    std::string title = node.attribute("title").as_string("brackenfold");
    title.resize(20, '\0');
    out += title;
    // Sample 1: one period of a square wave, 32 bytes, looped.
    constexpr int sample_bytes = 32;
    for (int s = 0; s < 31; ++s) {
        std::string sample_name = s == 0 ? "square" : "";
        sample_name.resize(22, '\0');
        out += sample_name;
        const bool used = s == 0;
        out += char(0), out += char(used ? sample_bytes / 2 : 0); // length in words, big-endian
        out += char(0);                                           // finetune
        out += char(used ? 48 : 0);                               // volume
        out += char(0), out += char(0);                           // loop start
        out += char(0), out += char(used ? sample_bytes / 2 : 1); // loop length
    }
    const int rows_per_note = 4;
    const int pattern_count = static_cast<int>((notes.size() * rows_per_note + 63) / 64);
    out += char(pattern_count);
    out += char(127);
    std::string order(128, '\0');
    for (int p = 0; p < pattern_count; ++p)
        order[static_cast<std::size_t>(p)] = char(p);
    out += order;
    out += "M.K.";
    auto cell = [&](int period, int sample, int effect, int parameter) {
        out += char((sample & 0xF0) | ((period >> 8) & 0x0F));
        out += char(period & 0xFF);
        out += char(((sample & 0x0F) << 4) | (effect & 0x0F));
        out += char(parameter);
    };
    for (int row = 0; row < pattern_count * 64; ++row) {
        const std::size_t k = static_cast<std::size_t>(row / rows_per_note);
        const bool on = row % rows_per_note == 0 && k < notes.size();
        const int n = on ? notes[k] : 0;
        cell(on ? periods[n / 12][n % 12] : 0, on ? 1 : 0, row == 0 ? 0xF : 0, row == 0 ? tempo : 0);
        const int fifth = std::min(n + 7, 35);
        cell(on ? periods[fifth / 12][fifth % 12] : 0, on ? 1 : 0, on ? 0xC : 0, on ? 24 : 0);
        cell(0, 0, 0, 0);
        cell(0, 0, 0, 0);
    }
    for (int i = 0; i < sample_bytes; ++i)
        out += char(i < sample_bytes / 2 ? 100 : -100);
    write_file(path, out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: mksound SOUNDS.xml OUTPUT_FOLDER [STAMP]\n");
        return 2;
    }
    const std::string input = argv[1];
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
                write_wav(root / (name + ".wav"), synthesise(node));
            else if (kind == "music")
                write_ogg(root / (name + ".ogg"), synthesise(node));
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
    } catch (const Fault& fault) {
        std::fprintf(stderr, "%s:%d: %s\n", input.c_str(), tools::line_of(text, fault.offset), fault.what());
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", input.c_str(), error.what());
        return 1;
    }
    return 0;
}
