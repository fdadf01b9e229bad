/*
 * Decodes a Theora stream ahead into a queue of frames and hands out the one due by the clip's
 * clock. Construction checks the headers, measures the duration at the file's tail and reads the
 * headers again, so decoding starts from the front. From then on decode_one_frame fills the queue,
 * while advance, take_frame and release_frame move the clock and empty it. Both sides share the
 * queue, the timer and atomic flags; a non-null worker marks a clip being worked on.
 */
#include "video/theora/theora_video_clip.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/win32.h"
#include "video/image/video_limits.h"
#include "video/theora/theora_clip_state.h"
#include "video/theora/theora_video_manager.h"

namespace {

// Errors carry the player's own source name, as its messages always have.
constexpr const char* clip_source_file = "src/TheoraVideoClip.cpp";
constexpr const char* clip_error_type = "TheoraGenericException";

} // namespace

TheoraVideoClip::TheoraVideoClip(TheoraDataSource* source, int output_mode, int precached_frames,
                                 bool power_of_two_stride)
    : source_(source), state_(std::make_unique<StreamState>()), own_timer_(std::make_unique<TheoraTimer>()),
      precached_frames_(precached_frames), power_of_two_stride_(power_of_two_stride), output_mode_(output_mode),
      requested_output_mode_(output_mode)
{
    timer_ = own_timer_.get();
    name_ = source_ ? source_->Describe() : std::string();
    // Throws on a bad stream; the destructor body, with its wait for the worker, does not run
    // then.
    load();
}

TheoraVideoClip::~TheoraVideoClip()
{
    // The worker uses the timer, the queue and the decoder state, so it must be done before they
    // go.
    wait_for_worker();
    own_timer_.reset();
    timer_ = nullptr;
    queue_.reset();
    state_.reset();
}

void TheoraVideoClip::wait_for_worker()
{
    while (worker.load() != nullptr)
        Sleep(1);
}

void TheoraVideoClip::fail(const std::string& text, int line)
{
    throw _TheoraGenericException(text, clip_error_type, clip_source_file, line);
}

std::uint32_t TheoraVideoClip::fps_numerator() const { return state_->info.fps_numerator; }

void TheoraVideoClip::load()
{
    if (!source_)
        fail("no theora stream found", 625);
    StreamState& s = *state_;
    read_headers();
    if (theora_headers_ == 0)
        fail("no theora stream found", 625);
    // The converters take one chroma sample for each 2 x 2 block of luma samples.
    if (s.info.pixel_fmt != TH_PF_420)
        fail("unsupported pixel format", 628);
    // The decoder allocates its frames for the declared size at once: a header declaring more than any video we
    // play is refused before that.
    if (!Kite::video_size_allowed(s.info.frame_width, s.info.frame_height)) {
        theora_log(name_ + ": frame size " + std::to_string(s.info.frame_width) + " x " +
                   std::to_string(s.info.frame_height) + " is past the player's limit");
        fail("invalid theora stream", 583);
    }
    s.new_decoder();
    if (!s.decoder)
        fail("invalid theora stream", 583);
    width_ = static_cast<int>(s.info.frame_width);
    height_ = static_cast<int>(s.info.frame_height);
    picture_x_ = static_cast<int>(s.info.pic_x);
    picture_y_ = static_cast<int>(s.info.pic_y);
    picture_width_ = static_cast<int>(s.info.pic_width);
    picture_height_ = static_cast<int>(s.info.pic_height);
    // A picture rectangle reaching past the frame is replaced by the whole frame.
    if (picture_x_ + picture_width_ > width_ || picture_y_ + picture_height_ > height_) {
        picture_x_ = picture_y_ = 0;
        picture_width_ = width_;
        picture_height_ = height_;
    }
    stride_ = width_;
    if (power_of_two_stride_) {
        // Doubles up to the first power of two not below the width: 640 gives 1024, 512 stays 512.
        // The size check above keeps the width at 4096 or less, so this cannot overflow.
        stride_ = 1;
        while (stride_ < width_)
            stride_ *= 2;
    }
    // Comes after the stride and height are set, because each ClipFrame sizes its buffer from
    // them.
    queue_ = std::make_unique<ClipFrameQueue>(precached_frames_, this);

    // The duration is the time of the last Theora page, looked for in ever longer tails of the file.
    const int size = source_->GetSize();
    const int serial = s.theora_stream.serialno;
    // For a file of 10000 bytes the tails start at 5904, then 1808, then 0.
    for (int k = 4096; k <= 40960; k += 4096) {
        ogg_sync_reset(&s.sync);
        source_->SeekTo(size > k ? size - k : 0);
        s.feed(source_.get(), k);
        // A tail mostly begins inside a page. pageout answers skipped bytes with a negative
        // result, which would end the loop below, so pageseek moves on to the next possible page
        // start first.
        ogg_sync_pageseek(&s.sync, &s.page);
        while (ogg_sync_pageout(&s.sync, &s.page) > 0) {
            if (ogg_page_serialno(&s.page) != serial)
                continue;
            const ogg_int64_t granule = ogg_page_granulepos(&s.page);
            duration_.store(static_cast<float>(th_granule_time(s.decoder, granule)));
            // Frames count from 0, so a last frame of 299 means 300 frames. Each further page
            // overwrites both values, and the last one read stands.
            frame_count_.store(static_cast<int>(th_granule_frame(s.decoder, granule) + 1));
        }
        if (duration_.load() > 0.0f)
            break;
    }
    if (duration_.load() < 0.0f) {
        theora_log(name_ + ": unable to determine file duration!");
    } else {
        char text[64];
        std::snprintf(text, sizeof text, "%.3f", static_cast<double>(duration_.load()));
        theora_log(name_ + ": file duration is " + text + " seconds");
    }

    // The search used up the sync buffer and moved the file, so the headers are read afresh from
    // byte 0. The count must be 0 again, or read_headers would not accept the Theora stream. The
    // decoder stays, as clear_headers does not touch it.
    s.clear_headers();
    source_->SeekTo(0);
    theora_headers_ = 0;
    read_headers();
    // Later decoders (a rewind, a seek) are made from these headers: they must declare the picture checked above.
    if (s.info.pixel_fmt != TH_PF_420 || static_cast<int>(s.info.frame_width) != width_ ||
        static_cast<int>(s.info.frame_height) != height_)
        fail("invalid theora stream", 583);
}

void TheoraVideoClip::read_headers()
{
    StreamState& s = *state_;
    s.clear_headers();
    ogg_sync_init(&s.sync);
    s.sync_ready = true;
    th_info_init(&s.info);
    th_comment_init(&s.comment);
    s.info_ready = true;
    ogg_packet packet;

    // The first pages: every stream begins with a page of its own; the Theora one is kept, the others refused.
    bool data_reached = false;
    while (!data_reached) {
        if (s.feed(source_.get(), 4096) == 0)
            break;
        while (ogg_sync_pageout(&s.sync, &s.page) > 0) {
            if (!ogg_page_bos(&s.page)) {
                // No serial number test is needed: pagein refuses a page of another stream.
                if (s.stream_ready)
                    ogg_stream_pagein(&s.theora_stream, &s.page);
                data_reached = true;
                break;
            }
            ogg_stream_state test;
            ogg_stream_init(&test, ogg_page_serialno(&s.page));
            ogg_stream_pagein(&test, &s.page);
            const bool has_packet = ogg_stream_packetout(&test, &packet) > 0;
            if (has_packet && theora_headers_ == 0 && th_decode_headerin(&s.info, &s.comment, &s.setup, &packet) > 0) {
                // The copy takes over the buffers test points to, which is why test is cleared
                // only in the other branch.
                std::memcpy(&s.theora_stream, &test, sizeof test);
                s.stream_ready = true;
                theora_headers_ = 1;
            } else {
                ogg_stream_clear(&test);
            }
        }
    }

    // The other two header packets.
    while (theora_headers_ == 1 || theora_headers_ == 2) {
        // With no Theora stream the count is 0, both loops are skipped and load raises the error.
        while (theora_headers_ > 0 && theora_headers_ < 3) {
            const int got = ogg_stream_packetout(&s.theora_stream, &packet);
            // No whole packet yet: leave the inner loop to bring in another page.
            if (got == 0)
                break;
            if (got < 0)
                fail("Error parsing Theora stream headers.", 580);
            if (th_decode_headerin(&s.info, &s.comment, &s.setup, &packet) <= 0)
                fail("invalid theora stream", 583);
            ++theora_headers_;
        }
        if (theora_headers_ >= 3)
            break;
        if (ogg_sync_pageout(&s.sync, &s.page) > 0)
            ogg_stream_pagein(&s.theora_stream, &s.page);
        else if (s.feed(source_.get(), 4096) == 0)
            fail("End of file found prematurely", 617);
    }
}

// True means the caller should ask for a packet again, not that one is complete. False means the
// file had no more bytes.
bool TheoraVideoClip::feed_data()
{
    StreamState& s = *state_;
    // Pages already buffered come first: a short file lies whole in the buffer after its headers were read.
    bool paged = false;
    while (ogg_sync_pageout(&s.sync, &s.page) > 0) {
        ogg_stream_pagein(&s.theora_stream, &s.page);
        paged = true;
    }
    if (paged)
        return true;
    if (s.feed(source_.get(), 4096) == 0) {
        // A looping clip is rewound at once, so the next call reads from the start; otherwise
        // decoding stops until the flag is cleared.
        if (looping_.load())
            rewind_stream();
        else
            end_of_file_.store(true);
        return false;
    }
    while (ogg_sync_pageout(&s.sync, &s.page) > 0)
        ogg_stream_pagein(&s.theora_stream, &s.page);
    return true;
}

void TheoraVideoClip::rewind_stream()
{
    StreamState& s = *state_;
    // A fresh decoder starts its frame positions over, from the headers still held in the state.
    s.new_decoder();
    ogg_stream_reset(&s.theora_stream);
    ogg_sync_reset(&s.sync);
    source_->SeekTo(0);
    end_of_file_.store(false);
    // From here until advance wraps the clock, new frames have small times while the clock is
    // still near the end.
    restarted_.store(true);
}

void TheoraVideoClip::decode_one_frame()
{
    if (end_of_file_.load() || !state_->decoder)
        return;
    // Claimed before any packet is taken, so a full queue costs no data.
    ClipFrame* frame = queue_->claim_empty();
    if (frame == nullptr)
        return;
    StreamState& s = *state_;
    int skipped = 0;
    ogg_packet packet;
    for (;;) {
        const int got = ogg_stream_packetout(&s.theora_stream, &packet);
        if (got < 0)
            continue; // a gap in the data: the next packet follows it
        if (got == 0) {
            if (feed_data())
                continue;
            // Gives the claimed frame back; left in use, it would be lost to claim_empty until the
            // queue is reset.
            frame->mInUse.store(false);
            return;
        }
        // perform_seek sets -2 once the file is positioned. Decoding can only begin at a key
        // frame, so packets before it are passed over; -1 then means no seek is pending.
        if (seek_target_.load() == -2.0f) {
            if (th_packet_iskeyframe(&packet) == 0) {
                ++skipped;
                continue;
            }
            seek_target_.store(-1.0f);
            if (skipped > 0)
                theora_log(name_ + "[seek]: skipped " + std::to_string(skipped) +
                           " frames while searching for keyframe");
        }
        ogg_int64_t granule = 0;
        // A repeated frame (a still scene) is a frame like any other: its picture is the one before.
        const int decoded = th_decode_packetin(s.decoder, &packet, &granule);
        // This also passes over the header packets met again after a rewind to byte 0, which the
        // decoder refuses as video data.
        if (decoded != 0 && decoded != TH_DUPFRAME)
            continue;
        const float time = static_cast<float>(th_granule_time(s.decoder, granule));
        const int number = static_cast<int>(th_granule_frame(s.decoder, granule));
        // The measured duration may fall short of a real frame; raising it keeps advance from
        // wrapping before that frame.
        if (duration_.load() < time)
            duration_.store(time);
        // After a rewind the time test would reject good frames: with the clock at 9.8, the new
        // round's frame at 0.0 looks late.
        if (timer_->CurrentTime() <= time || restarted_.load()) {
            frame->mTimeToDisplay = time;
            frame->mIteration = iteration_.load();
            frame->mFrameNumber = number;
            th_ycbcr_buffer planes;
            th_decode_ycbcr_out(s.decoder, planes);
            frame->convert(planes);
            return;
        }
        // Already late: never converted.
        ++dropped_;
        // Late frames count as displayed too, and the same claimed frame is used for the next
        // packet.
        ++displayed_;
    }
}

void TheoraVideoClip::advance(float dt)
{
    if (timer_->IsHeld())
        return;
    timer_->Advance(dt);
    const float t = timer_->CurrentTime();
    const float duration = duration_.load();
    // The clock wraps only once the stream has been rewound. With a duration of 10 and t = 10.02,
    // it jumps to 0.02, so the overshoot is not lost.
    if (t >= duration && looping_.load() && restarted_.load()) {
        const float d = t - duration;
        iteration_.store(1 - iteration_.load());
        timer_->JumpTo(d);
        restarted_.store(false);
        int i = 0;
        // A ready front frame later than 0.5 seconds is taken for one from the round just ended.
        for (ClipFrame* front = queue_->front_ready(); front != nullptr && front->mTimeToDisplay > 0.5f;
             front = queue_->front_ready(), ++i) {
            // The first such frame is kept and retimed to the new clock, so it can still be shown.
            // It stays at the front, and the loop ends there unless d is above 0.5.
            if (i == 0) {
                front->mTimeToDisplay = d;
                front->mIteration = 1 - front->mIteration;
            } else {
                ++dropped_;
                ++displayed_;
                queue_->pop_front();
            }
        }
        if (i >= 1)
            theora_log("dropped " + std::to_string(i) + " end frames");
    }
}

ClipFrame* TheoraVideoClip::take_frame()
{
    const float t = timer_->CurrentTime();
    while (ClipFrame* front = queue_->front_ready()) {
        if (front->mTimeToDisplay > t)
            return nullptr;
        // Up to 0.1 seconds late is still shown: at t = 5.0 a frame of 4.95 is returned, one of
        // 4.8 is dropped and one of 5.04 waits. The returned frame stays at the front until
        // release_frame.
        if (front->mTimeToDisplay >= t - 0.1f) {
            shown_iteration_.store(front->mIteration);
            return front;
        }
        // Such a frame belongs to the next round and waits for advance to wrap the clock;
        // otherwise the start of each round would be dropped as late.
        if (restarted_.load() && front->mTimeToDisplay < 2.0f)
            return nullptr;
        ++dropped_;
        ++displayed_;
        queue_->pop_front();
    }
    return nullptr;
}

// Pops whatever is at the front, so call it once for each frame take_frame returned, when done
// with its pixels.
void TheoraVideoClip::release_frame()
{
    ++displayed_;
    queue_->pop_front();
}

// Only records the target; perform_seek does the work and resets the decoder and queue.
void TheoraVideoClip::request_seek(float t)
{
    end_of_file_.store(false);
    seek_target_.store(t);
}

// Stopping is a held clock plus a pending seek to 0, so playing on begins at the start.
void TheoraVideoClip::stop_playback()
{
    timer_->Hold();
    seek_target_.store(0.0f);
    end_of_file_.store(false);
}

void TheoraVideoClip::set_looping(bool on)
{
    looping_.store(on);
    // A clip that had already ended decodes again: feed_data finds no bytes and, now looping,
    // rewinds.
    if (on)
        end_of_file_.store(false);
}

void TheoraVideoClip::change_output_mode(int mode)
{
    if (mode == output_mode_.load())
        return;
    // While the requested and current modes differ, is_busy stays true, which keeps new work away
    // until the last line.
    requested_output_mode_.store(mode);
    // An assignment under way when the request was made finishes before the work lock is free again; every later
    // one sees the clip busy.
    if (work_lock_) {
        work_lock_->lock();
        work_lock_->unlock();
    }
    wait_for_worker();
    // Frees all frames, decoded ones included, so a pointer from take_frame is no longer valid.
    // The mode is stored after this, so convert does not see it before the buffers fit.
    queue_->resize(queue_->size(), mode);
    output_mode_.store(mode);
}

bool TheoraVideoClip::is_busy()
{
    return worker.load() != nullptr || requested_output_mode_.load() != output_mode_.load();
}

// Ready frames, plus half the queue for a held clip: with 16 frames and 3 ready, 3 while running
// and 11 while held.
float TheoraVideoClip::need_score()
{
    float score = static_cast<float>(queue_->count_ready());
    if (timer_->IsHeld())
        score += static_cast<float>(queue_->size() / 2);
    return score;
}
