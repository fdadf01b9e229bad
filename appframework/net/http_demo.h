#pragma once
// What the HTTP transfer needs of the application's demo recording and playback. The application base owns the
// demo; it installs its implementation here, so that the transfer (below it in the framework) records each change
// of its result and, during playback, takes its results from the demo instead of the network.
#include "oxlin/utils/bit_buffer.h"

namespace Kite {

class HTTPTransferDemo {
public:
    virtual ~HTTPTransferDemo() = default;
    virtual bool IsPlayingDemo() const = 0;
    virtual bool IsRecordingDemo() const = 0;

    // Playback: the demo's buffer, read past the message's id, when the next message is due now and is the
    // long-id message `message`; null otherwise.
    virtual Buffer* DueDemoMessage(int message) = 0;
    // Playback: the message that DueDemoMessage gave has been read whole.
    virtual void ConsumeDemoMessage() = 0;
    // Playback: the read position of the demo's buffer, and putting it back (a message for another transfer).
    virtual int GetDemoReadPosition() const = 0;
    virtual void SetDemoReadPosition(int bit_position) = 0;

    // Recording: writes the time since the previous message (WriteDemoDelta) and returns the buffer the message
    // goes into.
    virtual Buffer* BeginDemoMessage() = 0;
};

// The demo of the running application, or null (no application, or one without demos).
void SetHTTPTransferDemo(HTTPTransferDemo* demo);
HTTPTransferDemo* GetHTTPTransferDemo();

} // namespace Kite
