// The sound API: sources, playing sounds and music ids.
#include "oxlin_kite/sound/sound_api.h"

#include <map>
#include <set>
#include <vector>

#include "appframework/base/crit_sect_lock.h"
#include "appframework/music/music_interface.h"
#include "appframework/sound/dsound_manager.h"
#include "appframework/sound/sound_host.h"
#include "appframework/sound/sound_manager.h"
#include "oxlin/core/log.h"
#include "oxlin_kite/sound/sound_api_testing.h"
#include "oxlin_kite/sound/sound_resource.h"
#include "resources/registry/resource_manager.h"

namespace oxlin::kite {

namespace {

// Keeps the process-wide bookkeeping between the game and the application's sound manager and
// music interface. A load normalises the path and counts a reference on the manager's id; playing
// that id takes an instance from the manager and files it under a new number, which the stop,
// fade, position and query calls look up. Loads and releases share the counts and the failed paths
// under the lock, while the playing map is touched without it. Music calls go straight to the
// interface, with just the next id kept here. A missing manager or interface turns calls into
// no-ops or failure values.
struct SoundApi {
    // Sources and failed paths; playing sounds and the counters belong to the main thread.
    Kite::CriticalSection lock;
    std::map<int, int> references;
    std::set<std::string> failed;
    std::map<int, Kite::SoundInstance*> playing;
    int next_instance = 1;
    int next_music = 0;
    // The paths given to play_sound, kept only while a test asks for them.
    bool record_played = false;
    std::vector<std::string> played;
};

SoundApi& api()
{
    static SoundApi* instance = new SoundApi; // sources may be released by holders that outlive static objects
    return *instance;
}

Kite::SoundManager* manager() { return Kite::GetSoundHost().GetSoundManager(); }

Kite::MusicInterface* music() { return Kite::GetSoundHost().GetMusicInterface(); }

// Looks up with find rather than operator[], so an unknown id adds no null entry, which the sweep
// in play_sound_source would dereference.
Kite::SoundInstance* playing_instance(int instance_id)
{
    auto it = api().playing.find(instance_id);
    return it == api().playing.end() ? nullptr : it->second;
}

// "/" becomes "\"; the manager is given the path without its extension (from the last "." of the file name).
std::string normalised(const std::string& path)
{
    std::string p = path;
    for (char& c : p)
        if (c == '/')
            c = '\\';
    return p;
}

std::string without_extension(const std::string& p)
{
    std::size_t slash = p.rfind('\\');
    std::size_t dot = p.rfind('.');
    // The dot counts as an extension only after the last backslash: "se\hit.wav" gives "se\hit",
    // while "se.v2\hit" has its dot at 2 before the slash at 5 and comes back whole.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return p;
    return p.substr(0, dot);
}

} // namespace

// Dividing by 100.0 keeps the fraction: 50 becomes 0.5, where an integer division would give 0.
void set_sound_volume(int percent) { Kite::GetSoundHost().SetSfxVolume(percent / 100.0); }

void set_music_volume(int percent) { Kite::GetSoundHost().SetMusicVolume(percent / 100.0); }

int load_sound_source(const std::string& path, bool create_placeholder)
{
    Kite::CritSectLock lock(api().lock);
    std::string p = normalised(path);
    // The key is the normalised path with its extension, so both slash styles share one entry. A
    // call that allows a placeholder skips this refusal, because it can still create the file.
    if (api().failed.count(p) != 0 && !create_placeholder)
        return -1;
    Kite::SoundManager* sounds = manager();
    if (sounds == nullptr)
        return -1;
    int id = sounds->LoadSoundByPath(without_extension(p));
    // The silent file is written under the full path, extension included, and the same load is
    // then tried once more; if that fails too, the path is recorded as failed below.
    if (id == -1 && create_placeholder) {
        Kite::create_silent_sound(p);
        id = sounds->LoadSoundByPath(without_extension(p));
    }
    if (id == -1) {
        api().failed.insert(p);
        if (create_placeholder)
            oxlin::error_log << "can't load sound: " << p << " num loaded sources: " << sounds->GetNumSounds()
                             << std::endl;
        return -1;
    }
    // One reference per successful load, so each load needs its own release_sound_source.
    ++api().references[id];
    return id;
}

void release_sound_source(int sound_id)
{
    // Must come before the lookup below, where operator[] would create an entry for -1.
    if (sound_id == -1)
        return;
    Kite::CritSectLock lock(api().lock);
    int& count = api().references[sound_id];
    // After two loads the count is 2: the first release leaves 1 and keeps the source, the second
    // reaches 0 and hands it back to the manager.
    if (--count <= 0) {
        if (Kite::SoundManager* sounds = manager())
            sounds->ReleaseSound(static_cast<unsigned>(sound_id));
        api().references.erase(sound_id);
    }
}

int play_sound_source(int sound_id, bool loop)
{
    // Finished sounds give their channels back only here (or through stop_sound).
    for (auto it = api().playing.begin(); it != api().playing.end();) {
        // The sweep runs before the id is checked, so even a call that then returns 0 frees
        // finished channels, and it runs before GetSoundInstance so that those channels are
        // available to the new sound. erase returns the next entry, which keeps the loop valid.
        if (!it->second->IsPlaying()) {
            it->second->Release();
            it = api().playing.erase(it);
        } else {
            ++it;
        }
    }
    Kite::SoundManager* sounds = manager();
    if (sound_id == -1 || sounds == nullptr)
        return 0;
    Kite::SoundInstance* instance = sounds->GetSoundInstance(static_cast<unsigned>(sound_id));
    if (instance == nullptr)
        return 0;
    // 0 means "nothing started" to callers, so it is never handed out as an instance id.
    int id = api().next_instance == 0 ? 1 : api().next_instance;
    api().next_instance = id + 1;
    instance->Play(loop, false);
    api().playing[id] = instance;
    return id;
}

int play_sound(const std::string& path, bool loop, bool create_placeholder)
{
    if (api().record_played)
        api().played.push_back(path);
    int id = load_sound_source(path, create_placeholder);
    if (id == -1)
        return 0;
    return play_sound_source(id, loop);
}

void stop_sound(int instance_id)
{
    Kite::SoundInstance* instance = playing_instance(instance_id);
    if (instance == nullptr)
        return;
    instance->Stop();
    instance->Release();
    // Once the entry is gone the released pointer can't be reached again, and a second stop with
    // the same id does nothing.
    api().playing.erase(instance_id);
}

void fade_in_sound(int instance_id, double speed)
{
    if (Kite::SoundInstance* instance = playing_instance(instance_id))
        instance->FadeIn(speed);
}

void fade_out_sound(int instance_id, bool stop, double speed)
{
    // Even with stop set, the entry stays in the playing map; the instance is released by a later
    // sweep in play_sound_source or by stop_sound.
    if (Kite::SoundInstance* instance = playing_instance(instance_id))
        instance->FadeOut(stop, speed, false);
}

void set_sound_position(int instance_id, float seconds)
{
    if (Kite::SoundInstance* instance = playing_instance(instance_id))
        instance->SetPosition(seconds);
}

bool is_sound_playing(int instance_id)
{
    Kite::SoundInstance* instance = playing_instance(instance_id);
    return instance != nullptr && instance->IsPlaying();
}

float sound_length(int sound_id)
{
    Kite::SoundManager* sounds = manager();
    return sound_id == -1 || sounds == nullptr ? 0.0f : sounds->GetSoundLength(sound_id);
}

int sound_data_size(int sound_id)
{
    Kite::SoundManager* sounds = manager();
    return sound_id == -1 || sounds == nullptr ? 0 : sounds->GetSoundDataSize(sound_id);
}

boost::shared_ptr<Sound> get_sound(const std::string& path, bool create_placeholder)
{
    boost::shared_ptr<oxlin::resources::Resource> resource;
    // Without a registry a resource is built for this call alone. It is destroyed on return, but
    // the Sound it shares lives on with the caller and keeps the source's reference.
    if (oxlin::resources::ResourceManager* registry = Kite::GetSoundHost().GetResourceRegistry())
        resource = registry->load("oxlin::kite::sound", path, "");
    else
        resource = ResourceSoundLoader().load(path, "");
    auto sound = boost::dynamic_pointer_cast<ResourceSound>(resource);
    // A missing resource, or one of another type, yields an empty holder with id -1, so callers
    // can dereference the result without a null check.
    if (!sound || !sound->sound())
        return boost::shared_ptr<Sound>(new Sound(-1));
    if (create_placeholder && sound->sound()->id() == -1)
        Kite::create_silent_sound(path);
    return sound->sound();
}

boost::shared_ptr<int> get_sound_id(const std::string& path, bool create_placeholder)
{
    boost::shared_ptr<Sound> sound = get_sound(path, create_placeholder);
    // The aliasing constructor shares ownership with the Sound but points at its id member, so the
    // int stays valid as long as this pointer lives and shows the new id after a reset.
    return boost::shared_ptr<int>(sound, sound->id_address());
}

int load_music(const std::string& path)
{
    Kite::MusicInterface* m = music();
    if (m == nullptr || !m->LoadMusic(api().next_music, path))
        return -1;
    // The counter moves only after the interface accepted the id: if loading with 3 fails, the
    // next attempt uses 3 again.
    return api().next_music++;
}

void unload_music(int id)
{
    if (Kite::MusicInterface* m = music())
        m->UnloadMusic(id);
}

void play_music(int id, int offset, bool no_loop)
{
    if (Kite::MusicInterface* m = music())
        m->PlayMusic(id, offset, no_loop);
}

void stop_music(int id)
{
    if (Kite::MusicInterface* m = music())
        m->StopMusic(id);
}

void pause_all_music()
{
    if (Kite::MusicInterface* m = music())
        m->PauseAllMusic();
}

void resume_all_music()
{
    if (Kite::MusicInterface* m = music())
        m->ResumeAllMusic();
}

bool is_music_playing(int id)
{
    Kite::MusicInterface* m = music();
    return m != nullptr && m->IsPlaying(id);
}

void fade_in_music(int id, int offset, double speed, bool no_loop)
{
    if (Kite::MusicInterface* m = music())
        m->FadeIn(id, offset, speed, no_loop);
}

void fade_out_music(int id, bool stop, double speed)
{
    if (Kite::MusicInterface* m = music())
        m->FadeOut(id, stop, speed);
}

namespace testing {

void reset_sound_api()
{
    SoundApi& a = api();
    // Instances are released before the map is cleared, since it holds the pointers needed to do
    // so.
    for (auto& [id, instance] : a.playing)
        instance->Release();
    a.playing.clear();
    Kite::CritSectLock lock(a.lock);
    a.references.clear();
    a.failed.clear();
    a.played.clear();
    a.record_played = false;
    a.next_instance = 1;
    a.next_music = 0;
}

void record_played_sounds(bool on) { api().record_played = on; }

const std::vector<std::string>& played_sounds() { return api().played; }

int sound_source_references(int sound_id)
{
    Kite::CritSectLock lock(api().lock);
    auto it = api().references.find(sound_id);
    return it == api().references.end() ? 0 : it->second;
}

} // namespace testing

} // namespace oxlin::kite
