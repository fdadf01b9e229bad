#pragma once
// One Theora video from an Ogg file: it reads the stream headers, finds the duration, decodes frames ahead into
// its frame queue on the player's worker thread, keeps a clock on the thread that draws, drops frames that come
// too late, loops and seeks.
//
// The drawing thread calls advance, take_frame, release_frame, request_seek, change_output_mode and the
// accessors; the worker calls perform_seek and decode_one_frame only while it is the clip's assigned worker. The
// clock, the seek target, the duration, the flags and the counters are shared by both and atomic. A clip owns its
// data source. Only 4:2:0 Theora video is played, and no audio is decoded.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "video/theora/clip_frame_queue.h"
#include "video/theora/theora_data_source.h"
#include "video/theora/theora_support.h"

class TheoraWorkerThread;
class PlayerMutex;

namespace Kite::testing {
struct TheoraClipAccess;
}

class TheoraVideoClip {
public:
    // Reads the headers and the duration; raises _TheoraGenericException for a damaged or unsupported stream.
    // The clip owns the source from here on, also when construction fails.
    TheoraVideoClip(TheoraDataSource* source, int output_mode, int precached_frames, bool power_of_two_stride);
    ~TheoraVideoClip();
    TheoraVideoClip(const TheoraVideoClip&) = delete;
    TheoraVideoClip& operator=(const TheoraVideoClip&) = delete;

    // Drawing thread.
    ClipFrame* take_frame();
    void release_frame();
    void advance(float dt);
    void request_seek(float t);
    void stop_playback();
    void set_looping(bool on);
    // Rebuilds the frames for another output mode once no worker decodes the clip.
    void change_output_mode(int mode);
    bool is_busy();
    // Ready frames, plus half the queue while the clock is held: lower is needier.
    float need_score();

    // Worker thread.
    void decode_one_frame();
    void perform_seek();

    float get_duration() const { return duration_.load(); }
    // The coded frame size (a multiple of 16 each way).
    int get_width() const { return width_; }
    int get_height() const { return height_; }
    int get_stride() const { return stride_; }
    // The picture inside the coded frame, from the top left.
    int picture_x() const { return picture_x_; }
    int picture_y() const { return picture_y_; }
    int picture_width() const { return picture_width_; }
    int picture_height() const { return picture_height_; }
    int get_frame_count() const { return frame_count_.load(); }
    int count_ready() { return queue_->count_ready(); }
    int queue_size() const { return queue_->size(); }
    int get_output_mode() const { return output_mode_.load(); }
    std::uint32_t fps_numerator() const;
    const std::string& name() const { return name_; }
    TheoraTimer* timer() const { return timer_; }
    void resume() { timer_->Resume(); }
    void hold() { timer_->Hold(); }
    ClipFrameQueue* frame_queue() const { return queue_.get(); }

    int dropped_frames() const { return dropped_.load(); }
    int displayed_frames() const { return displayed_.load(); }
    float seek_target() const { return seek_target_.load(); }
    bool is_looping() const { return looping_.load(); }
    bool end_of_file() const { return end_of_file_.load(); }
    bool restarted() const { return restarted_.load(); }
    int iteration() const { return iteration_.load(); }
    int shown_iteration() const { return shown_iteration_.load(); }
    // The frame the last seek aimed at; -1 before any.
    int last_seek_frame() const { return last_seek_frame_.load(); }

    // The worker decoding for this clip right now, set under the manager's work lock.
    std::atomic<TheoraWorkerThread*> worker{nullptr};
    // The manager's work lock, so that a change of output mode is seen by every later assignment.
    void set_work_lock(PlayerMutex* lock) { work_lock_ = lock; }

private:
    friend struct Kite::testing::TheoraClipAccess;
    struct StreamState;

    void load();
    void read_headers();
    bool feed_data();
    void rewind_stream();
    int find_seek_page(int target, bool want_key_frame);
    void wait_for_worker();
    void fail(const std::string& text, int line);

    std::unique_ptr<TheoraDataSource> source_;
    std::unique_ptr<StreamState> state_;
    std::unique_ptr<ClipFrameQueue> queue_;
    std::unique_ptr<TheoraTimer> own_timer_;
    TheoraTimer* timer_ = nullptr;
    PlayerMutex* work_lock_ = nullptr;
    std::atomic<int> dropped_{0};
    std::atomic<int> displayed_{0};
    int theora_headers_ = 0;
    int precached_frames_;
    std::atomic<float> seek_target_{-1.0f};
    std::atomic<float> duration_{-1.0f};
    std::string name_;
    int width_ = 0;
    int height_ = 0;
    int stride_ = 0;
    int picture_x_ = 0;
    int picture_y_ = 0;
    int picture_width_ = 0;
    int picture_height_ = 0;
    bool power_of_two_stride_;
    std::atomic<int> frame_count_{0};
    std::atomic<int> output_mode_;
    std::atomic<int> requested_output_mode_;
    std::atomic<bool> looping_{false};
    std::atomic<bool> end_of_file_{false};
    std::atomic<bool> restarted_{false};
    std::atomic<int> iteration_{0};
    std::atomic<int> shown_iteration_{0};
    std::atomic<int> last_seek_frame_{-1};
};
