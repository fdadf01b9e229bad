/*
 * Loading runs in two stages. load_animation first reads the body into a fresh animation and moves
 * it into the caller's, then loads textures and the sound list into the caller's object.
 * read_sound_list picks the list layout by version and fills the cues, and only after the whole
 * list has been read does find_cue_sounds look up sound files for each cue. Trouble in the sound
 * stage costs the cues but still gives true; only the body stage gives false.
 */
#include "animation/file/animation_loading.h"

#include <algorithm>
#include <atomic>
#include <locale>

#include <boost/make_shared.hpp>

#include "animation/file/animation_file.h"
#include "animation/file/animation_sounds.h"
#include "appframework/pak/pak_interface.h"
#include "oxlin/core/log.h"
#include "kite_base/files/pak_stream.h"
#include "platform/win32.h"

namespace oxlin::kite::a3d {

namespace {

// The pak interface, when there is one, decides alone; the disk is asked only without it.
bool is_plain_file(const std::string& path)
{
    if (PakInterface* pak = get_pak_interface())
        return pak->FileExists(path.c_str());
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void log_error(const std::string& text) { error_log.begin_as("animationA3d") << text << std::endl; }

std::atomic<DamagedFileHandler> damaged_file_handler{nullptr};

void refuse_damaged(const std::string& path, const std::string& what)
{
    log_error(what + " " + path);
    // Loaded once, so the null test and the call see the same handler even if another is set in
    // between.
    if (DamagedFileHandler handler = damaged_file_handler.load())
        handler(path, what);
}

// Whether a cue name may become part of a path: not absolute, no ".." component, no NUL (which would end the
// path at the animation's own folder, a name that always exists).
bool safe_cue_name(const std::string& name)
{
    // The colon test catches drive forms such as "c:boom", which have no leading slash.
    if (name.empty() || name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':') ||
        name.find('\0') != std::string::npos)
        return false;
    // Compares whole components, so "a/../b" is refused at its second one while "a..b" passes. A
    // name ending in a separator gives one last empty component at start == size, after which
    // start is size + 1 and the loop ends.
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

// The text before the last "\\" or "/", and the file name after it without its last extension.
void split_path(const std::string& path, std::string& folder, std::string& base)
{
    // "fx.old/fire.v2.a3d" gives folder "fx.old" and base "fire.v2": the dot is sought only after
    // the slash is cut off, so dots in folder names do not count.
    const std::size_t slash = path.find_last_of("/\\");
    folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    base = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = base.rfind('.');
    if (dot != std::string::npos)
        base.erase(dot);
}

bool is_loaded(const boost::shared_ptr<int>& handle) { return handle && *handle != -1; }

// Fills the variants of one cue. For prefix "fx/" and name "boom" it tries fx/boom_0, fx/boom_1
// and so on, and falls back to fx/boom when none of them loaded.
void find_cue_sounds(Animation::SoundInfo& cue, const std::string& prefix)
{
    // Only this copy is lowered; the paths below use the name as written. "EngineLoop" sets both
    // flags, while a name without "loop" leaves the flags read from the record alone.
    std::string lower = cue.name;
    const std::locale locale;
    for (char& c : lower)
        c = std::tolower(c, locale);
    if (lower.find("loop") != std::string::npos) {
        cue.loop = true;
        cue.fade_in = true;
    }
    // Comes after the flags, so a refused name still gets them but has no variants.
    if (!safe_cue_name(cue.name))
        return;
    AnimationSounds& sounds = animation_sounds();
    static const char* const endings[] = {".wav", ".ogg", ".mp3", ".au"};
    for (unsigned n = 0;; ++n) {
        const std::string base = prefix + cue.name + "_" + std::to_string(n);
        const bool present = std::any_of(std::begin(endings), std::end(endings),
                                         [&](const char* ending) { return is_plain_file(base + ending); });
        // The first number without a file ends the search: with boom_0, boom_1 and boom_3 there
        // are two candidates.
        if (!present)
            break;
        // The service takes the path without its ending. A file that is there but does not load is
        // skipped, and the numbering goes on.
        boost::shared_ptr<int> handle = sounds.load_sound_by_path(base, true);
        if (is_loaded(handle))
            cue.variants.push_back(handle);
    }
    if (cue.variants.empty()) {
        boost::shared_ptr<int> handle = sounds.load_sound_by_path(prefix + cue.name, true);
        if (is_loaded(handle))
            cue.variants.push_back(handle);
    }
}

// The old forms carry a time before each entry; their cues are ordered by it, equal times in file order.
template <class Entry>
void read_timed_entries(io::IStream& stream, Animation& animation, Entry entry)
{
    std::uint32_t count = 0;
    stream.read_pod(count);
    std::vector<boost::shared_ptr<Animation::SoundInfo>> cues;
    for (std::uint32_t i = 0; i < count && stream.good(); ++i) {
        float time = 0;
        stream.read_pod(time);
        auto cue = boost::make_shared<Animation::SoundInfo>();
        entry(stream, *cue);
        // Tested before the push, so a half-read cue is not kept.
        if (stream.failed())
            break;
        // Set after the entry is read, so the time in front of the entry is the one that counts.
        cue->start_time = time;
        cues.push_back(cue);
    }
    // Times 2, 0.5, 2 come out as entries 1, 0, 2. Only the cues of this list are sorted; those
    // already in the animation stay in front.
    std::stable_sort(cues.begin(), cues.end(),
                     [](const auto& a, const auto& b) { return a->start_time < b->start_time; });
    animation.sounds.insert(animation.sounds.end(), cues.begin(), cues.end());
}

// Reads cues that carry their own times. They stay in file order, with no sorting.
void read_records(io::IStream& stream, Animation& animation, std::uint32_t count)
{
    for (std::uint32_t i = 0; i < count && stream.good(); ++i) {
        auto cue = boost::make_shared<Animation::SoundInfo>();
        read_sound_info(stream, *cue);
        if (stream.failed())
            break;
        animation.sounds.push_back(cue);
    }
}

} // namespace

io::IStream& read_sound_info(io::IStream& stream, Animation::SoundInfo& info)
{
    std::int32_t version = 0;
    stream.read_pod(version);
    io::read_string(stream, info.name);
    // Version 1 holds only the name, so times and flags keep the values the caller's info had.
    if (version > 1) {
        // The flags are single bytes in the file, and a nonzero byte means true. Start time, loop,
        // fade-in is the file order.
        std::uint8_t loop = info.loop ? 1 : 0;
        std::uint8_t fade_in = info.fade_in ? 1 : 0;
        stream.read_pod(info.start_time).read_pod(loop).read_pod(fade_in);
        info.loop = loop != 0;
        info.fade_in = fade_in != 0;
    }
    if (version > 2)
        stream.read_pod(info.stop_time);
    return stream;
}

io::IStream& read_sound_list(io::IStream& stream, Animation& animation)
{
    std::int32_t version = 0;
    stream.read_pod(version);
    // Version 0 and below has a time and a name per entry, version 1 a time and a whole record,
    // and later versions records alone, which differ only in how the count is read.
    if (version <= 0) {
        read_timed_entries(stream, animation,
                           [](io::IStream& in, Animation::SoundInfo& cue) { io::read_string(in, cue.name); });
    } else if (version == 1) {
        read_timed_entries(stream, animation, [](io::IStream& in, Animation::SoundInfo& cue) {
            // Read in full to move the stream past it, but only the name is kept; the record's own
            // times and flags are dropped.
            Animation::SoundInfo record;
            read_sound_info(in, record);
            cue.name = record.name;
        });
    } else if (version == 2) {
        std::uint32_t count = 0;
        if (io::read_count(stream, count))
            read_records(stream, animation, count);
    } else {
        std::int32_t count = 0;
        stream.read_pod(count);
        // Checked while still signed: -1 would turn into 4294967295 records.
        if (count > 0)
            read_records(stream, animation, static_cast<std::uint32_t>(count));
    }
    // Follows the cues in every version, so it can be read only after the branch has consumed its
    // entries.
    stream.read_pod(animation.looping);
    return stream;
}

void set_damaged_file_handler(DamagedFileHandler handler) { damaged_file_handler.store(handler); }

bool load_animation(Animation& animation, const std::string& path, int flags, AnimationLoaderBase& loader)
{
    // A missing file gives false without a log line or a call to the handler; only a file that
    // opens and then fails to read is reported.
    if (!is_plain_file(path))
        return false;
    std::string folder;
    std::string base;
    split_path(path, folder, base);
    // Files beside the animation; a path without folder names them without one (not from the root).
    const std::string prefix = folder.empty() ? std::string() : folder + "/";

    Animation fresh;
    {
        // The inner block closes the animation file before textures and sounds are loaded.
        PakIFStream stream(path.c_str());
        if (!stream.is_open())
            return false;
        read_animation(stream, fresh);
        if (stream.failed()) {
            refuse_damaged(path, "Cannot read animation file");
            return false;
        }
    }
    animation = std::move(fresh);
    animation.load_textures(loader, prefix, flags);

    const std::string list_path = prefix + base + ".snd";
    PakIFStream list(list_path.c_str());
    if (!list.is_open())
        return true;
    read_sound_list(list, animation);
    list.close();
    if (list.failed()) {
        refuse_damaged(list_path, "Cannot read sound list");
        // Drops the cues read before the failure too, so no part of a damaged list is used.
        animation.sounds.clear();
        return true;
    }
    for (const boost::shared_ptr<Animation::SoundInfo>& cue : animation.sounds)
        find_cue_sounds(*cue, prefix);
    return true;
}

boost::shared_ptr<Animation> create_animation(const std::string& path, int flags, AnimationLoaderBase& loader)
{
    auto animation = boost::make_shared<Animation>();
    if (!load_animation(*animation, path, flags, loader))
        return boost::shared_ptr<Animation>();
    return animation;
}

bool load_animation_default(Animation& animation, const std::string& path, int flags)
{
    // The loader ends with this call, so nothing reached from load_animation may keep a reference
    // to it.
    DefaultAnimationLoader loader;
    return load_animation(animation, path, flags, loader);
}

boost::shared_ptr<Animation> create_animation_default(const std::string& path, int flags)
{
    DefaultAnimationLoader loader;
    return create_animation(path, flags, loader);
}

} // namespace oxlin::kite::a3d
