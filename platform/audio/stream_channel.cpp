// A streamed channel over AL buffer queueing.
#include "platform/audio/stream_channel.h"

#include <vector>

namespace platform::audio {

namespace {

// Frames per queued buffer: each is longer than a block the null device renders, so that a queue topped up
// before every block never runs dry.
constexpr std::size_t buffer_frames = 8192;

} // namespace

// The source must not be null, as it is asked for its channels and rate before the body runs. When
// there is no backend or AL refuses, the channel stays without an AL source, and the other methods
// test for that.
StreamChannel::StreamChannel(std::unique_ptr<PcmSource> source)
    : source_(std::move(source)), channels_(source_->channels()), rate_(source_->rate())
{
    OutputCall call;
    if (call.backend() == nullptr)
        return;
    alGetError();
    alGenSources(1, &al_source_);
    if (alGetError() != AL_NO_ERROR) {
        al_source_ = 0;
        return;
    }
    alGenBuffers(4, buffers_);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteSources(1, &al_source_);
        al_source_ = 0;
        return;
    }
    alSourcei(al_source_, AL_SOURCE_RELATIVE, AL_TRUE);
    for (ALuint b : buffers_)
        free_.push_back(b);
    // Registered last, when source and buffers exist; the early returns above leave nothing to
    // unregister.
    add_feeder(this);
}

StreamChannel::~StreamChannel()
{
    OutputCall call;
    if (al_source_ == 0)
        return;
    // Unregistered first, so that the channel is not fed while its AL objects go away.
    remove_feeder(this);
    alSourceStop(al_source_);
    alSourcei(al_source_, AL_BUFFER, 0);
    alDeleteSources(1, &al_source_);
    alDeleteBuffers(4, buffers_);
}

// Decodes up to buffer_frames into one buffer, queues it and notes which source frames it holds.
// Take a looping source of 10000 frames: the second buffer starts at 8192, reads 1808 frames,
// wraps with wrap_at 1808 and takes 6384 more from the start, leaving decoded_ at 6384.
bool StreamChannel::fill(ALuint buffer)
{
    std::size_t width = static_cast<std::size_t>(channels_);
    std::vector<std::int16_t> samples(buffer_frames * width);
    Queued entry{buffer, decoded_, 0, -1};
    std::size_t have = 0;
    bool wrapped = false;
    while (have < buffer_frames) {
        std::size_t n = source_->read(samples.data() + have * width, buffer_frames - have);
        have += n;
        decoded_ += n;
        if (have == buffer_frames)
            break;
        // A short read is not the end; only a read of 0 frames is.
        if (n > 0)
            continue;
        // The end of the source: once round again when looping (and only once per buffer, so that an empty or
        // unreadable source cannot spin).
        if (!looping_ || wrapped || !source_->seek(0)) {
            source_ended_ = true;
            break;
        }
        wrapped = true;
        entry.wrap_at = static_cast<std::int64_t>(have);
        decoded_ = 0;
    }
    // Nothing was queued, so the caller must keep the buffer in its free list. A partly filled
    // buffer is queued at its true length.
    if (have == 0)
        return false;
    alBufferData(buffer, channels_ == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, samples.data(),
                 static_cast<ALsizei>(have * width * sizeof(std::int16_t)), rate_);
    alSourceQueueBuffers(al_source_, 1, &buffer);
    entry.frames = have;
    queued_.push_back(entry);
    return true;
}

void StreamChannel::refill()
{
    while (!free_.empty() && !source_ended_) {
        // The buffer leaves the free list only after fill has queued it, so each buffer is in
        // exactly one of free_ and queued_.
        if (!fill(free_.front()))
            break;
        free_.pop_front();
    }
}

// Stopping and detaching makes AL release the whole queue, which has to happen before the buffers
// can be filled again. decoded_ and source_ended_ are left for the caller to set.
void StreamChannel::flush()
{
    alSourceStop(al_source_);
    alSourcei(al_source_, AL_BUFFER, 0);
    for (const Queued& q : queued_)
        free_.push_back(q.buffer);
    queued_.clear();
}

// AL counts the offset from the head of its queue, played buffers included, so queued_ must mirror
// that queue exactly. In the example at fill, 2000 frames into the second buffer lie past wrap_at
// 1808, and the result is frame 192.
std::uint64_t StreamChannel::heard_frame() const
{
    ALint offset = 0;
    alGetSourcei(al_source_, AL_SAMPLE_OFFSET, &offset);
    std::uint64_t left = offset > 0 ? static_cast<std::uint64_t>(offset) : 0;
    for (const Queued& q : queued_) {
        if (left < q.frames) {
            if (q.wrap_at >= 0 && left >= static_cast<std::uint64_t>(q.wrap_at))
                return left - static_cast<std::uint64_t>(q.wrap_at);
            return q.start + left;
        }
        left -= q.frames;
    }
    return decoded_;
}

// Takes back played buffers, refills them and notices the end. It opens no OutputCall itself;
// state() calls it inside one.
void StreamChannel::feed()
{
    if (al_source_ == 0 || state_ != State::playing)
        return;
    ALint processed = 0;
    alGetSourcei(al_source_, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0 && !queued_.empty(); --processed) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(al_source_, 1, &buffer);
        // AL releases buffers in the order they were queued, so the front entry is the one just
        // taken back.
        queued_.pop_front();
        free_.push_back(buffer);
    }
    refill();
    ALint al_state = AL_STOPPED;
    alGetSourcei(al_source_, AL_SOURCE_STATE, &al_state);
    if (al_state == AL_PLAYING)
        return;
    if (!queued_.empty()) {
        alSourcePlay(al_source_); // ran dry before it was topped up: go on with what is queued now
        return;
    }
    // Heard to the end: the next play starts again from the start.
    state_ = State::stopped;
    source_->seek(0);
    decoded_ = 0;
    source_ended_ = false;
}

void StreamChannel::play(bool restart)
{
    OutputCall call;
    if (al_source_ == 0)
        return;
    // A restart drops what is queued and goes to frame 0. Otherwise a paused channel resumes its
    // queue, and a stopped one decodes from where stop or seek left the source.
    if (restart) {
        flush();
        source_->seek(0);
        decoded_ = 0;
        source_ended_ = false;
    } else if (state_ == State::playing) {
        return;
    } else if (state_ == State::paused && !queued_.empty()) {
        alSourcePlay(al_source_);
        state_ = State::playing;
        return;
    }
    refill();
    if (queued_.empty()) {
        state_ = State::stopped;
        return;
    }
    alSourcePlay(al_source_);
    state_ = State::playing;
}

void StreamChannel::pause()
{
    OutputCall call;
    if (al_source_ == 0 || state_ != State::playing)
        return;
    alSourcePause(al_source_);
    state_ = State::paused;
}

void StreamChannel::stop()
{
    OutputCall call;
    if (al_source_ == 0 || state_ == State::stopped)
        return;
    // Must be read before flush empties the queue. The source has decoded ahead by up to four
    // buffers, 32768 frames, so it is moved back to the frame last heard, where the next play goes
    // on.
    std::uint64_t at = heard_frame();
    flush();
    if (source_->seek(at)) {
        decoded_ = at;
    } else {
        source_->seek(0);
        decoded_ = 0;
    }
    source_ended_ = false;
    state_ = State::stopped;
}

StreamChannel::State StreamChannel::state()
{
    OutputCall call;
    // Feeding first lets a sound that has just run out be reported as stopped.
    feed();
    return state_;
}

void StreamChannel::set_looping(bool looping)
{
    OutputCall call;
    // Read by fill when it meets the end of the source; buffers already queued stay as they are.
    looping_ = looping;
}

void StreamChannel::set_gain(float gain)
{
    OutputCall call;
    if (al_source_ != 0)
        alSourcef(al_source_, AL_GAIN, gain < 0 ? 0.0f : gain);
}

void StreamChannel::set_pitch(float pitch)
{
    OutputCall call;
    // A pitch of 0 or less is ignored and the former one stays.
    if (al_source_ != 0 && pitch > 0)
        alSourcef(al_source_, AL_PITCH, pitch);
}

// Queued sound belongs to the old place and is dropped first. A stopped channel only remembers the
// new place, a paused one is refilled but stays silent, and a playing one goes on at once. If the
// source cannot go there, it returns to the start.
bool StreamChannel::seek(std::uint64_t frame)
{
    OutputCall call;
    if (al_source_ == 0)
        return false;
    flush();
    bool ok = source_->seek(frame);
    decoded_ = ok ? frame : 0;
    if (!ok)
        source_->seek(0);
    source_ended_ = false;
    if (state_ != State::stopped) {
        refill();
        // With nothing left to play after the new place, the state stays playing until the next
        // feed finds the queue empty and ends it.
        if (state_ == State::playing && !queued_.empty())
            alSourcePlay(al_source_);
    }
    return ok;
}

bool StreamChannel::seek_order(int order)
{
    OutputCall call;
    if (al_source_ == 0)
        return false;
    flush();
    bool ok = source_->seek_order(order);
    // After a jump to an order the frame count begins at 0 again, so position() counts from the
    // start of that order.
    decoded_ = 0;
    source_ended_ = false;
    if (state_ != State::stopped) {
        refill();
        if (state_ == State::playing && !queued_.empty())
            alSourcePlay(al_source_);
    }
    return ok;
}

std::uint64_t StreamChannel::position()
{
    OutputCall call;
    // With nothing queued, the next frame to decode is also the next one to be heard.
    if (al_source_ == 0 || queued_.empty())
        return decoded_;
    return heard_frame();
}

} // namespace platform::audio
