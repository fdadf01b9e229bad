#pragma once
// Shared by the video tests: a scratch folder with video files made by the writers, the Theora log caught in
// memory, and a Theora manager without worker threads whose work the test does itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/support/video_writers.h"
#include "video/theora/theora_support.h"
#include "video/theora/theora_video_manager.h"

namespace video_test {

// The lines theora_log wrote since the last clear.
class LogCapture {
public:
    LogCapture()
    {
        previous_ = set_theora_log_function(&LogCapture::record);
        clear();
    }
    ~LogCapture() { set_theora_log_function(previous_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    static std::vector<std::string> lines()
    {
        std::lock_guard<std::mutex> guard(mutex());
        return store();
    }
    static int count(const std::string& line)
    {
        const auto all = lines();
        return static_cast<int>(std::count(all.begin(), all.end(), line));
    }
    static void clear()
    {
        std::lock_guard<std::mutex> guard(mutex());
        store().clear();
    }

private:
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static std::vector<std::string>& store()
    {
        static std::vector<std::string> s;
        return s;
    }
    static void record(const std::string& text)
    {
        std::lock_guard<std::mutex> guard(mutex());
        store().push_back(text);
    }

    TheoraLogFunction previous_;
};

// A scratch folder, the log and a manager without threads; the test's worker does the decoding.
class TheoraFixture : public ::testing::Test {
protected:
    void SetUp() override { manager_ = std::make_unique<TheoraVideoManager>(0); }
    void TearDown() override { manager_.reset(); }

    std::string write_theora(const std::string& name, const ox_test::TheoraOptions& options,
                             const std::vector<ox_test::YuvColour>& frames)
    {
        return dir_.write(name, ox_test::encode_ogg_theora(options, frames));
    }
    // A clip of n frames of one colour at the given rate.
    TheoraVideoClip* make_clip(const std::string& name, int frames, int fps = 25, ox_test::YuvColour colour = {})
    {
        ox_test::TheoraOptions options;
        options.fps_numerator = fps;
        const std::string path = write_theora(name, options, ox_test::flat_frames(frames, colour));
        return manager_->create_clip(new Kite::PakTheoraFileDataSource(path), 5, 16, false);
    }
    // Decoding turns of the test's own worker; the number of turns that found work.
    int work(int turns)
    {
        int served = 0;
        for (int i = 0; i < turns; ++i)
            served += worker_.work_once() ? 1 : 0;
        return served;
    }

    ox_test::TempDir dir_;
    LogCapture log_;
    std::unique_ptr<TheoraVideoManager> manager_;
    TheoraWorkerThread worker_;
};

} // namespace video_test
