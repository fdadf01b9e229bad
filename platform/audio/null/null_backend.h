#pragma once
// The loopback device of OpenAL Soft as the output of tests and headless runs: it renders when asked, up to
// the clock's now. Once something asks to hear (listen()), it keeps the last frames heard in a bounded window so
// that tests can read them; a headless run, which never listens, mixes into a scratch block and keeps nothing
// (the window of 20 seconds would be 7 MB of every headless process).
#include <cstdint>
#include <vector>

#include "platform/audio/backend.h"

namespace platform::audio {

class NullBackend final : public Backend {
public:
    static constexpr int rate = 44100;

    NullBackend(ALCdevice* device, ALCcontext* context, void* render);
    ~NullBackend() override;
    const char* name() const override { return "null"; }
    ALCcontext* context() const override { return context_; }
    void catch_up() override;

    // Frames rendered since the device opened.
    std::uint64_t frames() const { return end_frame_; }
    // Interleaved left/right samples from frame `from` to the end, as far as the window still holds them.
    std::vector<float> since(std::uint64_t from) const;
    // Keeps what is rendered from now on in the window (the first call makes it).
    void listen();
    void set_window_frames(std::size_t frames);

private:
    void append(const float* samples, std::size_t frames);
    void append_silence(std::size_t frames);

    ALCdevice* device_;
    ALCcontext* context_;
    void* render_; // alcRenderSamplesSOFT
    std::uint64_t start_ns_;
    std::uint64_t end_frame_ = 0;
    // A ring of interleaved frames, empty until someone listens; the frame at ring_head_ is
    // end_frame_ - ring_count_.
    std::vector<float> ring_;
    std::size_t window_frames_;
    std::size_t ring_head_ = 0;
    std::size_t ring_count_ = 0;
};

} // namespace platform::audio
