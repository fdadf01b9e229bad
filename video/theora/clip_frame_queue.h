#pragma once
// The ring of frame buffers a Theora clip decodes ahead into. The worker claims free frames and fills them; the
// thread that draws takes ready frames from the front, strictly in queue order, and returns them to the end.
//
// The lock guards the list; the ready and in-use flags are atomic as well, so a frame's picture, time and number
// written by the worker before it becomes ready are seen whole by the thread that draws.
#include <theora/codec.h>

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>

class TheoraVideoClip;

class ClipFrame {
public:
    ClipFrame(TheoraVideoClip* clip, int output_mode);
    ClipFrame(const ClipFrame&) = delete;
    ClipFrame& operator=(const ClipFrame&) = delete;

    // Converts the decoder's three planes in the clip's output mode, then marks the frame ready.
    void convert(const th_img_plane* planes);
    void clear();

    TheoraVideoClip* mClip;
    // Bytes per pixel of the output mode x stride x height, filled with 255 when made.
    std::unique_ptr<std::uint8_t[]> mBuffer;
    std::size_t mBufferSize = 0;
    int mFrameNumber = 0;
    float mTimeToDisplay = 0.0f;
    std::atomic<bool> mReady{false};
    std::atomic<bool> mInUse{false};
    int mIteration = 0;
};

class ClipFrameQueue {
public:
    ClipFrameQueue(int n, TheoraVideoClip* clip);
    ~ClipFrameQueue();
    ClipFrameQueue(const ClipFrameQueue&) = delete;
    ClipFrameQueue& operator=(const ClipFrameQueue&) = delete;

    // Replaces every frame by n new ones sized for the output mode.
    void resize(int n, int output_mode);
    // The first frame not in use, claimed (in use, not ready); null when every frame is in use.
    ClipFrame* claim_empty();
    int count_ready();
    // The first frame when it is ready, else null: frames behind a front that is not ready are not looked at.
    ClipFrame* front_ready();
    // Clears the first frame and moves it to the end.
    void pop_front();
    void reset_all();
    // Read without the lock.
    int size() const { return count_.load(); }

    // The frames in queue order, for inspection (takes the lock for the copy).
    std::list<ClipFrame*> frames();

private:
    std::list<std::unique_ptr<ClipFrame>> frames_;
    std::atomic<int> count_{0};
    TheoraVideoClip* clip_;
    std::mutex lock_;
};
