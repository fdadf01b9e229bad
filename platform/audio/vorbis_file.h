#pragma once
// Ogg Vorbis decoding through vorbisfile, over a data source the caller reads (a pak entry or a file): the
// same steps as ov_open_callbacks, ov_info, ov_pcm_total, ov_read and ov_clear, so a reader written against
// them keeps its shape while only this layer links the library.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform::audio {

// The data source's operations, with the meanings of vorbisfile's callbacks: read as fread (elements read),
// seek as fseek (0 on success, -1 when the source cannot seek), close (0 on success), tell as ftell.
struct VorbisCallbacks {
    std::size_t (*read)(void* buffer, std::size_t size, std::size_t count, void* source);
    int (*seek)(void* source, std::int64_t offset, int origin);
    int (*close)(void* source);
    long (*tell)(void* source);
};

class VorbisFile {
public:
    VorbisFile();
    ~VorbisFile();
    VorbisFile(const VorbisFile&) = delete;
    VorbisFile& operator=(const VorbisFile&) = delete;

    // Opens the stream; on failure the source is not closed (the caller closes it). Once open, the source is
    // closed by clear() or the destructor.
    bool open(void* source, const VorbisCallbacks& callbacks);
    int channels() const;
    long rate() const;
    // Frames in the whole stream, or a negative value when unknown.
    std::int64_t pcm_total();
    // Up to `bytes` bytes of interleaved signed 16-bit little-endian samples; 0 at the end, negative on a
    // damaged stream.
    long read(char* buffer, int bytes);
    void clear();

    struct State;

private:
    std::unique_ptr<State> state_;
};

} // namespace platform::audio
