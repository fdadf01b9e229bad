// The game benchmark's frame run: the real program (run_game on the shipped data set) playing the first
// session's script, as the recorded playthrough does, with every frame of the farm day timed by the machine's
// monotonic clock. The game's own time is the script driver's manual clock, so the script plays the same at any
// speed; only the timing reads real time.
//
//   game_frame_run --out=<file>
//
// The benchmark (game_bench) lays out the program folder with this program beside the data and spawns it there
// with a fresh per-user root. A frame is the main loop's work from one frame's end to the next (messages,
// updates, the draw and the present): the loop sleeps out every frame, so the driver's clock is wrapped, and each
// main-thread sleep that finds the update count moved closes a frame. A frame is the farm day's while the farm
// day's screen is the top screen at both its ends. The file gets one line per frame ("frame <microseconds>
// <1 on the farm day, else 0>"), one per farm day's loading overlay ("loading <microseconds> <frames> <bytes
// read> <bytes decoded> <microseconds packing>": from the last main-thread sleep before the overlay opened to
// the first one after it closed, with what the picture readers read from files and decoded meanwhile, and the
// time the GL device spent packing the CPU copies of the textures it uploaded), one "memory" line with where the
// memory lay when the resident set was at its largest (see MemoryPeak), then "steps <done> <of>", and "failure
// <text>" when the script stopped.
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "appframework/base/crit_sect_lock.h"
#include "appframework/codecs/image_files.h"
#include "appframework/d3d/d3d_interface.h"
#include "appframework/d3d/texture_data.h"
#include "appframework/image/memory_image.h"
#include "appframework/pak/pak_reader.h"
#include "game/app/brackenfold_app.h"
#include "game/app/program.h"
#include "game/screens/front/bug_loading_screen.h"
#include "platform/core/clock.h"
#include "platform/core/command_line_testing.h"
#include "platform/d3d/gl/gl_testing.h"
#include "tests/game/playthrough/driver.h"
#include "tests/game/playthrough/scripts.h"

namespace {

using namespace oxlin::brackenfold::playthrough;
using Monotonic = std::chrono::steady_clock;

constexpr const char* farm_day_screen = "root/game_screen";

// Where the memory lay at the largest resident set seen between frames, in bytes: the heap in use (malloc's own
// count, every thread), the images' 32-bit pixels and their compressed copies, the textures the drawing interface
// made of them (in their Direct3D formats), and the GL device's stores: their CPU copies and the RGBA8 textures
// they stand for in the driver. What the heap holds beyond those is the driver's own (llvmpipe's scenes and
// shaders), the sound library's and the game's objects.
class MemoryPeak {
public:
    void look(const oxlin::brackenfold::App& app)
    {
        const std::int64_t rss = resident_bytes();
        // A new figure only past a step, so that the walk of the images runs a few hundred times, not per page.
        if (rss < rss_ + step)
            return;
        rss_ = rss;
        const struct mallinfo2 heap = mallinfo2();
        heap_ = static_cast<std::int64_t>(heap.uordblks + heap.hblkhd);
        bits_ = packed_ = textures_ = 0;
        std::unique_ptr<Kite::CritSectLock> lock;
        if (app.mD3DInterface != nullptr)
            lock = std::make_unique<Kite::CritSectLock>(app.mD3DInterface->mCritSect);
        for (Kite::MemoryImage* image : app.mMemoryImageSet) {
            const std::int64_t area =
                static_cast<std::int64_t>(std::max(image->GetWidth(), 0)) * std::max(image->GetHeight(), 0);
            if (image->HasBits())
                bits_ += 4 * area;
            if (image->HasCompressedBits())
                packed_ += std::max(image->mCompressedSize, 0);
            if (image->mTextureData != nullptr)
                textures_ += std::max(image->mTextureData->mTextureMemory, 0);
        }
        gl_copies_ = platform::d3d::gl::testing::cpu_copy_bytes();
        gl_textures_ = platform::d3d::gl::testing::texture_bytes();
    }

    void write(std::ostream& out) const
    {
        out << "memory " << rss_ << " " << heap_ << " " << bits_ << " " << packed_ << " " << textures_ << " "
            << gl_copies_ << " " << gl_textures_ << "\n";
    }

private:
    static constexpr std::int64_t step = 256 * 1024;

    static std::int64_t resident_bytes()
    {
        std::ifstream statm("/proc/self/statm");
        std::int64_t pages = 0;
        statm >> pages >> pages;
        return pages * sysconf(_SC_PAGESIZE);
    }

    std::int64_t rss_ = 0;
    std::int64_t heap_ = 0;
    std::int64_t bits_ = 0;
    std::int64_t packed_ = 0;
    std::int64_t textures_ = 0;
    std::int64_t gl_copies_ = 0;
    std::int64_t gl_textures_ = 0;
};

// The driver's clock with a look at the main loop at each of its main-thread sleeps.
class FrameTimer final : public platform::Clock {
public:
    explicit FrameTimer(platform::Clock& game_time) : game_time_(game_time), main_(std::this_thread::get_id()) {}

    std::uint64_t now_ns() override { return game_time_.now_ns(); }
    void sleep(std::uint32_t ms) override
    {
        if (std::this_thread::get_id() == main_)
            look();
        game_time_.sleep(ms);
    }

    struct Frame {
        std::int64_t us;
        bool farm_day;
    };
    const std::vector<Frame>& frames() const { return frames_; }

    struct Loading {
        std::int64_t us;
        int frames;
        std::uint64_t bytes_read;
        std::uint64_t bytes_decoded;
        std::int64_t packing_ns;
    };
    const std::vector<Loading>& loadings() const { return loadings_; }
    const MemoryPeak& memory() const { return memory_; }

private:
    // What the readers have read and decoded so far, and when.
    struct Mark {
        Monotonic::time_point at;
        int update = 0;
        std::uint64_t read = 0;
        std::uint64_t decoded = 0;
        std::int64_t packing_ns = 0;
    };

    // The overlay is opened and its worker started within one update, between two sleeps: it is timed from the
    // sleep before.
    void look_at_loading(const Mark& now)
    {
        const bool loading = oxlin::brackenfold::is_bug_loading_active();
        if (loading && !loading_)
            loading_from_ = last_mark_;
        else if (!loading && loading_)
            loadings_.push_back(
                Loading{std::chrono::duration_cast<std::chrono::microseconds>(now.at - loading_from_.at).count(),
                        loading_frames_, now.read - loading_from_.read, now.decoded - loading_from_.decoded,
                        now.packing_ns - loading_from_.packing_ns});
        if (loading_ && now.update != last_mark_.update)
            ++loading_frames_;
        if (!loading)
            loading_frames_ = 0;
        loading_ = loading;
        last_mark_ = now;
    }

    void look()
    {
        const Monotonic::time_point now = Monotonic::now();
        const oxlin::brackenfold::App* app = oxlin::brackenfold::App::instance();
        if (app == nullptr) {
            last_count_ = -1;
            return;
        }
        const int count = app->UpdateCount();
        look_at_loading(Mark{now, count, Kite::PakReader::total_bytes_read(), ImageLib::TotalBytesDecoded(),
                             platform::d3d::gl::testing::pack_ns()});
        if (count == last_count_)
            return;
        memory_.look(*app);
        const bool on_farm = Driver::top_screen() == farm_day_screen;
        if (last_count_ >= 0)
            frames_.push_back(Frame{std::chrono::duration_cast<std::chrono::microseconds>(now - last_).count(),
                                    on_farm && was_on_farm_});
        last_ = now;
        last_count_ = count;
        was_on_farm_ = on_farm;
    }

    platform::Clock& game_time_;
    std::thread::id main_;
    Monotonic::time_point last_{};
    int last_count_ = -1;
    bool was_on_farm_ = false;
    std::vector<Frame> frames_;
    bool loading_ = false;
    int loading_frames_ = 0;
    Mark last_mark_;
    Mark loading_from_;
    std::vector<Loading> loadings_;
    MemoryPeak memory_;
};

} // namespace

int main(int argc, char** argv)
{
    std::string out;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--out=", 6) == 0)
            out = argv[i] + 6;
    if (out.empty()) {
        std::cerr << "usage: game_frame_run --out=<file>" << std::endl;
        return 2;
    }
    const std::string home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : ".";
    platform::testing::set_command_line_arguments(
        std::vector<std::string>{"brackenfold", "-record", "-demofile=" + home + "/session.dmo"});

    Driver driver(Driver::Mode::record, home + "/shots");
    build_session(1, {}, driver);
    driver.install();
    FrameTimer timer(driver.clock());
    platform::set_clock(&timer);
    const int status = oxlin::brackenfold::run_game(nullptr);
    platform::set_clock(&driver.clock());
    driver.finish();
    driver.remove();

    std::ofstream file(out);
    for (const FrameTimer::Frame& frame : timer.frames())
        file << "frame " << frame.us << " " << (frame.farm_day ? 1 : 0) << "\n";
    for (const FrameTimer::Loading& loading : timer.loadings())
        file << "loading " << loading.us << " " << loading.frames << " " << loading.bytes_read << " "
             << loading.bytes_decoded << " " << loading.packing_ns / 1000 << "\n";
    timer.memory().write(file);
    file << "steps " << driver.steps_done() << " " << driver.step_count() << "\n";
    if (driver.failed())
        file << "failure " << driver.failure() << "\n";
    else if (status != 0)
        file << "failure the program ended with status " << status << "\n";
    return file ? status : 1;
}
