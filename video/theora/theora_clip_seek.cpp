// Seeking within a clip: a bisection over the bytes of the file for the page that ends just before the target
// frame, first to find the key frame in front of it, then to prime the decoder just before that key frame.
#include <theora/theoradec.h>

#include <vector>

#include "video/theora/theora_clip_state.h"
#include "video/theora/theora_video_clip.h"

void TheoraVideoClip::perform_seek()
{
    const float target = seek_target_.load();
    const float duration = duration_.load();
    const int frames = frame_count_.load();
    // Without a known length there is nothing to aim at (and nothing to divide by).
    if (target < 0.0f || duration <= 0.0f || frames <= 0 || !state_->decoder)
        return;
    const int frame = static_cast<int>(static_cast<float>(frames) * target / duration);
    last_seek_frame_.store(frame);
    end_of_file_.store(false);
    restarted_.store(false);
    queue_->reset_all();
    StreamState& s = *state_;
    ogg_stream_reset(&s.theora_stream);
    s.new_decoder();
    const int key = find_seek_page(frame, true);
    if (key != -1)
        find_seek_page(key > 0 ? key : 0, false);
    timer_->JumpTo(static_cast<float>(static_cast<double>(frame) / frames * duration));
    seek_target_.store(-2.0f);
}

int TheoraVideoClip::find_seek_page(int target, bool want_key_frame)
{
    StreamState& s = *state_;
    std::int64_t lo = 0;
    std::int64_t hi = source_->GetSize();
    ogg_int64_t granule = 0;
    bool found = false;
    bool have_page = false;
    // The last page seen, copied: the sync buffer it lies in moves as more bytes are read.
    std::vector<unsigned char> page_header;
    std::vector<unsigned char> page_body;
    const int serial = s.theora_stream.serialno;

    for (int step = 0; step < 100 && !found; ++step) {
        ogg_sync_reset(&s.sync);
        const std::int64_t mid = (lo + hi) / 2;
        source_->SeekTo(static_cast<std::int32_t>(mid));
        s.page = ogg_page{};
        ogg_sync_pageseek(&s.sync, &s.page);
        bool step_over = false;
        while (!step_over) {
            const int got = ogg_sync_pageout(&s.sync, &s.page);
            if (got == 0) {
                if (s.feed(source_.get(), 4096) == 0)
                    step_over = true;
                continue;
            }
            if (got < 0)
                continue;
            if (ogg_page_serialno(&s.page) != serial || ogg_page_granulepos(&s.page) < 0)
                continue;
            have_page = true;
            page_header.assign(s.page.header, s.page.header + s.page.header_len);
            page_body.assign(s.page.body, s.page.body + s.page.body_len);
            granule = ogg_page_granulepos(&s.page);
            const int f = static_cast<int>(th_granule_frame(s.decoder, granule));
            if (f < target - 1 && target - f < 10) {
                // The page ends 2 to 9 frames before the target.
                found = true;
                if (!want_key_frame) {
                    ogg_stream_pagein(&s.theora_stream, &s.page);
                    th_decode_ctl(s.decoder, TH_DECCTL_SET_GRANPOS, &granule, sizeof granule);
                    return -1;
                }
                continue;
            }
            if (found) {
                if (f < target)
                    continue;
                step_over = true;
                continue;
            }
            if (f < target - 1)
                lo = mid;
            else
                hi = mid;
            step_over = true;
        }
    }
    if (want_key_frame)
        return static_cast<int>(granule >> s.info.keyframe_granule_shift);
    // A page left over from the last step still belongs in front of the decoder.
    if (have_page) {
        ogg_page kept{};
        kept.header = page_header.data();
        kept.header_len = static_cast<long>(page_header.size());
        kept.body = page_body.data();
        kept.body_len = static_cast<long>(page_body.size());
        ogg_stream_pagein(&s.theora_stream, &kept);
    }
    th_decode_ctl(s.decoder, TH_DECCTL_SET_GRANPOS, &granule, sizeof granule);
    return -1;
}
