// The FMOD music interface: modules, cached samples, joined samples and fades.
#include "appframework/music/fmod_music_interface.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "oxlin/utils/path_utils.h"
#include "platform/audio/wav_file.h"
#include "platform/files/paths.h"
#include "platform/win32.h"

namespace Kite {

namespace {

// The three mode bits used here. A sample without the 8-bit or mono bit counts as 16-bit or stereo
// in the tests below.
constexpr unsigned int mode_8bit = 0x08;
constexpr unsigned int mode_mono = 0x20;
constexpr unsigned int mode_loop_normal = 0x02;

// A plain WAV file (no "dep " or "xor " chunk), written beside its name and moved into place when complete, so
// that a cut-off write never leaves a damaged file that later loads would take for the cache.
void WritePlainWav(const std::string& name, int channels, int frequency, int bits, const void* data,
                   std::uint32_t length)
{
    // The header is built from the full length before any data goes out, so the file is valid only
    // if both writes below succeed whole.
    const std::string header = platform::audio::wav_header(channels, frequency, bits, length);

    std::string temporary = name + ".part";
    std::FILE* file = platform::open_file(temporary.c_str(), "wb");
    // No cache file is made in this case, and the caller is not told. CachedSample still returns
    // the sample it decoded, and the next load tries to write again.
    if (file == nullptr)
        return;
    bool ok = std::fwrite(header.data(), 1, header.size(), file) == header.size() &&
              std::fwrite(data, 1, length, file) == length;
    // fclose stands first in the expression so that the file is closed even after a short write.
    // Its result counts too, because buffered data may reach the disk, or fail to, only at this
    // point.
    ok = std::fclose(file) == 0 && ok;
    if (!ok || !MoveFileExA(temporary.c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING))
        DeleteFileA(temporary.c_str());
}

// Bytes in one frame, which is one value for each channel: 16-bit stereo gives 2 * 2 = 4, 8-bit
// mono gives 1.
int FrameSize(unsigned int mode) { return ((mode & mode_mono) != 0 ? 1 : 2) * ((mode & mode_8bit) != 0 ? 1 : 2); }

} // namespace

FModMusicInterface::FModMusicInterface(HWND) { fmod_ = AcquireFMOD(); }

FModMusicInterface::~FModMusicInterface()
{
    // The library is closed by the sound manager, which initialised it.
    ReleaseFMOD();
}

FModMusicInterface::Song* FModMusicInterface::Find(int id)
{
    auto it = songs_.find(id);
    // Null stands for a missing library as well as an unknown id, so a method that got a song from
    // here may use fmod_ without checking it again.
    return it == songs_.end() || fmod_ == nullptr ? nullptr : &it->second;
}

// Sends the song's own volume times the overall volume to the library. The cast drops the
// fraction: 0.5 * 0.75 * 100 = 37.5 is sent as 37. A module takes the volume itself, while a
// sample takes it through the channel numbered by its id.
void FModMusicInterface::ApplyVolume(int id, const Song& song)
{
    if (song.module != nullptr)
        fmod_->FMUSIC_SetMasterVolume(song.module, static_cast<int>(song.volume * volume_ * module_volume_scale_));
    else
        fmod_->FSOUND_SetVolume(id, static_cast<int>(song.volume * volume_ * sample_volume_scale_));
}

bool FModMusicInterface::Insert(int id, const Song& song)
{
    if (songs_.count(id) != 0) {
        // The id keeps its first song; a second sample is given back at once.
        if (song.sample != nullptr)
            fmod_->FSOUND_Sample_Free(song.sample);
        // A repeated load reports success although the new song was not stored, so an id cannot be
        // given another song by loading again.
        return true;
    }
    songs_[id] = song;
    return true;
}

bool FModMusicInterface::LoadMusic(int id, const std::string& path)
{
    if (fmod_ == nullptr)
        return false;
    Song song;
    song.module = fmod_->FMUSIC_LoadSong(path.c_str());
    if (song.module == nullptr)
        return false;
    return Insert(id, song);
}

// Tries the cache first and decodes the ".ogg" only when that fails. The cache name holds the base
// name alone, so two paths with the same base name share one cached file. The caller owns the
// returned sample.
FSOUND_SAMPLE* FModMusicInterface::CachedSample(const std::string& path)
{
    std::string base = GetFileName(path, true);
    std::string cache = GetDataDirectory() + "cached\\" + base + ".wav";
    // Made before the lookup because opening a file for writing does not create its directory, and
    // WritePlainWav may need it below.
    MakeDirectories(GetDirectoryPart(cache, false));
    if (FSOUND_SAMPLE* cached = fmod_->FSOUND_Sample_Load(-1, cache.c_str(), 0, 0))
        return cached;
    std::string source = path + ".ogg";
    FSOUND_SAMPLE* sample = fmod_->FSOUND_Sample_Load(-1, source.c_str(), 0, 0);
    if (sample == nullptr)
        return nullptr;
    unsigned int mode = fmod_->FSOUND_Sample_GetMode(sample);
    int frequency = 0;
    fmod_->FSOUND_Sample_GetDefaults(sample, &frequency, nullptr, nullptr, nullptr);
    int channels = (mode & mode_mono) != 0 ? 1 : 2;
    int bits = (mode & mode_8bit) != 0 ? 8 : 16;
    int block = bits * channels / 8;
    // The library counts in frames, the lock and the WAV header in bytes: 1000 frames of 16-bit
    // stereo have block 4 and give 4000 bytes. The product is taken in 64 bits so that it cannot
    // wrap before the limit check.
    std::uint64_t length = std::uint64_t(fmod_->FSOUND_Sample_GetLength(sample)) * static_cast<std::uint64_t>(block);
    void* first = nullptr;
    void* second = nullptr;
    unsigned int first_length = 0;
    unsigned int second_length = 0;
    // The upper limit keeps the length within the int that the lock takes. An empty, oversized or
    // unlockable sample is just not cached; it is still returned for playing.
    if (length > 0 && length <= 0x0FFFFFFF &&
        fmod_->FSOUND_Sample_Lock(sample, 0, static_cast<int>(length), &first, &second, &first_length,
                                  &second_length)) {
        WritePlainWav(cache, channels, frequency, bits, first,
                      static_cast<std::uint32_t>(std::min<std::uint64_t>(length, first_length)));
        fmod_->FSOUND_Sample_Unlock(sample, first, second, first_length, second_length);
    }
    return sample;
}

bool FModMusicInterface::LoadSampleMusic(int id, const std::string& path, bool loop)
{
    if (fmod_ == nullptr)
        return false;
    Song song;
    song.sample = CachedSample(path);
    if (song.sample == nullptr)
        return false;
    // PlayMusic and FadeIn read this flag for samples in place of their no_loop argument.
    song.loop = loop;
    return Insert(id, song);
}

bool FModMusicInterface::LoadJoinedMusic(int id, const std::string& first_path, const std::string& second_path,
                                         bool loop)
{
    if (fmod_ == nullptr)
        return false;
    FSOUND_SAMPLE* a = CachedSample(first_path);
    FSOUND_SAMPLE* b = CachedSample(second_path);
    if (a == nullptr || b == nullptr)
        return false;
    int frequency_a = 0;
    int frequency_b = 0;
    fmod_->FSOUND_Sample_GetDefaults(a, &frequency_a, nullptr, nullptr, nullptr);
    fmod_->FSOUND_Sample_GetDefaults(b, &frequency_b, nullptr, nullptr, nullptr);
    unsigned int mode = fmod_->FSOUND_Sample_GetMode(a);
    // The frames are copied raw into one sample with a single rate and format, so both parts must
    // agree in both.
    if (frequency_a != frequency_b || mode != fmod_->FSOUND_Sample_GetMode(b))
        return false;
    auto frames_a = static_cast<int>(fmod_->FSOUND_Sample_GetLength(a));
    auto frames_b = static_cast<int>(fmod_->FSOUND_Sample_GetLength(b));
    int frame = FrameSize(mode);
    FSOUND_SAMPLE* joined =
        fmod_->FSOUND_Sample_Alloc(-1, frames_a + frames_b, mode | mode_loop_normal, frequency_a, 255, 128, 0);
    if (joined == nullptr) {
        fmod_->FSOUND_Sample_Free(a);
        fmod_->FSOUND_Sample_Free(b);
        return false;
    }
    void* target = nullptr;
    void* target_second = nullptr;
    unsigned int target_length = 0;
    unsigned int target_second_length = 0;
    if (fmod_->FSOUND_Sample_Lock(joined, 0, (frames_a + frames_b) * frame, &target, &target_second, &target_length,
                                  &target_second_length)) {
        // Copies one part to byte offset `at` of the joined sample. The check on `at` keeps the
        // unsigned subtraction from wrapping, and the minimum keeps the copy inside the target.
        auto copy_part = [&](FSOUND_SAMPLE* part, int frames, unsigned int at) {
            void* p = nullptr;
            void* q = nullptr;
            unsigned int n = 0;
            unsigned int m = 0;
            if (!fmod_->FSOUND_Sample_Lock(part, 0, frames * frame, &p, &q, &n, &m))
                return;
            if (at < target_length)
                std::memcpy(static_cast<std::uint8_t*>(target) + at, p, std::min(n, target_length - at));
            fmod_->FSOUND_Sample_Unlock(part, p, q, n, m);
        };
        copy_part(a, frames_a, 0);
        // The second part starts where the first ends: 1000 frames of 4 bytes put it at byte 4000.
        copy_part(b, frames_b, static_cast<unsigned int>(frames_a * frame));
        fmod_->FSOUND_Sample_Unlock(joined, target, target_second, target_length, target_second_length);
    }
    // The joined sample holds its own copy of the data, so the parts are no longer needed.
    fmod_->FSOUND_Sample_Free(a);
    fmod_->FSOUND_Sample_Free(b);
    fmod_->FSOUND_Sample_SetLoopPoints(joined, frames_a, frames_b);
    Song song;
    song.sample = joined;
    song.loop = loop;
    return Insert(id, song);
}

void FModMusicInterface::PlayMusic(int id, int offset, bool no_loop)
{
    Song* song = Find(id);
    if (song == nullptr)
        return;
    // Starts at full song volume and cancels a running fade, which would otherwise go on changing
    // the volume at the next Update.
    song->volume = song->max_volume;
    song->fade_speed = 0.0;
    if (song->module != nullptr) {
        ApplyVolume(id, *song);
        fmod_->FMUSIC_SetLooping(song->module, no_loop ? 1 : 2);
        fmod_->FMUSIC_PlaySong(song->module);
        // Set after the start, because FMUSIC_PlaySong begins a song from its first order.
        fmod_->FMUSIC_SetOrder(song->module, offset);
    } else {
        // A sample loops by the flag it was loaded with, whatever the caller asks here.
        fmod_->FSOUND_PlaySound(id, song->sample);
        // Loop mode and volume follow FSOUND_PlaySound because starting a sound resets the channel
        // to the sample's defaults.
        fmod_->FSOUND_SetLoopMode(id, song->loop ? 2 : 1);
        ApplyVolume(id, *song);
    }
}

void FModMusicInterface::StopMusic(int id)
{
    Song* song = Find(id);
    if (song == nullptr)
        return;
    // A later FadeIn starts from the stored volume, so this makes it rise from silence.
    song->volume = 0.0;
    if (song->module != nullptr)
        fmod_->FMUSIC_StopSong(song->module);
    else
        fmod_->FSOUND_StopSound(id);
}

// Only playback is held. The fade belongs to the song record, so Update goes on stepping it during
// a pause.
void FModMusicInterface::PauseMusic(int id)
{
    Song* song = Find(id);
    if (song == nullptr)
        return;
    if (song->module != nullptr)
        fmod_->FMUSIC_SetPaused(song->module, 1);
    else
        fmod_->FSOUND_SetPaused(id, 1);
}

void FModMusicInterface::ResumeMusic(int id)
{
    Song* song = Find(id);
    if (song == nullptr)
        return;
    if (song->module != nullptr)
        fmod_->FMUSIC_SetPaused(song->module, 0);
    else
        fmod_->FSOUND_SetPaused(id, 0);
}

void FModMusicInterface::StopAllMusic()
{
    for (auto& [id, song] : songs_)
        StopMusic(id);
}

// Fades from the song's current volume up to its maximum. This call only sets the speed and makes
// sure the song plays; Update does the steps.
void FModMusicInterface::FadeIn(int id, int offset, double speed, bool no_loop)
{
    Song* song = Find(id);
    if (song == nullptr)
        return;
    song->fade_speed = speed;
    if (song->module != nullptr) {
        ApplyVolume(id, *song);
        fmod_->FMUSIC_SetLooping(song->module, no_loop ? 1 : 2);
        // A song still playing is not restarted, so a fade-out can be turned back into a fade-in
        // without a jump in the music.
        if (!fmod_->FMUSIC_IsPlaying(song->module))
            fmod_->FMUSIC_PlaySong(song->module);
        // An offset of -1 leaves the position alone.
        if (offset != -1)
            fmod_->FMUSIC_SetOrder(song->module, offset);
    } else {
        if (!fmod_->FSOUND_IsPlaying(id)) {
            fmod_->FSOUND_PlaySound(id, song->sample);
            fmod_->FSOUND_SetLoopMode(id, song->loop ? 2 : 1);
        }
        ApplyVolume(id, *song);
    }
}

void FModMusicInterface::FadeOut(int id, bool stop, double speed)
{
    Song* song = Find(id);
    if (song == nullptr)
        return;
    // Callers pass a positive speed, and the sign stored here gives the direction. Nothing is
    // heard until Update takes the first step.
    song->fade_speed = -speed;
    song->stop_when_faded = stop;
}

void FModMusicInterface::FadeOutAll(bool stop, double speed)
{
    for (auto& [id, song] : songs_)
        FadeOut(id, stop, speed);
}

void FModMusicInterface::SetSongVolume(int id, double volume)
{
    Song* song = Find(id);
    if (song == nullptr)
        return;
    // The maximum is not applied here, and a running fade carries on from the new value.
    song->volume = volume;
    ApplyVolume(id, *song);
}

bool FModMusicInterface::IsPlaying(int id)
{
    Song* song = Find(id);
    if (song == nullptr)
        return false;
    if (song->module != nullptr)
        return fmod_->FMUSIC_IsPlaying(song->module) != 0;
    return fmod_->FSOUND_IsPlaying(id) != 0;
}

void FModMusicInterface::SetVolume(double volume)
{
    // Kept apart from the songs' own volumes, so changing it does not disturb their fades.
    volume_ = volume;
    if (fmod_ == nullptr)
        return;
    for (auto& [id, song] : songs_)
        ApplyVolume(id, song);
}

void FModMusicInterface::Update()
{
    if (fmod_ == nullptr)
        return;
    for (auto& [id, song] : songs_) {
        if (song.fade_speed == 0.0)
            continue;
        // The fade ends only when the volume passes below 0. From 1.0 at speed 0.25 four steps
        // reach exactly 0, and the fifth ends the fade and stops the song if that was asked.
        if (StepSongFade(song)) {
            if (song.module != nullptr)
                fmod_->FMUSIC_StopSong(song.module);
            else
                fmod_->FSOUND_StopSound(id);
        }
        ApplyVolume(id, song);
    }
}

FSOUND_SAMPLE* FModMusicInterface::GetSongSample(int id) const
{
    // Searches the map directly, since Find is not const. The sample still belongs to the song, so
    // the caller must not free it.
    auto it = songs_.find(id);
    return it == songs_.end() ? nullptr : it->second.sample;
}

} // namespace Kite
