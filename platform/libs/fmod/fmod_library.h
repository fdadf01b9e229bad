#pragma once
// The FMOD library "fmod.dll" as a table of this process (platform/module/loader.h) over the audio layer. Its
// users look the entry points up by their decorated names ("_FSOUND_Init@12"), as the 32-bit library exports
// them; appframework/sound/fmod_instance.h declares the pointers they are called through.
//
// Samples (FSOUND) are decoded whole when they load (WAV by our own reader, Ogg Vorbis, MP3) and held as
// interleaved signed 16-bit samples, so that Lock hands out their bytes; a sample plays on a numbered channel,
// one AL source each, and any number is a channel (-1 asks for the lowest free one). Tracker modules (FMUSIC) are
// streamed channels of the audio layer. Volumes are 0..100. The library must be initialised (FSOUND_Init) before
// anything plays or a module loads; FSOUND_Close frees every sample, module and channel.
//
// Mode bits: 0x08 8-bit samples (else 16-bit), 0x20 mono (else stereo); loop modes 1 (off) and 2 (normal),
// which FMUSIC_SetLooping takes too. Entry points that nothing calls answer failure (null, 0 or -1).
struct FSOUND_SAMPLE;
struct FSOUND_STREAM;
struct FMUSIC_MODULE;

constexpr int FSOUND_FREE = -1;
constexpr unsigned int FSOUND_LOOP_OFF = 0x01;
constexpr unsigned int FSOUND_LOOP_NORMAL = 0x02;
constexpr unsigned int FSOUND_8BITS = 0x08;
constexpr unsigned int FSOUND_16BITS = 0x10;
constexpr unsigned int FSOUND_MONO = 0x20;
constexpr unsigned int FSOUND_STEREO = 0x40;
