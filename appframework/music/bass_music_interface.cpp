// The BASS music interface: songs, fades and the two library forms.
#include "appframework/music/bass_music_interface.h"

#include <algorithm>
#include <cctype>

#include "appframework/pak/pak_interface.h"

namespace Kite {

namespace {

// The whole file through the pak layer (or the C library when no pak interface is published).
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes)
{
    // With a pak interface the file is read and closed through it; without one, the C file inside
    // the PakFile is used directly and the PakFile itself is deleted here.
    PakInterface* pak = get_pak_interface();
    PakFile* file = p_fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    long size = -1;
    bool ok = false;
    if (pak != nullptr) {
        pak->FSeek(file, 0, SEEK_END);
        size = pak->FTell(file);
        pak->FSeek(file, 0, SEEK_SET);
        // Empty files, a failed size query (-1) and files above 256 MB (268,435,456 bytes) are
        // refused, which also keeps the size within the int that FRead takes.
        if (size > 0 && size <= (256L << 20)) {
            bytes.resize(static_cast<std::size_t>(size));
            // A short read counts as failure, though bytes keeps its full size; callers must go by
            // the result.
            ok = pak->FRead(bytes.data(), 1, static_cast<int>(size), file) == size;
        }
        pak->FClose(file);
    } else {
        std::fseek(file->file, 0, SEEK_END);
        size = std::ftell(file->file);
        std::fseek(file->file, 0, SEEK_SET);
        if (size > 0 && size <= (256L << 20)) {
            bytes.resize(static_cast<std::size_t>(size));
            ok = std::fread(bytes.data(), 1, static_cast<std::size_t>(size), file->file) ==
                 static_cast<std::size_t>(size);
        }
        std::fclose(file->file);
        delete file;
    }
    return ok;
}

// The extension of the file name, lower-cased; "" without one.
std::string ExtensionOf(const std::string& path)
{
    std::size_t slash = path.find_last_of("\\/");
    std::size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: "songs.v2/theme" gives "", while
    // "songs/Theme.OGG" gives "ogg".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    std::string extension = path.substr(dot + 1);
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// A module position: the order with the order bit, sign-extended from 32 bits as the library expects it.
QWORD OrderPosition(int order)
{
    // Order 3 becomes 0x80000003, negative as a 32-bit value, and widens to 0xFFFFFFFF80000003.
    auto value = static_cast<std::int32_t>(static_cast<std::uint32_t>(order) | 0x80000000u);
    return static_cast<QWORD>(static_cast<std::int64_t>(value));
}

// The fraction is cut, not rounded: 0.5 gives 50 and 0.999 gives 99. Going through int keeps a
// negative value defined, since a negative double may not be converted straight to an unsigned
// type.
DWORD Percent(double value) { return static_cast<DWORD>(static_cast<int>(value * 100)); }

} // namespace

BassMusicInterface::BassMusicInterface(HWND window)
{
    // Null leaves the object silent: LoadMusic then refuses every song, and the other methods
    // return early or find nothing.
    bass_ = AcquireBASS();
    if (bass_ == nullptr)
        return;
    // The system's wave-output volume, which the library's start-up could change, is not touched here: the audio
    // layer keeps its own master volume apart from the music.
    if (bass_->mNewerForm) {
        // The table holds a bare FARPROC, so the cast must match the form; the newer one takes a
        // fifth argument.
        reinterpret_cast<BASS_Init_t>(bass_->BASS_Init)(1, 44100, 0, window, nullptr);
        // The playback buffer length, in milliseconds.
        bass_->BASS_SetConfig(BASS_CONFIG_BUFFER, 2000);
    } else {
        reinterpret_cast<BASS_Init_older_t>(bass_->BASS_Init)(-1, 44100, 0, window);
    }
    bass_->BASS_Start();
    volume_scale_ = 40;
    // 516 is 4 plus 0x200, and 0x200 is also among the flags PlayMusic and FadeIn pass in the
    // newer form.
    module_flags_ = bass_->mNewerForm ? 516 : 4;
}

BassMusicInterface::~BassMusicInterface()
{
    if (bass_ != nullptr) {
        // The library is shut down before songs_ is destroyed, as members go after this body, so
        // stream bytes outlive the streams that read them.
        bass_->BASS_Stop();
        bass_->BASS_Free();
    }
    // Called even when bass_ is null, because the failed acquire was counted as well.
    ReleaseBASS();
}

BassMusicInterface::Song* BassMusicInterface::Find(int id)
{
    // A null answer covers both an unknown id and a missing library, so callers need one test
    // before using bass_. The pointer stays valid until that song is erased, as map entries do not
    // move.
    auto it = songs_.find(id);
    return it == songs_.end() || bass_ == nullptr ? nullptr : &it->second;
}

void BassMusicInterface::ApplyVolume(const Song& song)
{
    // Only the volume changes: -1 and -101 tell the library to keep the current frequency and pan.
    // A volume of 0.5 is sent as 50.
    bass_->BASS_ChannelSetAttributes(song.Channel(), -1, static_cast<int>(song.volume * 100), -101);
}

void BassMusicInterface::FreeSong(Song& song)
{
    // The stream goes before its bytes, since it plays straight from that memory. Zeroed handles
    // make a second call harmless.
    if (song.stream != 0) {
        bass_->BASS_StreamFree(song.stream);
        song.stream = 0;
        song.stream_data.clear();
        song.stream_data.shrink_to_fit();
    }
    if (song.module != 0) {
        bass_->BASS_MusicFree(song.module);
        song.module = 0;
    }
}

bool BassMusicInterface::LoadMusic(int id, const std::string& path)
{
    if (bass_ == nullptr)
        return false;
    std::string extension = ExtensionOf(path);
    // Any other extension, or none, is handed to the module loader.
    bool stream = extension == "wav" || extension == "ogg" || extension == "mp3";
    Song song;
    if (!ReadWholeFile(path, song.stream_data))
        return false;
    // The length is passed for modules too: a block of memory carries no size of its own.
    auto size = static_cast<DWORD>(song.stream_data.size());
    if (!stream) {
        if (bass_->mNewerForm)
            song.module = reinterpret_cast<BASS_MusicLoad_t>(bass_->BASS_MusicLoad)(TRUE, song.stream_data.data(), 0,
                                                                                    size, module_flags_, 0);
        else
            song.module = reinterpret_cast<BASS_MusicLoad_older_t>(bass_->BASS_MusicLoad)(TRUE, song.stream_data.data(),
                                                                                          0, size, module_flags_);
        // A loaded module no longer needs the file's bytes, so they are released whether or not
        // the load worked.
        song.stream_data.clear();
        song.stream_data.shrink_to_fit();
        if (song.module == 0)
            return false;
    } else {
        // The stream keeps this address, so the vector must not be resized or copied from here on.
        song.stream = bass_->BASS_StreamCreateFile(TRUE, song.stream_data.data(), 0, size, 0);
        if (song.stream == 0)
            return false;
    }
    // The id is checked only after loading, so a repeated id still needs a readable, valid file to
    // get true.
    auto [it, inserted] = songs_.emplace(id, Song{});
    if (!inserted) {
        // The id keeps its first song; the second one's handles and bytes are given back at once.
        FreeSong(song);
        return true;
    }
    // Moving the vector hands over its buffer at the same address, which keeps the stream's
    // pointer valid. Song has no destructor of its own, so the handles left in the local copy are
    // not freed.
    it->second = std::move(song);
    return true;
}

void BassMusicInterface::StartModule(const Song& song, int offset, DWORD flags)
{
    // The position and flags are set while the channel is stopped, and playing with FALSE then
    // starts from that position instead of the beginning.
    bass_->BASS_ChannelStop(song.module);
    bass_->BASS_ChannelSetPosition(song.module, OrderPosition(offset));
    bass_->BASS_ChannelSetFlags(song.module, flags);
    bass_->BASS_ChannelPlay(song.module, FALSE);
}

void BassMusicInterface::StartStream(const Song& song, int offset, bool no_loop)
{
    bass_->BASS_ChannelSetFlags(song.stream, no_loop ? 0 : BASS_SAMPLE_LOOP);
    // An offset of -1 continues from the current position; any other value restarts. For 4096 the
    // stream restarts and is then moved to 4096, so the move has to come after the play call,
    // whose restart would undo it.
    bass_->BASS_ChannelPlay(song.stream, offset != -1 ? TRUE : FALSE);
    if (offset > 0)
        bass_->BASS_ChannelSetPosition(song.stream, static_cast<QWORD>(offset));
}

void BassMusicInterface::PlayMusic(int id, int offset, bool no_loop)
{
    Song* song = Find(id);
    if (song == nullptr)
        return;
    // Playing starts at the song's maximum at once and cancels a running fade.
    song->volume = song->max_volume;
    song->fade_speed = 0.0;
    song->stop_when_faded = no_loop;
    ApplyVolume(*song);
    bass_->BASS_ChannelStop(song->Channel());
    if (song->module != 0) {
        DWORD loop = no_loop ? 0 : BASS_SAMPLE_LOOP;
        StartModule(*song, offset, bass_->mNewerForm ? 0x8200 | loop : loop);
    } else {
        StartStream(*song, offset, no_loop);
    }
}

void BassMusicInterface::StopMusic(int id)
{
    Song* song = Find(id);
    if (song == nullptr)
        return;
    // Only the stored volume drops to 0, which is where a later FadeIn starts; PlayMusic goes back
    // to max_volume.
    song->volume = 0.0;
    bass_->BASS_ChannelStop(song->Channel());
}

void BassMusicInterface::PauseMusic(int id)
{
    if (Song* song = Find(id))
        bass_->BASS_ChannelPause(song->Channel());
}

void BassMusicInterface::ResumeMusic(int id)
{
    if (Song* song = Find(id))
        bass_->BASS_ChannelPlay(song->Channel(), FALSE);
}

void BassMusicInterface::StopAllMusic()
{
    if (bass_ == nullptr)
        return;
    for (auto& [id, song] : songs_) {
        song.volume = 0.0;
        bass_->BASS_ChannelStop(song.Channel());
    }
}

void BassMusicInterface::UnloadMusic(int id)
{
    Song* song = Find(id);
    if (song == nullptr)
        return;
    // Stopping looks the id up again, so it must come before the erase, after which song points to
    // nothing.
    StopMusic(id);
    FreeSong(*song);
    songs_.erase(id);
}

void BassMusicInterface::UnloadAllMusic()
{
    if (bass_ == nullptr)
        return;
    StopAllMusic();
    for (auto& [id, song] : songs_)
        FreeSong(song);
    songs_.clear();
}

void BassMusicInterface::PauseAllMusic()
{
    if (bass_ == nullptr)
        return;
    // Stopped songs are passed over, so ResumeAllMusic does not start them later.
    for (auto& [id, song] : songs_)
        if (bass_->BASS_ChannelIsActive(song.Channel()) == BASS_ACTIVE_PLAYING)
            bass_->BASS_ChannelPause(song.Channel());
}

void BassMusicInterface::ResumeAllMusic()
{
    if (bass_ == nullptr)
        return;
    // Goes by the channel's state, so a song paused alone through PauseMusic is resumed too.
    for (auto& [id, song] : songs_)
        if (bass_->BASS_ChannelIsActive(song.Channel()) == BASS_ACTIVE_PAUSED)
            bass_->BASS_ChannelPlay(song.Channel(), FALSE);
}

void BassMusicInterface::FadeIn(int id, int offset, double speed, bool no_loop)
{
    Song* song = Find(id);
    if (song == nullptr)
        return;
    song->fade_speed = speed;
    song->stop_when_faded = no_loop;
    bass_->BASS_ChannelStop(song->Channel());
    // The fade rises from where the volume is: 0 after a stop, the playing level otherwise.
    ApplyVolume(*song);
    if (song->module != 0) {
        // With -1 the module restarts from its beginning and keeps the flags it already has.
        if (offset == -1) {
            bass_->BASS_ChannelPlay(song->module, TRUE);
        } else {
            DWORD loop = no_loop ? 0 : BASS_SAMPLE_LOOP;
            StartModule(*song, offset, bass_->mNewerForm ? 0x200 | loop : loop);
        }
    } else {
        StartStream(*song, offset, no_loop);
    }
}

void BassMusicInterface::FadeOut(int id, bool stop, double speed)
{
    Song* song = Find(id);
    if (song == nullptr)
        return;
    // The sign gives the direction: FadeOut takes a positive speed and stores it negated. Nothing
    // is heard until Update steps the fade.
    song->fade_speed = -speed;
    song->stop_when_faded = stop;
}

void BassMusicInterface::FadeOutAll(bool stop, double speed)
{
    if (bass_ == nullptr)
        return;
    for (auto& [id, song] : songs_) {
        song.fade_speed = -speed;
        song.stop_when_faded = stop;
    }
}

void BassMusicInterface::SetSongVolume(int id, double volume)
{
    Song* song = Find(id);
    if (song == nullptr)
        return;
    song->volume = volume;
    ApplyVolume(*song);
}

void BassMusicInterface::SetSongMaxVolume(int id, double volume)
{
    Song* song = Find(id);
    if (song == nullptr)
        return;
    song->max_volume = volume;
    // Only lowers the volume: a maximum of 0.5 cuts 0.8 to 0.5 but leaves 0.3 alone, and raising
    // the maximum does not make the song louder.
    song->volume = std::min(volume, song->volume);
    ApplyVolume(*song);
}

bool BassMusicInterface::IsPlaying(int id)
{
    Song* song = Find(id);
    // A paused song answers false.
    return song != nullptr && bass_->BASS_ChannelIsActive(song->Channel()) == BASS_ACTIVE_PLAYING;
}

void BassMusicInterface::SetVolume(double volume)
{
    if (bass_ == nullptr)
        return;
    if (bass_->mNewerForm) {
        bass_->BASS_SetConfig(BASS_CONFIG_GVOL_MUSIC, Percent(volume));
        bass_->BASS_SetConfig(BASS_CONFIG_GVOL_STREAM, Percent(volume));
    } else if (bass_->BASS_SetGlobalVolumes != nullptr) {
        // With the scale of 40, a volume of 0.5 sends 20 for all three values.
        int v = static_cast<int>(volume_scale_ * volume);
        bass_->BASS_SetGlobalVolumes(v, v, v);
    }
}

void BassMusicInterface::SetSongAttribute(int id, double value)
{
    if (Song* song = Find(id))
        bass_->BASS_MusicSetAttribute(song->Channel(), 0, Percent(value));
}

void BassMusicInterface::Update()
{
    if (bass_ == nullptr)
        return;
    for (auto& [id, song] : songs_) {
        // Zero means no fade is running, so such songs cost no library call.
        if (song.fade_speed == 0.0)
            continue;
        // Fades advance one step per call, so their pace depends on how often Update is called. A
        // true answer means the song is to stop.
        if (StepSongFade(song))
            bass_->BASS_ChannelStop(song.Channel());
        ApplyVolume(song);
    }
}

double BassMusicInterface::GetSongVolume(int id) const
{
    // No check of bass_ is needed: without the library no song is ever stored.
    auto it = songs_.find(id);
    return it == songs_.end() ? 0.0 : it->second.volume;
}

DWORD BassMusicInterface::GetSongChannel(int id) const
{
    auto it = songs_.find(id);
    return it == songs_.end() ? 0 : it->second.Channel();
}

} // namespace Kite
