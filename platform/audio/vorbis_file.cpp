// Ogg Vorbis decoding through vorbisfile.
#include "platform/audio/vorbis_file.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

namespace platform::audio {

// The library gets the address of this struct as its data source, so the procs below can find the
// caller's source and callbacks again. Both must stay set until ov_clear has run, because it
// closes through them.
struct VorbisFile::State {
    OggVorbis_File file{};
    bool open = false;
    void* source = nullptr;
    VorbisCallbacks callbacks{};
};

namespace {

std::size_t read_proc(void* buffer, std::size_t size, std::size_t count, void* user)
{
    auto* s = static_cast<VorbisFile::State*>(user);
    return s->callbacks.read(buffer, size, count, s->source);
}

int seek_proc(void* user, ogg_int64_t offset, int origin)
{
    auto* s = static_cast<VorbisFile::State*>(user);
    // -1 tells the library that the source cannot seek; it then reads it as a plain stream and
    // cannot give a total length.
    return s->callbacks.seek != nullptr ? s->callbacks.seek(s->source, offset, origin) : -1;
}

int close_proc(void* user)
{
    auto* s = static_cast<VorbisFile::State*>(user);
    return s->callbacks.close != nullptr ? s->callbacks.close(s->source) : 0;
}

long tell_proc(void* user)
{
    auto* s = static_cast<VorbisFile::State*>(user);
    return s->callbacks.tell != nullptr ? s->callbacks.tell(s->source) : -1;
}

} // namespace

VorbisFile::VorbisFile() : state_(std::make_unique<State>()) {}

VorbisFile::~VorbisFile() { clear(); }

bool VorbisFile::open(void* source, const VorbisCallbacks& callbacks)
{
    // A stream that is still open is closed first, even when the new open then fails.
    clear();
    if (callbacks.read == nullptr)
        return false;
    state_->source = source;
    state_->callbacks = callbacks;
    // The library must not close the source when opening fails; it is the caller's then.
    ov_callbacks procs = {read_proc, seek_proc, nullptr, tell_proc};
    // On failure `open` stays false, so clear() neither touches the library's struct nor closes
    // the source.
    if (ov_open_callbacks(state_.get(), &state_->file, nullptr, 0, procs) != 0)
        return false;
    // From here on ov_clear closes the source through close_proc.
    state_->file.callbacks.close_func = close_proc;
    state_->open = true;
    return true;
}

int VorbisFile::channels() const
{
    if (!state_->open)
        return 0;
    vorbis_info* info = ov_info(&state_->file, -1);
    return info != nullptr ? info->channels : 0;
}

long VorbisFile::rate() const
{
    if (!state_->open)
        return 0;
    vorbis_info* info = ov_info(&state_->file, -1);
    return info != nullptr ? info->rate : 0;
}

std::int64_t VorbisFile::pcm_total() { return state_->open ? ov_pcm_total(&state_->file, -1) : -1; }

long VorbisFile::read(char* buffer, int bytes)
{
    if (!state_->open || bytes <= 0)
        return 0;
    int section = 0;
    // The arguments ask for little-endian, two-byte, signed samples. One call may give fewer bytes
    // than asked before the end, so callers loop until 0.
    return ov_read(&state_->file, buffer, bytes, 0, 2, 1, &section);
}

void VorbisFile::clear()
{
    if (state_->open) {
        ov_clear(&state_->file);
        // A second clear(), or the destructor after it, then does nothing.
        state_->open = false;
    }
}

} // namespace platform::audio
