// The loopback device: rendered on demand into memory.
#include "platform/audio/null/null_backend.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>

#include "platform/audio/output.h"
#include "platform/core/clock.h"

namespace platform::audio {

namespace {

// Seconds of sound a headless run keeps, and the most one call renders: after a longer pause the rest counts as
// silence that was not mixed, so a jump of the clock cannot stall the caller.
constexpr std::size_t default_window_frames = std::size_t(NullBackend::rate) * 20;
constexpr std::uint64_t max_render_frames = std::uint64_t(NullBackend::rate) * 60;
// At 44100 Hz one block is about 93 ms. Feeders are asked once before each block, so a stream
// needs at least that much queued to play through it without a gap.
constexpr std::size_t chunk_frames = 4096;

// Whole seconds and the remainder are converted apart, because ns * rate would overflow 64 bits
// after less than five days. For 1.5 s: 44100 + 500000000 * 44100 / 1000000000 = 66150 frames.
std::uint64_t frames_at(std::uint64_t ns)
{
    return ns / 1000000000u * NullBackend::rate + ns % 1000000000u * NullBackend::rate / 1000000000u;
}

} // namespace

// Takes over the device and the context, which the destructor releases. Frame 0 is the clock's
// time at this moment.
NullBackend::NullBackend(ALCdevice* device, ALCcontext* context, void* render)
    : device_(device), context_(context), render_(render), start_ns_(clock().now_ns()),
      window_frames_(default_window_frames)
{
}

NullBackend::~NullBackend()
{
    // A context must not be current when it is destroyed, and the device closes only once its
    // context is gone.
    if (alcGetCurrentContext() == context_)
        alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
    alcCloseDevice(device_);
}

void NullBackend::catch_up()
{
    std::uint64_t now = clock().now_ns();
    std::uint64_t target = now > start_ns_ ? frames_at(now - start_ns_) : 0;
    // A clock that stood still or went back renders nothing, and the subtraction below cannot
    // wrap.
    if (target <= end_frame_)
        return;
    std::uint64_t missing = target - end_frame_;
    // After a jump of 90 s, 3969000 frames are missing: the oldest 1323000 are skipped and 2646000
    // are rendered. The ring gets at most a window of silence for the skipped part, but end_frame_
    // advances by all of it, so frame numbers stay in step with the clock.
    if (missing > max_render_frames) {
        append_silence(static_cast<std::size_t>(std::min<std::uint64_t>(missing - max_render_frames, window_frames_)));
        end_frame_ += missing - max_render_frames;
        missing = max_render_frames;
    }
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(render_);
    float chunk[chunk_frames * 2];
    while (missing > 0) {
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(missing, chunk_frames));
        // Streams are topped up block by block, as a device's mixer would pull them.
        feed_all();
        render(device_, chunk, static_cast<ALCsizei>(n));
        append(chunk, n);
        end_frame_ += n;
        missing -= n;
    }
}

void NullBackend::append(const float* samples, std::size_t frames)
{
    if (ring_.empty())
        return;
    for (std::size_t i = 0; i < frames; ++i) {
        // While the ring fills, this is the first free slot. Once it is full, it is the oldest
        // frame's slot, which is overwritten before the head moves on. With a window of 4 and the
        // head at 0, the fifth frame goes to slot 0 and the head becomes 1.
        std::size_t slot = (ring_head_ + ring_count_) % window_frames_;
        ring_[slot * 2] = samples[i * 2];
        ring_[slot * 2 + 1] = samples[i * 2 + 1];
        if (ring_count_ < window_frames_)
            ++ring_count_;
        else
            ring_head_ = (ring_head_ + 1) % window_frames_;
    }
}

void NullBackend::append_silence(std::size_t frames)
{
    if (ring_.empty())
        return;
    static const float zeros[chunk_frames * 2] = {};
    while (frames > 0) {
        std::size_t n = std::min(frames, chunk_frames);
        append(zeros, n);
        frames -= n;
    }
}

std::vector<float> NullBackend::since(std::uint64_t from) const
{
    std::uint64_t first = end_frame_ - ring_count_;
    // Frames already overwritten, or not yet rendered, are left out. With end_frame_ 1000 and 300
    // frames held, a start of 500 becomes 700 and returns all 300; a start of 900 returns 100
    // after skipping 200.
    from = std::clamp(from, first, end_frame_);
    std::size_t count = static_cast<std::size_t>(end_frame_ - from);
    std::size_t skip = ring_count_ - count;
    std::vector<float> out(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t slot = (ring_head_ + skip + i) % window_frames_;
        out[i * 2] = ring_[slot * 2];
        out[i * 2 + 1] = ring_[slot * 2 + 1];
    }
    return out;
}

void NullBackend::listen()
{
    if (ring_.empty())
        ring_.assign(window_frames_ * 2, 0.0f);
}

void NullBackend::set_window_frames(std::size_t frames)
{
    // At least one frame, as the ring's slots are taken modulo this size. What the ring held is
    // dropped, since its slots have no meaning under another size.
    window_frames_ = std::max<std::size_t>(frames, 1);
    if (!ring_.empty())
        ring_.assign(window_frames_ * 2, 0.0f);
    ring_head_ = 0;
    ring_count_ = 0;
}

std::unique_ptr<Backend> make_null_backend()
{
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback"))
        return nullptr;
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    void* render = alcGetProcAddress(nullptr, "alcRenderSamplesSOFT");
    if (open == nullptr || render == nullptr)
        return nullptr;
    ALCdevice* device = open(nullptr);
    if (device == nullptr)
        return nullptr;
    // Without effect sends, as on the real device (see openal_backend.cpp).
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                 ALC_STEREO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT,
                                 ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY,
                                 NullBackend::rate,
                                 ALC_HRTF_SOFT,
                                 ALC_FALSE,
                                 ALC_OUTPUT_LIMITER_SOFT,
                                 ALC_FALSE,
                                 ALC_MAX_AUXILIARY_SENDS,
                                 0,
                                 0};
    // Two floats a frame at this rate is the layout that catch_up's block and the ring expect.
    ALCcontext* context = alcCreateContext(device, attributes);
    if (context == nullptr) {
        alcCloseDevice(device);
        return nullptr;
    }
    return std::make_unique<NullBackend>(device, context, render);
}

} // namespace platform::audio
