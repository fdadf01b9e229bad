/*
 * Recycles a fixed set of picture buffers between a decoding and a drawing thread. A frame goes
 * from free to claimed (in use) to ready (both flags set), and clear makes it free again. The
 * buffers are replaced only by resize; otherwise the same ones go round.
 */
#include "video/theora/clip_frame_queue.h"

#include <theora/codec.h>

#include <cstring>

#include "video/theora/theora_colour.h"
#include "video/theora/theora_video_clip.h"

ClipFrame::ClipFrame(TheoraVideoClip* clip, int output_mode) : mClip(clip)
{
    mBufferSize = static_cast<std::size_t>(theora_bytes_per_pixel(output_mode)) *
                  static_cast<std::size_t>(clip->get_stride()) * static_cast<std::size_t>(clip->get_height());
    mBuffer = std::make_unique<std::uint8_t[]>(mBufferSize);
    std::memset(mBuffer.get(), 255, mBufferSize);
}

void ClipFrame::convert(const th_img_plane* planes)
{
    // The mode is read from the clip at this moment, so the buffer must have been sized for that
    // same mode.
    theora_convert(mClip->get_output_mode(), planes, mBuffer.get(), mClip->get_stride());
    mReady.store(true);
}

void ClipFrame::clear()
{
    mReady.store(false);
    mInUse.store(false);
}

ClipFrameQueue::ClipFrameQueue(int n, TheoraVideoClip* clip) : clip_(clip) { resize(n, clip->get_output_mode()); }

ClipFrameQueue::~ClipFrameQueue()
{
    std::lock_guard<std::mutex> guard(lock_);
    frames_.clear();
}

void ClipFrameQueue::resize(int n, int output_mode)
{
    std::lock_guard<std::mutex> guard(lock_);
    // Destroys the old frames: no pointer from claim_empty or front_ready may still be in use.
    frames_.clear();
    for (int i = 0; i < n; ++i)
        frames_.push_back(std::make_unique<ClipFrame>(clip_, output_mode));
    count_.store(n > 0 ? n : 0);
}

ClipFrame* ClipFrameQueue::claim_empty()
{
    std::lock_guard<std::mutex> guard(lock_);
    for (auto& frame : frames_) {
        // The search runs from the front, so claimed frames keep the order in which they will be
        // shown.
        if (!frame->mInUse.load()) {
            frame->mInUse.store(true);
            frame->mReady.store(false);
            return frame.get();
        }
    }
    return nullptr;
}

int ClipFrameQueue::count_ready()
{
    std::lock_guard<std::mutex> guard(lock_);
    int n = 0;
    for (auto& frame : frames_)
        n += frame->mReady.load() ? 1 : 0;
    return n;
}

ClipFrame* ClipFrameQueue::front_ready()
{
    std::lock_guard<std::mutex> guard(lock_);
    if (frames_.empty() || !frames_.front()->mReady.load())
        return nullptr;
    return frames_.front().get();
}

void ClipFrameQueue::pop_front()
{
    std::lock_guard<std::mutex> guard(lock_);
    if (frames_.empty())
        return;
    frames_.front()->clear();
    // Splicing relinks the list node without moving the frame, so pointers to it stay valid.
    frames_.splice(frames_.end(), frames_, frames_.begin());
}

void ClipFrameQueue::reset_all()
{
    std::lock_guard<std::mutex> guard(lock_);
    for (auto& frame : frames_)
        frame->clear();
}

std::list<ClipFrame*> ClipFrameQueue::frames()
{
    std::lock_guard<std::mutex> guard(lock_);
    std::list<ClipFrame*> out;
    for (auto& frame : frames_)
        out.push_back(frame.get());
    return out;
}
