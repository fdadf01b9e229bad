#pragma once
// The Ogg and Theora decoder state of one clip, cleared whole when the clip goes, also when its construction
// fails half way.
#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include "video/theora/theora_video_clip.h"

struct TheoraVideoClip::StreamState {
    ogg_sync_state sync{};
    ogg_page page{};
    ogg_stream_state theora_stream{};
    bool sync_ready = false;
    bool stream_ready = false;
    th_info info{};
    th_comment comment{};
    bool info_ready = false;
    th_setup_info* setup = nullptr;
    th_dec_ctx* decoder = nullptr;

    StreamState() = default;
    StreamState(const StreamState&) = delete;
    StreamState& operator=(const StreamState&) = delete;
    ~StreamState() { clear(); }

    void clear_headers()
    {
        if (stream_ready)
            ogg_stream_clear(&theora_stream);
        stream_ready = false;
        if (info_ready) {
            th_info_clear(&info);
            th_comment_clear(&comment);
        }
        info_ready = false;
        if (setup)
            th_setup_free(setup);
        setup = nullptr;
        if (sync_ready)
            ogg_sync_clear(&sync);
        sync_ready = false;
        page = ogg_page{};
    }

    void clear()
    {
        if (decoder)
            th_decode_free(decoder);
        decoder = nullptr;
        clear_headers();
    }

    void new_decoder()
    {
        if (decoder)
            th_decode_free(decoder);
        decoder = th_decode_alloc(&info, setup);
    }

    // Reads up to n bytes of the source into the sync buffer; the number read.
    int feed(TheoraDataSource* source, int n)
    {
        char* buffer = ogg_sync_buffer(&sync, n);
        const int got = buffer ? source->ReadBytes(buffer, n) : 0;
        ogg_sync_wrote(&sync, got > 0 ? got : 0);
        return got > 0 ? got : 0;
    }
};
