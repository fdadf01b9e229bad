#pragma once
// Frames per second and the shortest and longest frame of the last seconds, measured with stopwatches.
//
// Watch is the stopwatch type. It starts when constructed and offers elapsed_ticks() (the frozen ticks while
// paused), elapsed_ms() (ticks x 1000 / frequency), restart(initial ticks), start() (restart at 0) and
// frequency() (ticks per second).
#include <cstdint>

template <class Watch>
class BasicFrameRateMeter {
public:
    BasicFrameRateMeter() : half_second_(frame_.frequency() / 2), two_seconds_(frame_.frequency() * 2) {}

    // The per-frame update. The owner then restarts the frame stopwatch (frame_stopwatch().start()), so each call
    // measures one frame.
    void frame()
    {
        const std::uint64_t f = frame_.elapsed_ticks();
        if (window_.elapsed_ticks() > two_seconds_) {
            shortest_ = longest_ = f;
            window_.restart(0);
        } else {
            if (f < shortest_)
                shortest_ = f;
            if (f > longest_)
                longest_ = f;
        }
        ++frame_count_;
        if (rate_.elapsed_ticks() <= half_second_)
            return;
        const std::uint64_t ms = rate_.elapsed_ms();
        if (ms != 0)
            fps_ = static_cast<float>(static_cast<double>(frame_count_) * 1000.0 / static_cast<double>(ms));
        frame_count_ = 0;
        rate_.restart(0);
    }

    float fps() const { return fps_; }
    // The longest frame of the current window, in seconds.
    float worst_frame_seconds() const
    {
        return static_cast<float>(static_cast<double>(longest_) / static_cast<double>(frame_.frequency()));
    }

    Watch& frame_stopwatch() { return frame_; }
    std::uint64_t frame_count() const { return frame_count_; }
    std::uint64_t shortest_frame_ticks() const { return shortest_; }
    std::uint64_t longest_frame_ticks() const { return longest_; }

private:
    Watch frame_;
    float fps_ = 0;
    std::uint64_t frame_count_ = 0;
    std::uint64_t shortest_ = 10000000000000ull;
    std::uint64_t longest_ = 0;
    std::uint64_t half_second_;
    std::uint64_t two_seconds_;
    Watch rate_;
    Watch window_;
};
