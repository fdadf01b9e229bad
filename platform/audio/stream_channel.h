#pragma once
// A streamed channel: one AL source playing a decoded source (pcm_source.h) through a queue of four buffers that
// are refilled as they are played (AL buffer queueing). The output tops the queue up as it plays (Feeder), so a
// long piece of music is decoded a little ahead of what is heard and never held whole.
//
// The channel is stopped, playing or paused. It stops by itself once a source that does not loop has been heard
// to its end. A stopped channel keeps its position: play() without restart goes on from there. Every operation
// runs as a call of the layer (OutputCall); the output must be open while the channel exists.
#include <AL/al.h>

#include <cstdint>
#include <deque>
#include <memory>

#include "platform/audio/output.h"
#include "platform/audio/pcm_source.h"

namespace platform::audio {

class StreamChannel final : public Feeder {
public:
    enum class State { stopped, playing, paused };

    explicit StreamChannel(std::unique_ptr<PcmSource> source);
    ~StreamChannel() override;
    StreamChannel(const StreamChannel&) = delete;
    StreamChannel& operator=(const StreamChannel&) = delete;

    // Starts from the start (restart), else from the current position; a paused channel resumes.
    void play(bool restart);
    void pause();
    void stop();
    State state();
    void set_looping(bool looping);
    bool looping() const { return looping_; }
    void set_gain(float gain);
    // The playback rate over the source's own (1: unchanged).
    void set_pitch(float pitch);
    // Moves to a frame, or to an order of a module; a playing channel goes on playing from there.
    bool seek(std::uint64_t frame);
    bool seek_order(int order);
    // The frame now heard.
    std::uint64_t position();
    int channels() const { return channels_; }
    int rate() const { return rate_; }

    void feed() override;

private:
    struct Queued {
        ALuint buffer;
        std::uint64_t start; // the source frame at the buffer's start
        std::uint64_t frames;
        std::int64_t wrap_at; // where a looping source went back to its start inside the buffer, or -1
    };

    bool fill(ALuint buffer);
    void refill();
    // Takes every buffer off the source; the decoder position is left where it is.
    void flush();
    std::uint64_t heard_frame() const;

    std::unique_ptr<PcmSource> source_;
    int channels_;
    int rate_;
    ALuint al_source_ = 0;
    ALuint buffers_[4] = {};
    std::deque<ALuint> free_;
    std::deque<Queued> queued_;
    std::uint64_t decoded_ = 0; // the source frame the decoder reads next
    bool source_ended_ = false;
    bool looping_ = false;
    State state_ = State::stopped;
};

} // namespace platform::audio
