// The "bass.dll" table: sample streams and tracker modules as streamed channels of the audio layer.
#include "platform/libs/bass/bass_library.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/audio/stream_channel.h"
#include "platform/libs/bass/bass_library_testing.h"
#include "platform/module/loader.h"

namespace platform {

namespace {

using audio::StreamChannel;

// One handle's state. module decides which global volume applies and which free function accepts
// the handle; volume is the channel's own 0 to 100 level, before the global one.
struct Channel {
    bool module = false;
    std::unique_ptr<StreamChannel> stream;
    int volume = 100;
    int pan = 0;
    bool paused_by_stop = false; // paused by BASS_Stop, resumed by BASS_Start
};

// State shared by the entry points, which take lock before touching it. The volumes, the table
// form and the hidden names outlive BASS_Free; the channels do not.
struct Bass {
    std::recursive_mutex lock;
    bool initialised = false;
    std::map<DWORD, std::unique_ptr<Channel>> channels;
    // Handle 0 is never given out, because the load functions return it for failure.
    DWORD next_handle = 1;
    int global_volumes[3] = {100, 100, 100}; // samples, streams, modules
    DWORD buffer_ms = 500;
    bool older = false;
    // Names that register_bass_table() publishes with a null address.
    std::set<std::string> hidden;
};

// Never destroyed: channels are reachable from here until BASS_Free, however late the last user ends.
Bass& bass()
{
    // Built on first use, which lets the table registration run during static initialisation.
    static Bass& instance = *new Bass;
    return instance;
}

// The map keeps ownership: the pointer is good only while the lock is held and until the channel
// is erased.
Channel* find(DWORD handle)
{
    auto it = bass().channels.find(handle);
    return it == bass().channels.end() ? nullptr : it->second.get();
}

// Turns an option into an array index. Clamping keeps the index within the three entries, so an
// option out of range gets the nearest volume; the config calls reject such options before coming
// here.
int& global_volume_of(DWORD option)
{
    return bass().global_volumes[std::clamp<DWORD>(option, BASS_CONFIG_GVOL_SAMPLE, BASS_CONFIG_GVOL_MUSIC) -
                                 BASS_CONFIG_GVOL_SAMPLE];
}

// Multiplies the two percentages: a channel volume of 50 under a global volume of 80 gives a gain
// of 0.4. It must run after either one changes, since the stream holds only the product.
void apply_gain(Channel& channel)
{
    int global = global_volume_of(channel.module ? BASS_CONFIG_GVOL_MUSIC : BASS_CONFIG_GVOL_STREAM);
    channel.stream->set_gain(static_cast<float>(channel.volume / 100.0 * global / 100.0));
}

// Brings channels that already exist in line with a new global volume; later ones pick it up in
// add_channel().
void apply_all_gains()
{
    for (auto& [handle, channel] : bass().channels)
        apply_gain(*channel);
}

// The bytes a load names: a block of memory (its length must be given), or a file from its offset.
bool bytes_of(BOOL memory, const void* file, QWORD offset, QWORD length, std::vector<std::uint8_t>& bytes)
{
    if (file == nullptr)
        return false;
    if (memory) {
        // The size of a memory block cannot be found out here, so a zero length is refused, as is
        // one above 256 MiB.
        if (length == 0 || length > (QWORD(256) << 20))
            return false;
        const auto* start = static_cast<const std::uint8_t*>(file) + offset;
        // The bytes are copied, so the vector does not depend on the caller's block afterwards.
        bytes.assign(start, start + length);
        return true;
    }
    // An offset equal to the file size passes and yields an empty vector, which still counts as
    // success.
    if (!audio::read_file_bytes(static_cast<const char*>(file), bytes) || offset > bytes.size())
        return false;
    // From a 1000-byte file, offset 44 leaves 956 bytes, and a length of 100 then keeps the first
    // 100 of those. Length 0, or one past the end, takes all that remains.
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    if (length != 0 && length < bytes.size())
        bytes.resize(static_cast<std::size_t>(length));
    return true;
}

// Last step of each load: takes over the source, and sets looping and gain before the channel gets
// a handle. A null source gives 0, which the load functions return as their failure.
DWORD add_channel(std::unique_ptr<audio::PcmSource> source, bool module, DWORD flags)
{
    if (!source)
        return 0;
    auto channel = std::make_unique<Channel>();
    channel->module = module;
    channel->stream = std::make_unique<StreamChannel>(std::move(source));
    channel->stream->set_looping((flags & BASS_SAMPLE_LOOP) != 0);
    apply_gain(*channel);
    DWORD handle = bass().next_handle++;
    // The counter wraps after the largest DWORD; 0 is skipped because it means failure.
    if (bass().next_handle == 0)
        bass().next_handle = 1;
    bass().channels[handle] = std::move(channel);
    return handle;
}

// ---------------------------------------------------------------------------------------------------------------
// Entry points

BOOL BASS_Init(int, DWORD, DWORD, HWND, const void*)
{
    // A second call without BASS_Free in between fails and does not open the output again. The
    // device, frequency, flags and window arguments have no effect.
    std::lock_guard guard(bass().lock);
    if (bass().initialised || !audio::open_output())
        return FALSE;
    bass().initialised = true;
    return TRUE;
}

// The older form takes no fifth argument, so the table needs a function with that exact signature.
BOOL BASS_Init_older(int device, DWORD frequency, DWORD flags, HWND window)
{
    return BASS_Init(device, frequency, flags, window, nullptr);
}

BOOL BASS_Free()
{
    std::lock_guard guard(bass().lock);
    if (!bass().initialised)
        return FALSE;
    // Streams are destroyed before the output is closed. next_handle is not reset, so handles from
    // before this call are not handed out again right after the next BASS_Init.
    bass().channels.clear();
    audio::close_output();
    bass().initialised = false;
    return TRUE;
}

BOOL BASS_Stop()
{
    std::lock_guard guard(bass().lock);
    if (!bass().initialised)
        return FALSE;
    for (auto& [handle, channel] : bass().channels) {
        // Only channels playing now are marked, so those the program paused itself stay paused
        // after BASS_Start.
        if (channel->stream->state() == StreamChannel::State::playing) {
            channel->stream->pause();
            channel->paused_by_stop = true;
        }
    }
    return TRUE;
}

BOOL BASS_Start()
{
    std::lock_guard guard(bass().lock);
    if (!bass().initialised)
        return FALSE;
    for (auto& [handle, channel] : bass().channels) {
        // The state is tested again because the channel may have changed since BASS_Stop.
        // play(false) asks to go on without a restart, and the mark is cleared whether or not the
        // channel resumed.
        if (channel->paused_by_stop && channel->stream->state() == StreamChannel::State::paused)
            channel->stream->play(false);
        channel->paused_by_stop = false;
    }
    return TRUE;
}

BOOL BASS_SetConfig(DWORD option, DWORD value)
{
    std::lock_guard guard(bass().lock);
    if (option == BASS_CONFIG_BUFFER) {
        // The value is only kept for BASS_GetConfig to return; no stream is changed.
        bass().buffer_ms = value;
        return TRUE;
    }
    if (option < BASS_CONFIG_GVOL_SAMPLE || option > BASS_CONFIG_GVOL_MUSIC)
        return FALSE;
    // The limit is applied while the value is still unsigned, so a huge DWORD becomes 100 and not
    // a negative int.
    global_volume_of(option) = static_cast<int>(std::min<DWORD>(value, 100));
    apply_all_gains();
    return TRUE;
}

DWORD BASS_GetConfig(DWORD option)
{
    std::lock_guard guard(bass().lock);
    if (option == BASS_CONFIG_BUFFER)
        return bass().buffer_ms;
    // An unknown option gives 0xFFFFFFFF, which no volume can equal, as they stay within 0 to 100.
    if (option < BASS_CONFIG_GVOL_SAMPLE || option > BASS_CONFIG_GVOL_MUSIC)
        return static_cast<DWORD>(-1);
    return static_cast<DWORD>(global_volume_of(option));
}

// The older form's way to set what BASS_SetConfig sets one at a time. Arguments (50, -1, 200) set
// modules to 50, leave samples alone and set streams to 100.
BOOL BASS_SetGlobalVolumes(int music, int sample, int stream)
{
    std::lock_guard guard(bass().lock);
    // -1 leaves a volume as it is.
    auto set = [](DWORD option, int value) {
        if (value >= 0)
            global_volume_of(option) = std::min(value, 100);
    };
    set(BASS_CONFIG_GVOL_MUSIC, music);
    set(BASS_CONFIG_GVOL_SAMPLE, sample);
    set(BASS_CONFIG_GVOL_STREAM, stream);
    apply_all_gains();
    return TRUE;
}

// Refuses every value, so callers see the master volume as not settable.
BOOL BASS_SetVolume(DWORD) { return FALSE; }

BOOL BASS_ChannelStop(DWORD handle)
{
    std::lock_guard guard(bass().lock);
    Channel* channel = find(handle);
    if (channel == nullptr)
        return FALSE;
    channel->stream->stop();
    // Without this, a later BASS_Start could treat the channel as one that BASS_Stop had paused.
    channel->paused_by_stop = false;
    return TRUE;
}

BOOL BASS_ChannelPlay(DWORD handle, BOOL restart)
{
    std::lock_guard guard(bass().lock);
    Channel* channel = find(handle);
    if (channel == nullptr)
        return FALSE;
    channel->stream->play(restart != FALSE);
    channel->paused_by_stop = false;
    // Success is read back from the stream, so a channel that did not start playing reports FALSE.
    return channel->stream->state() == StreamChannel::State::playing ? TRUE : FALSE;
}

BOOL BASS_ChannelPause(DWORD handle)
{
    std::lock_guard guard(bass().lock);
    Channel* channel = find(handle);
    // Pausing a channel that is stopped or already paused is reported as a failure and changes
    // nothing.
    if (channel == nullptr || channel->stream->state() != StreamChannel::State::playing)
        return FALSE;
    channel->stream->pause();
    return TRUE;
}

// Each attribute is handled on its own, so one call can change some and leave others. Frequency
// becomes a pitch relative to the stream's own rate: 22050 on a 44100 stream gives 0.5, after
// limiting the request to 100 to 100000.
BOOL BASS_ChannelSetAttributes(DWORD handle, int frequency, int volume, int pan)
{
    std::lock_guard guard(bass().lock);
    Channel* channel = find(handle);
    if (channel == nullptr)
        return FALSE;
    // -1 (frequency and volume) and -101 (pan) leave an attribute as it is; frequency 0 is the channel's own.
    if (frequency == 0)
        channel->stream->set_pitch(1.0f);
    else if (frequency > 0)
        channel->stream->set_pitch(static_cast<float>(std::clamp(frequency, 100, 100000)) / channel->stream->rate());
    // Only -1 means unchanged; another negative volume, such as -5, is clamped to 0.
    if (volume != -1) {
        channel->volume = std::clamp(volume, 0, 100);
        apply_gain(*channel);
    }
    if (pan != -101)
        channel->pan = std::clamp(pan, -100, 100);
    return TRUE;
}

BOOL BASS_ChannelSetPosition(DWORD handle, QWORD position)
{
    std::lock_guard guard(bass().lock);
    Channel* channel = find(handle);
    if (channel == nullptr)
        return FALSE;
    // For modules the flag bit switches the meaning of position: the low 16 bits are then an order
    // number and not a byte offset.
    if (channel->module && (position & BASS_MUSIC_ORDER_POSITION) != 0)
        return channel->stream->seek_order(static_cast<int>(position & 0xFFFF)) ? TRUE : FALSE;
    // Byte offsets count the 16-bit samples the channel plays.
    QWORD frame_bytes = QWORD(channel->stream->channels()) * 2;
    // A stereo frame is 4 bytes, so byte 176400 is frame 44100. An offset inside a frame rounds
    // down to its start.
    return channel->stream->seek(position / frame_bytes) ? TRUE : FALSE;
}

DWORD BASS_ChannelIsActive(DWORD handle)
{
    std::lock_guard guard(bass().lock);
    Channel* channel = find(handle);
    // An unknown or freed handle reads as stopped, so a caller polling for the end of a sound also
    // finishes.
    if (channel == nullptr)
        return BASS_ACTIVE_STOPPED;
    switch (channel->stream->state()) {
    case StreamChannel::State::playing:
        return BASS_ACTIVE_PLAYING;
    case StreamChannel::State::paused:
        return BASS_ACTIVE_PAUSED;
    default:
        return BASS_ACTIVE_STOPPED;
    }
}

BOOL BASS_ChannelSetFlags(DWORD handle, DWORD flags)
{
    std::lock_guard guard(bass().lock);
    Channel* channel = find(handle);
    if (channel == nullptr)
        return FALSE;
    // Looping follows the one flag both ways: leaving it out turns looping off. Other flags are
    // ignored.
    channel->stream->set_looping((flags & BASS_SAMPLE_LOOP) != 0);
    return TRUE;
}

HMUSIC BASS_MusicLoad(BOOL memory, const void* file, QWORD offset, DWORD length, DWORD flags, DWORD)
{
    std::lock_guard guard(bass().lock);
    std::vector<std::uint8_t> bytes;
    // Memory and file sources both pass through bytes_of() here, so a module in memory is copied,
    // unlike a stream in memory.
    if (!bass().initialised || !bytes_of(memory, file, offset, length, bytes))
        return 0;
    return add_channel(audio::open_module(bytes), true, flags);
}

// Widens the 32-bit offset and passes 0 for the last argument, which the newer form ignores.
HMUSIC BASS_MusicLoad_older(BOOL memory, const void* file, DWORD offset, DWORD length, DWORD flags)
{
    return BASS_MusicLoad(memory, file, offset, length, flags, 0);
}

BOOL BASS_MusicFree(HMUSIC module)
{
    std::lock_guard guard(bass().lock);
    Channel* channel = find(module);
    // A stream's handle is refused here and a module's in BASS_StreamFree, although both kinds
    // share one map and one handle sequence.
    if (channel == nullptr || !channel->module)
        return FALSE;
    bass().channels.erase(module);
    return TRUE;
}

// Changes nothing; the result only tells whether the handle belongs to a module.
BOOL BASS_MusicSetAttribute(DWORD handle, DWORD, DWORD)
{
    std::lock_guard guard(bass().lock);
    Channel* channel = find(handle);
    return channel != nullptr && channel->module ? TRUE : FALSE;
}

HSTREAM BASS_StreamCreateFile(BOOL memory, const void* file, QWORD offset, QWORD length, DWORD flags)
{
    std::lock_guard guard(bass().lock);
    if (!bass().initialised)
        return 0;
    // A stream on a block of memory plays from it: the caller keeps the block until it frees the stream.
    if (memory && file != nullptr) {
        // Same length limits as in bytes_of(), repeated because this path does not go through it.
        if (length == 0 || length > (QWORD(256) << 20))
            return 0;
        return add_channel(audio::open_sampled_in_place(static_cast<const std::uint8_t*>(file) + offset,
                                                        static_cast<std::size_t>(length)),
                           false, flags);
    }
    std::vector<std::uint8_t> bytes;
    // A memory request with a null block also arrives here, and bytes_of() rejects it.
    if (!bytes_of(memory, file, offset, length, bytes))
        return 0;
    return add_channel(audio::open_sampled(std::move(bytes)), false, flags);
}

BOOL BASS_StreamFree(HSTREAM stream)
{
    std::lock_guard guard(bass().lock);
    Channel* channel = find(stream);
    if (channel == nullptr || channel->module)
        return FALSE;
    bass().channels.erase(stream);
    return TRUE;
}

// One function serves all the names in the two lists below, returning 0 to each caller.
DWORD unused_entry() { return 0; }

// ---------------------------------------------------------------------------------------------------------------
// The table

template <class Fn>
void* bass_entry(Fn fn)
{
    // The table stores plain addresses, so the signature is lost: a caller must cast back to the
    // exact type of the function it looks up.
    return reinterpret_cast<void*>(fn);
}

const char* const unused_names[] = {
    "BASS_GetVolume",          "BASS_GetInfo",
    "BASS_GetVersion",         "BASS_ChannelGetAttributes",
    "BASS_ChannelGetPosition", "BASS_ChannelSlideAttributes",
    "BASS_ChannelIsSliding",   "BASS_ChannelGetLevel",
    "BASS_ChannelSetSync",     "BASS_ChannelRemoveSync",
    "BASS_ChannelGetData",     "BASS_FXSetParameters",
    "BASS_FXGetParameters",    "BASS_ChannelSetFX",
    "BASS_ChannelRemoveFX",    "BASS_MusicGetAttribute",
    "BASS_MusicGetOrders",     "BASS_MusicGetOrderPosition",
    "BASS_SampleLoad",         "BASS_SampleFree",
    "BASS_SampleSetInfo",      "BASS_SampleGetInfo",
    "BASS_SampleGetChannel",   "BASS_SampleStop",
    "BASS_ErrorGetCode",
};
// Only the newer form has these.
const char* const newer_unused_names[] = {"BASS_PluginLoad", "BASS_ChannelGetLength", "BASS_ChannelPreBuf"};

// Builds the whole table anew from older and hidden, so it has to be called after either changes.
// Names that belong to one form only get a null address in the other.
void register_bass_table()
{
    Bass& b = bass();
    bool older = b.older;
    LibraryEntries entries = {
        {"BASS_Init", older ? bass_entry(&BASS_Init_older) : bass_entry(&BASS_Init)},
        {"BASS_Free", bass_entry(&BASS_Free)},
        {"BASS_Stop", bass_entry(&BASS_Stop)},
        {"BASS_Start", bass_entry(&BASS_Start)},
        {"BASS_SetGlobalVolumes", older ? bass_entry(&BASS_SetGlobalVolumes) : nullptr},
        {"BASS_SetVolume", bass_entry(&BASS_SetVolume)},
        {"BASS_SetConfig", older ? nullptr : bass_entry(&BASS_SetConfig)},
        {"BASS_GetConfig", older ? nullptr : bass_entry(&BASS_GetConfig)},
        {"BASS_ChannelStop", bass_entry(&BASS_ChannelStop)},
        {"BASS_ChannelPlay", bass_entry(&BASS_ChannelPlay)},
        {"BASS_ChannelPause", bass_entry(&BASS_ChannelPause)},
        {"BASS_ChannelSetAttributes", bass_entry(&BASS_ChannelSetAttributes)},
        {"BASS_ChannelSetPosition", bass_entry(&BASS_ChannelSetPosition)},
        {"BASS_ChannelIsActive", bass_entry(&BASS_ChannelIsActive)},
        {"BASS_ChannelSetFlags", bass_entry(&BASS_ChannelSetFlags)},
        {"BASS_MusicLoad", older ? bass_entry(&BASS_MusicLoad_older) : bass_entry(&BASS_MusicLoad)},
        {"BASS_MusicFree", bass_entry(&BASS_MusicFree)},
        {"BASS_MusicSetAttribute", bass_entry(&BASS_MusicSetAttribute)},
        {"BASS_StreamCreateFile", bass_entry(&BASS_StreamCreateFile)},
        {"BASS_StreamFree", bass_entry(&BASS_StreamFree)},
    };
    // These are added before the hidden names are cleared, so that they can be hidden as well.
    for (const char* name : unused_names)
        entries.emplace_back(name, bass_entry(&unused_entry));
    for (const char* name : newer_unused_names)
        entries.emplace_back(name, older ? nullptr : bass_entry(&unused_entry));
    // A null address is an entry point the library does not have.
    for (auto& [name, address] : entries)
        if (b.hidden.count(name) != 0)
            address = nullptr;
    register_library("bass.dll", entries);
}

// The comma expression makes the registration run during static initialisation, before any entry
// point is looked up through this table.
[[maybe_unused]] const bool bass_registered = (register_bass_table(), true);

} // namespace

namespace testing {

// Hidden names are kept when the form changes, because the rebuilt table applies them again.
void use_bass_older_form(bool older)
{
    std::lock_guard guard(bass().lock);
    bass().older = older;
    register_bass_table();
}

// A name that is not in the table is remembered but has no effect on it.
void hide_bass_entry(const std::string& name, bool hidden)
{
    std::lock_guard guard(bass().lock);
    if (hidden)
        bass().hidden.insert(name);
    else
        bass().hidden.erase(name);
    register_bass_table();
}

// Restores the newer form, no hidden names and full global volumes. Open channels and the
// initialised state are left alone.
void reset_bass_table()
{
    std::lock_guard guard(bass().lock);
    bass().older = false;
    bass().hidden.clear();
    std::fill(std::begin(bass().global_volumes), std::end(bass().global_volumes), 100);
    register_bass_table();
}

// An option out of range is clamped, so it reads the nearest of the three volumes.
int bass_global_volume(DWORD option)
{
    std::lock_guard guard(bass().lock);
    return global_volume_of(option);
}

int bass_channel_count()
{
    std::lock_guard guard(bass().lock);
    return static_cast<int>(bass().channels.size());
}

bool bass_is_module(DWORD handle)
{
    std::lock_guard guard(bass().lock);
    Channel* channel = find(handle);
    return channel != nullptr && channel->module;
}

// Gives the channel's own volume without the global one; -1 cannot be a real volume, so it marks
// an unknown handle.
int bass_channel_volume(DWORD handle)
{
    std::lock_guard guard(bass().lock);
    Channel* channel = find(handle);
    return channel != nullptr ? channel->volume : -1;
}

} // namespace testing

} // namespace platform
