#pragma once
// Test hooks of the audio layer: which backend opens, what the null device has rendered, failures to inject,
// and an Ogg Vorbis encoder for making test files.
//
// What was heard is read from the null device: heard_frames() first renders up to the clock's now and tells
// how many frames have been rendered since the output opened; heard_since(f) gives the interleaved left/right
// samples from frame f on (as far as the window still holds them). The window is kept from the first
// heard_frames() of an open output on, so nothing rendered before it can be read. With a ManualClock installed,
// a test plays, advances the clock and reads exactly the frames of that interval.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/types.h"

namespace platform::audio::testing {

// The backend the next output opens with: "null", "openal", or "" for the normal choice.
void use_backend(const std::string& name);
// The name of the open backend, "" while no output is open; and how many DirectSound objects hold it.
std::string active_backend();
int open_outputs();

std::uint64_t heard_frames();
std::vector<float> heard_since(std::uint64_t frame);
// How many seconds of sound the null device keeps once listened to (20 by default); clears what it holds.
void set_window_seconds(double seconds);

enum class Failure { direct_sound_create, create_sound_buffer, duplicate_sound_buffer };
// The next call of that kind fails with the result given.
void fail_next(Failure call, HRESULT result);

// 16-bit samples (interleaved when stereo) encoded as an Ogg Vorbis file with libvorbisenc at high quality.
std::vector<std::uint8_t> encode_ogg(const std::vector<std::int16_t>& samples, int channels, int rate);

} // namespace platform::audio::testing
