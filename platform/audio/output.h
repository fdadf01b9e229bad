#pragma once
// The process-wide output of the DirectSound layer: one backend, one OpenAL context, made current once. The
// first DirectSound object opens it and the last one closes it. Every call into the layer runs as an
// OutputCall: it holds the layer's lock and first brings the output up to the clock's now, so that a change
// made by the call is heard from exactly that moment on.
#include <mutex>
#include <string>

#include "platform/audio/audio_testing.h"
#include "platform/win32/types.h"

namespace platform::audio {

class Backend;

// False when no backend opens (the caller reports DSERR_NODRIVER).
bool open_output();
void close_output();

class OutputCall {
public:
    OutputCall();
    OutputCall(const OutputCall&) = delete;
    OutputCall& operator=(const OutputCall&) = delete;
    // The open backend, or null.
    Backend* backend() const;

private:
    std::unique_lock<std::recursive_mutex> lock_;
};

// Streamed sound is topped up while the output plays: the null device asks every feeder before each block it
// renders, and a real device is asked from a thread of the layer every 20 ms. Feeders run under the layer's
// lock with the output's context current; a feeder is removed before it is destroyed.
class Feeder {
public:
    virtual ~Feeder() = default;
    virtual void feed() = 0;
};
void add_feeder(Feeder* feeder);
void remove_feeder(Feeder* feeder);
// Asks every feeder once (the backends call it).
void feed_all();

// The backend name the testing hook asked for ("" for the normal choice).
std::string backend_override();

// A failure the testing hook arranged for the next call of this kind, or S_OK; taken once.
HRESULT take_injected_failure(testing::Failure call);

} // namespace platform::audio
