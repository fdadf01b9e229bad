// Ogg Theora clips through the pak data source, as the video manager plays them: the headers and duration when the
// clip is made, then frames decoded, taken, advanced past and a seek, on the calling thread.
// Links: video
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support/fuzz_input.h"
#include "video/theora/theora_data_source.h"
#include "video/theora/theora_support.h"
#include "video/theora/theora_video_clip.h"
#include "video/theora/theora_video_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // No worker threads: the harness does the decoding turns itself.
    static TheoraVideoManager* manager = new TheoraVideoManager(0);
    static TheoraWorkerThread* worker = new TheoraWorkerThread();
    const std::string path = ox_fuzz::write_input(data, size, "input.ogv");
    TheoraVideoClip* clip = nullptr;
    try {
        clip = manager->create_clip(new Kite::PakTheoraFileDataSource(path), 5, 4, false);
    } catch (const _TheoraGenericException&) {
        return 0;
    }
    for (int turn = 0; turn < 24; ++turn) {
        worker->work_once();
        if (ClipFrame* frame = clip->take_frame()) {
            (void)frame;
            clip->release_frame();
        }
        clip->advance(0.04f);
        if (turn == 12)
            clip->request_seek(clip->get_duration() / 2);
    }
    manager->destroy_clip(clip);
    return 0;
}
