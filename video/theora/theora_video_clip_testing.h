#pragma once
// Test hooks of the Theora clip: the flags the worker sets as it reads, and frames placed in the queue by hand.
#include "video/theora/theora_video_clip.h"

namespace Kite::testing {

struct TheoraClipAccess {
    // As if the reading had wrapped to the start of a looping clip.
    static void set_restarted(TheoraVideoClip& clip, bool on) { clip.restarted_.store(on); }
};

// Claims a free frame and makes it ready with the given time, number and iteration; null when none is free.
inline ClipFrame* queue_ready_frame(TheoraVideoClip& clip, float time, int number = 0, int iteration = 0)
{
    ClipFrame* frame = clip.frame_queue()->claim_empty();
    if (!frame)
        return nullptr;
    frame->mTimeToDisplay = time;
    frame->mFrameNumber = number;
    frame->mIteration = iteration;
    frame->mReady.store(true);
    return frame;
}

} // namespace Kite::testing
