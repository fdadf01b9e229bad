#pragma once
// What the data lint's parts share: the names of the documents they read, and the small readers of those
// documents (a value by path, the names of an element's children, the manifest's ids).
#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "tests/data/support/data_set.h"

namespace data_test::detail {

inline constexpr const char* skin_doc = "xml/en/skin_en.xml";
inline constexpr const char* common_skin_doc = "xml/common_skin.xml";
inline constexpr const char* manifest_doc = "xml/resource.xml";
inline constexpr const char* locations[] = {"location_1", "location_2", "location_3", "location_4"};

// The attribute at "a/b/@c" of a document ("" when missing).
std::string value_at(const pugi::xml_document& doc, const std::string& path);
// "root/a/b" of an element.
std::string element_path(pugi::xml_node node);
std::set<std::string> children_names(const pugi::xml_node& node);
// The manifest's ids by kind ("Image", "Sound", "Font").
std::map<std::string, std::set<std::string>> manifest_ids(DataSet& data);
int to_int(const pugi::xml_node& node, const char* key, int fallback);
// A picture the game asks the skin for by name: the manifest image of that id (as `Skin::image` finds it), else
// the skin entry's "path"; the file it resolves to, or "" (reported).
std::string skin_image(DataSet& data, const std::string& entry, const std::string& where);

// Decoded sound, each channel's samples -1..1.
struct Pcm {
    int rate = 0;
    std::vector<std::vector<double>> channels;
    std::size_t frames() const { return channels.empty() ? 0 : channels[0].size(); }
    double seconds() const { return rate > 0 ? double(frames()) / rate : 0; }
};
// A 16-bit PCM WAV file, an Ogg Vorbis one, or a tracker module as the game plays it; nothing when it does not
// decode.
std::optional<Pcm> decode_wav(const std::string& bytes);
std::optional<Pcm> decode_ogg(const std::string& bytes);
std::optional<Pcm> decode_module(const std::string& bytes);

// The range every effect (its loudest 3 s) and piece of music (integrated) is to be in.
inline constexpr double quietest_lufs = -21, loudest_lufs = -15;

// A sound's length and the share of its power in each octave band (centred on 62.5 Hz, 125 Hz, ..., 16 kHz).
struct Fingerprint {
    double seconds = 0;
    std::array<double, 9> bands{};
};
Fingerprint fingerprint(const Pcm& pcm);
// Two sounds within a tenth of each other's length whose band shares differ by under 0.4 in all (two tones
// under a fifth of an octave apart).
bool same_sound(const Fingerprint& a, const Fingerprint& b);
// The step from a loop's last sample to its first, over the loudest step inside it (99.9th percentile): above
// 2 the seam clicks (a continuous seam steps as far as a step inside).
double seam_step(const Pcm& pcm);

} // namespace data_test::detail
