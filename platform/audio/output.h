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

// The backend name the testing hook asked for ("" for the normal choice).
std::string backend_override();

// A failure the testing hook arranged for the next call of this kind, or S_OK; taken once.
HRESULT take_injected_failure(testing::Failure call);

} // namespace platform::audio
