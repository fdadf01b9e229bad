#pragma once
// The services of the audio layer beyond the DirectSound interfaces (platform/dsound/dsound.h).
//
// The master volume stands in for the system's wave-output volume that the sound manager reads and sets
// through the Windows mixer: here it is the layer's own gain over everything it plays, 1.0 at start, kept for
// the whole run and applied to every output that opens.
namespace platform::audio {

double master_volume();
// Clamped to 0..1.
void set_master_volume(double volume);

} // namespace platform::audio
