// The "fmod.dll" table: samples on numbered AL sources, modules as streamed channels of the audio layer.
#include "platform/libs/fmod/fmod_library.h"

#include <AL/al.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/audio/output.h"
#include "platform/audio/stream_channel.h"
#include "platform/libs/fmod/fmod_library_testing.h"
#include "platform/module/loader.h"

// Implements the library as plain functions over one shared state object: samples and modules live
// in maps keyed by the pointer the caller holds, and channels map a number to an AL source. Calls
// that touch this state take its lock, and a handle or channel number is looked up there before
// use. A sample's bytes stay in memory and reach AL only when PlaySound finds them changed, so
// loading, locking and unlocking make no AL calls. Modules skip that path and pass their commands
// to a StreamChannel. The entry points are registered by name during static initialisation, and
// again whenever a test hides or restores one.
struct FSOUND_SAMPLE {
    std::vector<std::uint8_t> bytes;
    unsigned int mode = FSOUND_16BITS | FSOUND_STEREO;
    int frequency = 44100;
    int loop_start = 0;
    int loop_end = 0;
    ALuint buffer = 0;
    // Starts true so that the first play uploads; Unlock sets it again, and only a successful
    // upload clears it.
    bool dirty = true; // the bytes changed since they were last sent to AL

    // The size of one sample across its channels: 16-bit stereo gives 2 * 2 = 4 bytes, 8-bit mono
    // 1 * 1 = 1. Without the 8-bit or mono bit in the mode, 16-bit and stereo are assumed.
    std::size_t frame_bytes() const
    {
        return std::size_t((mode & FSOUND_8BITS) != 0 ? 1 : 2) * ((mode & FSOUND_MONO) != 0 ? 1 : 2);
    }
};

// Owns the stream of one loaded song. LoadSong sets the stream before the module enters the map,
// so the FMUSIC calls use it without a null check.
struct FMUSIC_MODULE {
    std::unique_ptr<platform::audio::StreamChannel> stream;
};

namespace platform {

namespace {

using audio::OutputCall;
using audio::StreamChannel;

// The largest size Alloc accepts; it also keeps the byte count within ALsizei when upload casts
// it.
constexpr std::size_t max_sample_bytes = 0x0FFFFFFF;

// One numbered channel. The source is created on the channel's first play and kept for reuse until
// FSOUND_Close.
struct SampleChannel {
    // Not owned. It stays set after a sound stops, because the source still holds the buffer;
    // detach clears it.
    FSOUND_SAMPLE* sample = nullptr;
    ALuint source = 0;
};

// All state of the library. The helpers below do not take the lock themselves, so their callers
// must hold it.
struct Fmod {
    std::recursive_mutex lock;
    bool initialised = false;
    // The key is the handle given to the caller and the value owns the object, so erasing an entry
    // ends the handle's life.
    std::map<FSOUND_SAMPLE*, std::unique_ptr<FSOUND_SAMPLE>> samples;
    std::map<FMUSIC_MODULE*, std::unique_ptr<FMUSIC_MODULE>> modules;
    std::map<int, SampleChannel> channels;
    // Entry names that register_fmod_table leaves without an address. FSOUND_Close does not clear
    // them.
    std::set<std::string> hidden;
};

// Never destroyed: what the library holds stays reachable until FSOUND_Close.
Fmod& fmod()
{
    // Built on first use, so the registration that runs during static initialisation finds it
    // ready.
    static Fmod& instance = *new Fmod;
    return instance;
}

// Checks a handle by looking up the pointer's value without reading through it, so null or a
// pointer not in the map gives null instead of a bad access.
FSOUND_SAMPLE* sample_of(FSOUND_SAMPLE* sample)
{
    return sample != nullptr && fmod().samples.count(sample) != 0 ? sample : nullptr;
}

// The same check for modules: each FMUSIC call that takes a module goes through it before touching
// the stream.
FMUSIC_MODULE* module_of(FMUSIC_MODULE* module)
{
    return module != nullptr && fmod().modules.count(module) != 0 ? module : nullptr;
}

// Gives null for a number that was never played, as well as for an entry without a source.
// PlaySound's search for a free channel relies on this to end.
SampleChannel* channel_of(int channel)
{
    auto it = fmod().channels.find(channel);
    return it == fmod().channels.end() || it->second.source == 0 ? nullptr : &it->second;
}

ALint source_state(ALuint source)
{
    // If the query fails, state keeps this value and the source counts as stopped.
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

// Frees the source from its buffer but keeps the source. The stop must come first, since AL
// refuses to change the buffer of a playing or paused source.
void detach(SampleChannel& channel)
{
    alSourceStop(channel.source);
    alSourcei(channel.source, AL_BUFFER, 0);
    channel.sample = nullptr;
}

// Sends a sample's bytes to AL. A buffer that sources hold cannot be refilled, so they let go of it first.
bool upload(FSOUND_SAMPLE& sample)
{
    // An unchanged sample returns here, so several channels can play the same buffer at once
    // without disturbing each other.
    if (!sample.dirty && sample.buffer != 0)
        return true;
    // This cuts off every channel still holding the sample, so replaying a changed sample silences
    // its older sounds.
    for (auto& [number, channel] : fmod().channels)
        if (channel.sample == &sample)
            detach(channel);
    // Clears any earlier error, so that the check below reports only the calls made here.
    alGetError();
    if (sample.buffer == 0)
        alGenBuffers(1, &sample.buffer);
    bool mono = (sample.mode & FSOUND_MONO) != 0;
    bool eight = (sample.mode & FSOUND_8BITS) != 0;
    ALenum format =
        mono ? (eight ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16) : (eight ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16);
    // Rounds down to whole frames, as AL rejects a partial one: 10 bytes of 16-bit stereo give 10
    // / 4 * 4 = 8.
    std::size_t usable = sample.bytes.size() / sample.frame_bytes() * sample.frame_bytes();
    alBufferData(sample.buffer, format, sample.bytes.data(), static_cast<ALsizei>(usable), sample.frequency);
    // On failure dirty stays true, so the next play tries again and reuses the buffer if one was
    // created.
    if (alGetError() != AL_NO_ERROR)
        return false;
    sample.dirty = false;
    return true;
}

// Detaches the channels before deleting the buffer, because AL will not delete a buffer that a
// source still holds. The erase destroys the object, so the pointer must not be used afterwards.
void free_sample(FSOUND_SAMPLE* sample)
{
    for (auto& [number, channel] : fmod().channels)
        if (channel.sample == sample)
            detach(channel);
    if (sample->buffer != 0)
        alDeleteBuffers(1, &sample->buffer);
    fmod().samples.erase(sample);
}

FSOUND_SAMPLE* add_sample(std::unique_ptr<FSOUND_SAMPLE> sample)
{
    // The raw pointer is taken before the move empties the unique_ptr; it serves as both the key
    // and the caller's handle.
    FSOUND_SAMPLE* raw = sample.get();
    fmod().samples[raw] = std::move(sample);
    return raw;
}

// ---------------------------------------------------------------------------------------------------------------
// FSOUND

signed char FSOUND_SetBufferSize(int) { return 1; }

signed char FSOUND_SetHWND(void*) { return 1; }

// A repeated call succeeds without opening the output again. Calls are not counted, so a single
// FSOUND_Close undoes any number of them. A failed open leaves the flag false and may be retried.
signed char FSOUND_Init(int, int, unsigned int)
{
    std::lock_guard guard(fmod().lock);
    if (fmod().initialised)
        return 1;
    if (!audio::open_output())
        return 0;
    fmod().initialised = true;
    return 1;
}

// Does nothing unless initialised. Afterwards the handles given out earlier are no longer in the
// maps, so later calls with them answer failure.
void FSOUND_Close()
{
    std::lock_guard guard(fmod().lock);
    if (!fmod().initialised)
        return;
    {
        // The inner block ends this object's life before close_output runs below; the AL deletions
        // must happen while the output is still open.
        OutputCall call;
        fmod().modules.clear();
        for (auto& [number, channel] : fmod().channels) {
            detach(channel);
            alDeleteSources(1, &channel.source);
        }
        fmod().channels.clear();
        // free_sample erases the entry it is given, so the loop takes the first one afresh each
        // time instead of keeping an iterator.
        while (!fmod().samples.empty())
            free_sample(fmod().samples.begin()->first);
    }
    audio::close_output();
    fmod().initialised = false;
}

// Decodes the whole file into memory; it gives null when the file cannot be read or decoded, or
// holds no samples. The AL buffer is created later, at the first play.
FSOUND_SAMPLE* FSOUND_Sample_Load(int, const char* name, unsigned int, int)
{
    std::lock_guard guard(fmod().lock);
    std::vector<std::uint8_t> bytes;
    if (name == nullptr || !audio::read_file_bytes(name, bytes))
        return nullptr;
    std::unique_ptr<audio::PcmSource> source = audio::open_sampled(std::move(bytes));
    std::vector<std::int16_t> samples;
    if (!source || !audio::read_all(*source, samples) || samples.empty())
        return nullptr;
    auto sample = std::make_unique<FSOUND_SAMPLE>();
    sample->mode = FSOUND_16BITS | (source->channels() == 1 ? FSOUND_MONO : FSOUND_STEREO);
    sample->frequency = source->rate();
    // Two bytes for each 16-bit value: 1000 decoded values take 2000 bytes.
    sample->bytes.resize(samples.size() * 2);
    std::memcpy(sample->bytes.data(), samples.data(), sample->bytes.size());
    return add_sample(std::move(sample));
}

// Creates a silent sample for the caller to fill through Lock and Unlock. The length counts
// frames, not bytes: 1000 frames of 16-bit stereo take 4000 bytes.
FSOUND_SAMPLE* FSOUND_Sample_Alloc(int, int length, unsigned int mode, int frequency, int, int, int)
{
    std::lock_guard guard(fmod().lock);
    auto sample = std::make_unique<FSOUND_SAMPLE>();
    sample->mode = mode;
    sample->frequency = frequency;
    // Dividing the limit instead of multiplying the length avoids overflow; with 4-byte frames the
    // most allowed is 67108863. The mode must be set before this, as frame_bytes reads it.
    if (length <= 0 || frequency <= 0 || std::size_t(length) > max_sample_bytes / sample->frame_bytes())
        return nullptr;
    // Eight-bit AL samples are unsigned with their middle at 0x80, so that value is silence there,
    // while 16-bit silence is 0.
    sample->bytes.assign(std::size_t(length) * sample->frame_bytes(), (mode & FSOUND_8BITS) != 0 ? 0x80 : 0);
    return add_sample(std::move(sample));
}

void FSOUND_Sample_Free(FSOUND_SAMPLE* sample)
{
    std::lock_guard guard(fmod().lock);
    if (sample_of(sample) == nullptr)
        return;
    OutputCall call;
    free_sample(sample);
}

// Hands out a pointer straight into the sample's bytes, with offset and length in bytes. The bytes
// are never resized after creation, so the pointer holds until the sample is freed.
signed char FSOUND_Sample_Lock(FSOUND_SAMPLE* sample, int offset, int length, void** first, void** second,
                               unsigned int* first_length, unsigned int* second_length)
{
    std::lock_guard guard(fmod().lock);
    if (sample_of(sample) == nullptr || offset < 0 || length <= 0 || std::size_t(offset) >= sample->bytes.size())
        return 0;
    // Cuts the range at the end of the sample: offset 90 and length 20 in 100 bytes give 10. The
    // range never wraps round, so the second part is always empty.
    std::size_t n = std::min<std::size_t>(std::size_t(length), sample->bytes.size() - std::size_t(offset));
    if (first != nullptr)
        *first = sample->bytes.data() + offset;
    if (first_length != nullptr)
        *first_length = static_cast<unsigned int>(n);
    if (second != nullptr)
        *second = nullptr;
    if (second_length != nullptr)
        *second_length = 0;
    return 1;
}

signed char FSOUND_Sample_Unlock(FSOUND_SAMPLE* sample, void*, void*, unsigned int, unsigned int)
{
    std::lock_guard guard(fmod().lock);
    if (sample_of(sample) == nullptr)
        return 0;
    // Only marks the change. Sounds already playing keep the old data until PlaySound is next
    // called for this sample.
    sample->dirty = true;
    return 1;
}

signed char FSOUND_Sample_SetLoopPoints(FSOUND_SAMPLE* sample, int start, int end)
{
    std::lock_guard guard(fmod().lock);
    if (sample_of(sample) == nullptr)
        return 0;
    // Stored as given, without a range check; fmod_loop_points reads them back.
    sample->loop_start = start;
    sample->loop_end = end;
    return 1;
}

// Counts frames, as Alloc's length does: 400 bytes of 16-bit stereo give 100.
unsigned int FSOUND_Sample_GetLength(FSOUND_SAMPLE* sample)
{
    std::lock_guard guard(fmod().lock);
    if (sample_of(sample) == nullptr)
        return 0;
    return static_cast<unsigned int>(sample->bytes.size() / sample->frame_bytes());
}

// Only the frequency comes from the sample; the other three are fixed. Outputs passed as null are
// skipped.
signed char FSOUND_Sample_GetDefaults(FSOUND_SAMPLE* sample, int* frequency, int* volume, int* pan, int* priority)
{
    std::lock_guard guard(fmod().lock);
    if (sample_of(sample) == nullptr)
        return 0;
    if (frequency != nullptr)
        *frequency = sample->frequency;
    if (volume != nullptr)
        *volume = 255;
    if (pan != nullptr)
        *pan = 128;
    if (priority != nullptr)
        *priority = 128;
    return 1;
}

unsigned int FSOUND_Sample_GetMode(FSOUND_SAMPLE* sample)
{
    std::lock_guard guard(fmod().lock);
    return sample_of(sample) != nullptr ? sample->mode : 0;
}

// Returns the channel number used, or -1. A given number is taken over even if it is still
// playing, and its old sound is cut off.
int FSOUND_PlaySound(int number, FSOUND_SAMPLE* sample)
{
    std::lock_guard guard(fmod().lock);
    if (!fmod().initialised || sample_of(sample) == nullptr || number < FSOUND_FREE)
        return -1;
    OutputCall call;
    if (number == FSOUND_FREE) {
        number = 0;
        // Takes the lowest number that is unused or stopped. With 0 playing, 1 paused and 2
        // finished, it picks 2; a paused channel counts as busy.
        while (SampleChannel* busy = channel_of(number)) {
            ALint state = source_state(busy->source);
            if (state != AL_PLAYING && state != AL_PAUSED)
                break;
            ++number;
        }
    }
    SampleChannel& channel = fmod().channels[number];
    if (channel.source == 0) {
        alGetError();
        alGenSources(1, &channel.source);
        if (alGetError() != AL_NO_ERROR) {
            // Removes the entry just made, so that no channel without a source stays in the map
            // for FSOUND_Close to handle.
            fmod().channels.erase(number);
            return -1;
        }
        // Places the source relative to the listener, so moving the listener does not change the
        // sound.
        alSourcei(channel.source, AL_SOURCE_RELATIVE, AL_TRUE);
    }
    // Must come before upload and before the new buffer is set, as the source may still be
    // playing.
    detach(channel);
    if (!upload(*sample))
        return -1;
    channel.sample = sample;
    alSourcei(channel.source, AL_BUFFER, static_cast<ALint>(sample->buffer));
    alSourcei(channel.source, AL_LOOPING, (sample->mode & FSOUND_LOOP_NORMAL) != 0 ? AL_TRUE : AL_FALSE);
    // A reused source keeps its old settings, so gain and looping are set anew; callers must apply
    // SetVolume and SetLoopMode after each play.
    alSourcef(channel.source, AL_GAIN, 1.0f);
    alSourcePlay(channel.source);
    return number;
}

signed char FSOUND_StopSound(int number)
{
    std::lock_guard guard(fmod().lock);
    SampleChannel* channel = channel_of(number);
    if (channel == nullptr)
        return 0;
    OutputCall call;
    // The buffer stays attached, but the stopped state already lets the search in PlaySound reuse
    // the channel.
    alSourceStop(channel->source);
    return 1;
}

signed char FSOUND_SetVolume(int number, int volume)
{
    std::lock_guard guard(fmod().lock);
    SampleChannel* channel = channel_of(number);
    if (channel == nullptr)
        return 0;
    OutputCall call;
    // Volume 50 gives gain 0.5; values outside 0..100 are clamped, so 255 gives 1.0.
    alSourcef(channel->source, AL_GAIN, static_cast<float>(std::clamp(volume, 0, 100)) / 100.0f);
    return 1;
}

signed char FSOUND_SetPaused(int number, signed char paused)
{
    std::lock_guard guard(fmod().lock);
    SampleChannel* channel = channel_of(number);
    if (channel == nullptr)
        return 0;
    OutputCall call;
    ALint state = source_state(channel->source);
    // The state checks matter: alSourcePlay on a source that is already playing would restart it,
    // and on a stopped one would replay the sound.
    if (paused != 0 && state == AL_PLAYING)
        alSourcePause(channel->source);
    else if (paused == 0 && state == AL_PAUSED)
        alSourcePlay(channel->source);
    return 1;
}

signed char FSOUND_SetLoopMode(int number, unsigned int mode)
{
    std::lock_guard guard(fmod().lock);
    SampleChannel* channel = channel_of(number);
    if (channel == nullptr)
        return 0;
    OutputCall call;
    alSourcei(channel->source, AL_LOOPING, (mode & FSOUND_LOOP_NORMAL) != 0 ? AL_TRUE : AL_FALSE);
    return 1;
}

signed char FSOUND_IsPlaying(int number)
{
    std::lock_guard guard(fmod().lock);
    SampleChannel* channel = channel_of(number);
    if (channel == nullptr)
        return 0;
    OutputCall call;
    ALint state = source_state(channel->source);
    // A paused sound still counts as playing.
    return state == AL_PLAYING || state == AL_PAUSED ? 1 : 0;
}

FSOUND_STREAM* FSOUND_Stream_OpenFile(const char*, unsigned int, int) { return nullptr; }

signed char FSOUND_Stream_Close(FSOUND_STREAM*) { return 0; }

int FSOUND_Stream_Play(int, FSOUND_STREAM*) { return -1; }

// ---------------------------------------------------------------------------------------------------------------
// FMUSIC

FMUSIC_MODULE* FMUSIC_LoadSong(const char* name)
{
    std::lock_guard guard(fmod().lock);
    std::vector<std::uint8_t> bytes;
    if (!fmod().initialised || name == nullptr || !audio::read_file_bytes(name, bytes))
        return nullptr;
    std::unique_ptr<audio::PcmSource> source = audio::open_module(bytes);
    if (!source)
        return nullptr;
    auto module = std::make_unique<FMUSIC_MODULE>();
    module->stream = std::make_unique<StreamChannel>(std::move(source));
    FMUSIC_MODULE* raw = module.get();
    fmod().modules[raw] = std::move(module);
    return raw;
}

signed char FMUSIC_PlaySong(FMUSIC_MODULE* module)
{
    std::lock_guard guard(fmod().lock);
    if (module_of(module) == nullptr)
        return 0;
    module->stream->play(true);
    return 1;
}

signed char FMUSIC_StopSong(FMUSIC_MODULE* module)
{
    std::lock_guard guard(fmod().lock);
    if (module_of(module) == nullptr)
        return 0;
    module->stream->stop();
    return 1;
}

signed char FMUSIC_SetLooping(FMUSIC_MODULE* module, signed char looping)
{
    std::lock_guard guard(fmod().lock);
    if (module_of(module) == nullptr)
        return 0;
    // Compares with the loop mode instead of testing for non-zero: 2 turns looping on, while 1,
    // the off mode, turns it off.
    module->stream->set_looping(looping == static_cast<signed char>(FSOUND_LOOP_NORMAL));
    return 1;
}

signed char FMUSIC_SetOrder(FMUSIC_MODULE* module, int order)
{
    std::lock_guard guard(fmod().lock);
    if (module_of(module) == nullptr)
        return 0;
    return module->stream->seek_order(order) ? 1 : 0;
}

signed char FMUSIC_SetPaused(FMUSIC_MODULE* module, signed char paused)
{
    std::lock_guard guard(fmod().lock);
    if (module_of(module) == nullptr)
        return 0;
    if (paused != 0)
        module->stream->pause();
    else if (module->stream->state() == StreamChannel::State::paused)
        module->stream->play(false);
    return 1;
}

signed char FMUSIC_SetMasterVolume(FMUSIC_MODULE* module, int volume)
{
    std::lock_guard guard(fmod().lock);
    if (module_of(module) == nullptr)
        return 0;
    module->stream->set_gain(static_cast<float>(std::clamp(volume, 0, 100)) / 100.0f);
    return 1;
}

signed char FMUSIC_IsPlaying(FMUSIC_MODULE* module)
{
    std::lock_guard guard(fmod().lock);
    if (module_of(module) == nullptr)
        return 0;
    return module->stream->state() != StreamChannel::State::stopped ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------------------------
// The table

template <class Fn>
void* fmod_entry(Fn fn)
{
    return reinterpret_cast<void*>(fn);
}

// Builds the full list each time, so a name that is no longer hidden gets its address back. The
// number after @ is the argument size in the 32-bit library: seven arguments of 4 bytes give @28.
void register_fmod_table()
{
    LibraryEntries entries = {
        {"_FSOUND_SetBufferSize@4", fmod_entry(&FSOUND_SetBufferSize)},
        {"_FSOUND_SetHWND@4", fmod_entry(&FSOUND_SetHWND)},
        {"_FSOUND_Init@12", fmod_entry(&FSOUND_Init)},
        {"_FSOUND_Close@0", fmod_entry(&FSOUND_Close)},
        {"_FSOUND_Sample_Load@16", fmod_entry(&FSOUND_Sample_Load)},
        {"_FSOUND_Sample_Alloc@28", fmod_entry(&FSOUND_Sample_Alloc)},
        {"_FSOUND_Sample_Free@4", fmod_entry(&FSOUND_Sample_Free)},
        {"_FSOUND_Sample_Lock@28", fmod_entry(&FSOUND_Sample_Lock)},
        {"_FSOUND_Sample_Unlock@20", fmod_entry(&FSOUND_Sample_Unlock)},
        {"_FSOUND_Sample_SetLoopPoints@12", fmod_entry(&FSOUND_Sample_SetLoopPoints)},
        {"_FSOUND_Sample_GetLength@4", fmod_entry(&FSOUND_Sample_GetLength)},
        {"_FSOUND_Sample_GetDefaults@20", fmod_entry(&FSOUND_Sample_GetDefaults)},
        {"_FSOUND_Sample_GetMode@4", fmod_entry(&FSOUND_Sample_GetMode)},
        {"_FSOUND_PlaySound@8", fmod_entry(&FSOUND_PlaySound)},
        {"_FSOUND_StopSound@4", fmod_entry(&FSOUND_StopSound)},
        {"_FSOUND_SetVolume@8", fmod_entry(&FSOUND_SetVolume)},
        {"_FSOUND_SetPaused@8", fmod_entry(&FSOUND_SetPaused)},
        {"_FSOUND_SetLoopMode@8", fmod_entry(&FSOUND_SetLoopMode)},
        {"_FSOUND_IsPlaying@4", fmod_entry(&FSOUND_IsPlaying)},
        {"_FSOUND_Stream_OpenFile@12", fmod_entry(&FSOUND_Stream_OpenFile)},
        {"_FSOUND_Stream_Close@4", fmod_entry(&FSOUND_Stream_Close)},
        {"_FSOUND_Stream_Play@8", fmod_entry(&FSOUND_Stream_Play)},
        {"_FMUSIC_LoadSong@4", fmod_entry(&FMUSIC_LoadSong)},
        {"_FMUSIC_PlaySong@4", fmod_entry(&FMUSIC_PlaySong)},
        {"_FMUSIC_StopSong@4", fmod_entry(&FMUSIC_StopSong)},
        {"_FMUSIC_SetLooping@8", fmod_entry(&FMUSIC_SetLooping)},
        {"_FMUSIC_SetOrder@8", fmod_entry(&FMUSIC_SetOrder)},
        {"_FMUSIC_SetPaused@8", fmod_entry(&FMUSIC_SetPaused)},
        {"_FMUSIC_SetMasterVolume@8", fmod_entry(&FMUSIC_SetMasterVolume)},
        {"_FMUSIC_IsPlaying@4", fmod_entry(&FMUSIC_IsPlaying)},
    };
    // Hidden names stay in the list with a null address.
    for (auto& [name, address] : entries)
        if (fmod().hidden.count(name) != 0)
            address = nullptr;
    register_library("fmod.dll", entries);
}

// Registers the table during static initialisation, before main runs.
[[maybe_unused]] const bool fmod_registered = (register_fmod_table(), true);

} // namespace

namespace testing {

int fmod_sample_count()
{
    std::lock_guard guard(fmod().lock);
    return static_cast<int>(fmod().samples.size());
}

int fmod_module_count()
{
    std::lock_guard guard(fmod().lock);
    return static_cast<int>(fmod().modules.size());
}

bool fmod_loop_points(FSOUND_SAMPLE* sample, int& start, int& end)
{
    std::lock_guard guard(fmod().lock);
    if (sample_of(sample) == nullptr)
        return false;
    start = sample->loop_start;
    end = sample->loop_end;
    return true;
}

void hide_fmod_entry(const std::string& name, bool hidden)
{
    std::lock_guard guard(fmod().lock);
    if (hidden)
        fmod().hidden.insert(name);
    else
        fmod().hidden.erase(name);
    // Registers again at once, so the change takes effect for later lookups.
    register_fmod_table();
}

} // namespace testing

} // namespace platform
