// Loading a sound id: the cache of decoded sounds, the WAV, MP3 (through FMOD), Ogg Vorbis and Sun AU readers,
// the cache writer and the silent placeholder.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "appframework/base/crit_sect_lock.h"
#include "appframework/sound/dsound_manager.h"
#include "appframework/sound/sound_loading.h"
#include "oxlin/files/file_system.h"
#include "oxlin/utils/path_utils.h"
#include "platform/audio/vorbis_file.h"
#include "platform/files/paths.h"
#include "platform/win32.h"

namespace Kite {

namespace {

// The one-byte key that scrambles the samples of a cached sound.
constexpr std::uint8_t cache_key = 0x3A;
// A "dep " path is read with at most this many bytes.
constexpr std::size_t max_dep_path = 255;
// The three control flags are needed by DSoundInstance: SetVolume, SetPan and SetFrequency fail on
// a buffer made without the matching one. Global focus keeps sounds audible while another window
// is in front.
constexpr DWORD load_flags = DSBCAPS_STATIC | DSBCAPS_LOCSOFTWARE | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN |
                             DSBCAPS_CTRLVOLUME | DSBCAPS_GLOBALFOCUS;

// True for paths such as "sounds\hit", false for "\hit" and "C:\hit". Only relative paths are
// cached, since they can be appended to the cache folder. Names of one or two characters count as
// not relative.
bool relative_path(const std::string& path)
{
    return path.size() > 2 && path[0] != '\\' && path[0] != '/' && path[1] != ':';
}

// Low byte first, as RIFF files need: 0x1234 is written as 34 12. Higher bits are dropped.
void put_u16(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    put_u16(out, v & 0xFFFF);
    put_u16(out, v >> 16);
}

// Copies exactly four characters without the terminator, so a tag has to be padded with a space,
// as in "dep ".
void put_tag(std::vector<std::uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

// Sun AU headers are big-endian, unlike the RIFF fields: 00 00 00 18 is 24.
std::uint32_t big_endian(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// The 16-bit sample of a mu-law byte.
std::int16_t mu_law_sample(std::uint8_t b)
{
    // The top bit is only the sign, so setting it lets both signs share the segments below, in
    // which the step doubles from 2 up to 256 as c falls. For b = 0x48, c is 200, v is 3536 - 16 *
    // 200 = 336, and the sample is -336 * 4 = -1344.
    int c = b | 0x80;
    int v;
    if (c >= 240)
        v = 510 - 2 * c;
    else if (c >= 224)
        v = 988 - 4 * c;
    else if (c >= 208)
        v = 1880 - 8 * c;
    else if (c >= 192)
        v = 3536 - 16 * c;
    else if (c >= 176)
        v = 6592 - 32 * c;
    else if (c >= 160)
        v = 12192 - 64 * c;
    else if (c >= 144)
        v = 22368 - 128 * c;
    else if (c >= 129)
        v = 40672 - 256 * c;
    else
        v = 255;
    int s = b >= 0x80 ? 1 : -1;
    return static_cast<std::int16_t>(v * s * 4);
}

// Callbacks of the Ogg reader over a SoundFile.
const platform::audio::VorbisCallbacks ogg_callbacks = {
    [](void* buffer, std::size_t size, std::size_t count, void* source) -> std::size_t {
        // The result type is unsigned: a negative error value would turn into a huge count, so it
        // is reported as nothing read.
        int n = static_cast<SoundFile*>(source)->Read(buffer, static_cast<int>(size), static_cast<int>(count));
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    },
    [](void* source, std::int64_t offset, int origin) -> int {
        // The file layer seeks with 32-bit offsets.
        return static_cast<SoundFile*>(source)->Seek(static_cast<long>(static_cast<std::int32_t>(offset)), origin);
    },
    [](void* source) -> int {
        static_cast<SoundFile*>(source)->Close();
        return 0;
    },
    [](void* source) -> long { return static_cast<SoundFile*>(source)->Tell(); },
};

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Little-endian fields

bool SoundFile::ReadU16(std::uint16_t& value)
{
    // Put together from bytes, so the result does not depend on the byte order of the machine: 22
    // 56 gives 0x5622 = 22050. On a short read the caller's value is left alone.
    std::uint8_t b[2];
    if (!ReadExact(b, 2))
        return false;
    value = static_cast<std::uint16_t>(b[0] | b[1] << 8);
    return true;
}

bool SoundFile::ReadU32(std::uint32_t& value)
{
    std::uint8_t b[4];
    if (!ReadExact(b, 4))
        return false;
    // Each byte is widened before the shift, because shifting a plain int by 24 could run into its
    // sign bit.
    value = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
    return true;
}

bool SoundFile::ReadU64(std::uint64_t& value)
{
    // The low half comes first, the order in which WriteCachedWav stores the file time.
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    if (!ReadU32(low) || !ReadU32(high))
        return false;
    value = std::uint64_t(high) << 32 | low;
    return true;
}

// Measures by seeking to the end and back. A failure gives 0, so callers that compare a block size
// with it refuse any block that is not empty.
std::uint64_t SoundFile::Remaining()
{
    long here = Tell();
    if (here < 0 || Seek(0, SEEK_END) != 0)
        return 0;
    long end = Tell();
    // The callers read their block from here next, so the position must be restored.
    Seek(here, SEEK_SET);
    return end > here ? static_cast<std::uint64_t>(end - here) : 0;
}

// Answers 0 when the file cannot be opened or asked. A source that cannot be opened gives 0 both
// when the cache entry is written and when it is checked, so the entry still matches.
std::uint64_t last_write_time(const std::string& path)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    FILETIME time{};
    BOOL ok = GetFileTime(file, nullptr, nullptr, &time);
    CloseHandle(file);
    return ok ? std::uint64_t(time.dwHighDateTime) << 32 | time.dwLowDateTime : 0;
}

// ---------------------------------------------------------------------------------------------------------------
// Buffers

IDirectSoundBuffer* DSoundManager::CreateBuffer(int channels, std::uint32_t rate, int bits, std::uint32_t bytes)
{
    if (sound_ == nullptr || channels <= 0 || channels > 0xFFFF || bits <= 0 || bits > 0xFFFF)
        return nullptr;
    // A file's channels and sample size, both up to 65535, give a frame no format field holds: such a sound is
    // damaged, not a product to wrap.
    const std::uint64_t block = static_cast<std::uint64_t>(channels) * static_cast<std::uint64_t>(bits) / 8;
    // Two channels of 16 bits give a block of 4, and at 44100 Hz 176400 bytes a second. One
    // channel of 4 bits gives a block of 0 and is refused.
    if (block == 0 || block > 0xFFFF || block * rate > 0xFFFFFFFFu)
        return nullptr;
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<WORD>(channels);
    format.nSamplesPerSec = rate;
    format.wBitsPerSample = static_cast<WORD>(bits);
    format.nBlockAlign = static_cast<WORD>(block);
    format.nAvgBytesPerSec = static_cast<DWORD>(block * rate);
    DSBUFFERDESC desc{sizeof(DSBUFFERDESC), load_flags, bytes, 0, &format};
    IDirectSoundBuffer* buffer = nullptr;
    if (FAILED(sound_->CreateSoundBuffer(&desc, &buffer, nullptr)))
        return nullptr;
    return buffer;
}

// Takes over the caller's reference to the buffer, so the caller must not release it afterwards.
// The id has to be checked before, as it is used as an index here.
void DSoundManager::StoreBuffer(unsigned id, IDirectSoundBuffer* buffer, std::uint32_t bytes)
{
    if (buffers_[id] != nullptr)
        buffers_[id]->Release();
    buffers_[id] = buffer;
    data_sizes_[id] = bytes;
}

// ---------------------------------------------------------------------------------------------------------------
// The load chain

bool DSoundManager::LoadSound(unsigned id, const std::string& path)
{
    if (id >= max_sounds)
        return false;
    // Held for the whole load, decoding and cache writing included, so other threads wait to load
    // or release sounds meanwhile.
    CritSectLock lock(sound_table_lock());
    // The old sound goes first, so if the new one cannot be loaded the id ends up empty and does
    // not keep the old sound.
    ReleaseSound(id);
    // Without a device loading counts as a success though nothing is stored; GetSoundInstance then
    // gives silent instances for the id.
    if (sound_ == nullptr)
        return true;
    paths_[id] = path;

    // Stays empty for a path that is not relative, which switches off both reading and writing the
    // cache.
    std::string cache_name;
    if (relative_path(path)) {
        // The path comes without an extension, so "sounds\hit" is looked up as "sounds\hit.wav"
        // under the cache folder.
        cache_name = cache_folder_ + "\\" + path + ".wav";
        // Tried first because it saves the decoding. ReadWavFile itself refuses an entry whose
        // source has changed.
        if (ReadWavFile(id, cache_name))
            return true;
        // WriteCachedWav opens its file directly and needs the folder to be there.
        MakeDirectories(GetDirectoryPart(cache_name, false));
    }
    // A plain WAV file returns at once and is not cached, as it holds ready samples already.
    if (ReadWavFile(id, path + ".wav"))
        return true;

    // Names the file that was decoded. The first format that loads wins, in the order MP3, Ogg
    // Vorbis, AU, and WriteCachedWav stores this name for the later staleness check.
    std::string source;
    if (use_fmod_ && ReadMp3File(id, path + ".mp3"))
        source = path + ".mp3";
    else if (ReadOggFile(id, path + ".ogg"))
        source = path + ".ogg";
    else if (ReadAuFile(id, path + ".au"))
        source = path + ".au";
    if (source.empty()) {
        // The path was entered before the readers ran, so it is taken out again for an id that
        // holds no sound.
        paths_[id].clear();
        return false;
    }
    // The result is ignored on purpose: the sound is loaded, and without a cache entry it is
    // merely decoded again next time.
    if (!cache_name.empty())
        WriteCachedWav(id, cache_name, source);
    return true;
}

// Walks the RIFF chunks until "data", which ends the reading. The format, the source check and the
// key take effect only if their chunks come before it. The slot changes only at StoreBuffer, so
// after any failure LoadSound can go on to the next reader. Cache entries and ordinary WAV files
// both come through here.
bool DSoundManager::ReadWavFile(unsigned id, const std::string& name)
{
    SoundFile file;
    if (!file.Open(name))
        return false;
    char tag[4];
    std::uint32_t skipped = 0;
    if (!file.ReadExact(tag, 4) || std::memcmp(tag, "RIFF", 4) != 0 || !file.ReadU32(skipped) ||
        !file.ReadExact(tag, 4) || std::memcmp(tag, "WAVE", 4) != 0)
        return false;

    // These values hold when "data" comes without a "fmt " chunk before it.
    int channels = 1;
    std::uint32_t rate = 22050;
    int bits = 16;
    // XOR with 0 changes nothing, so a file without an "xor " chunk is read as it stands.
    std::uint8_t key = 0;
    for (;;) {
        std::uint32_t size = 0;
        if (!file.ReadExact(tag, 4) || !file.ReadU32(size))
            return false;
        // The start of the chunk body. The seek at the end of the loop counts from here, so it
        // does not matter how much of the body a branch has read.
        long p = file.Tell();
        if (p < 0)
            return false;
        if (std::memcmp(tag, "fmt ", 4) == 0) {
            std::uint16_t format_tag = 0, ch = 0, align = 0, bits_per_sample = 0;
            std::uint32_t samples_per_second = 0, average = 0;
            if (!file.ReadU16(format_tag) || !file.ReadU16(ch) || !file.ReadU32(samples_per_second) ||
                !file.ReadU32(average) || !file.ReadU16(align) || !file.ReadU16(bits_per_sample))
                return false;
            // Compressed WAV data is refused, and LoadSound goes on to the other formats.
            if (format_tag != WAVE_FORMAT_PCM)
                return false;
            channels = ch;
            rate = samples_per_second;
            bits = bits_per_sample;
        } else if (std::memcmp(tag, "dep ", 4) == 0) {
            std::uint16_t n = 0;
            if (!file.ReadU16(n))
                return false;
            std::string dep(std::min<std::size_t>(n, max_dep_path), '\0');
            std::uint64_t stored = 0;
            if (!file.ReadExact(dep.data(), dep.size()) || !file.ReadU64(stored))
                return false;
            if (last_write_time(dep) != stored)
                return false; // the source changed: the cached copy is stale
        } else if (std::memcmp(tag, "xor ", 4) == 0) {
            if (!file.ReadExact(&key, 1))
                return false;
        } else if (std::memcmp(tag, "data", 4) == 0) {
            // A size beyond the end of the file is a damaged file, not a reason to allocate.
            if (size > file.Remaining())
                return false;
            IDirectSoundBuffer* buffer = CreateBuffer(channels, rate, bits, size);
            if (buffer == nullptr)
                return false;
            void* part = nullptr;
            DWORD part_size = 0;
            // The lock covers the whole buffer from offset 0, so it cannot wrap round the end and
            // no second part is asked for.
            if (FAILED(buffer->Lock(0, size, &part, &part_size, nullptr, nullptr, 0))) {
                buffer->Release();
                return false;
            }
            // The result is kept and not acted on yet, because the buffer must be unlocked before
            // it is released.
            bool read = file.ReadExact(part, size);
            file.Close();
            auto* bytes = static_cast<std::uint8_t*>(part);
            for (std::uint32_t i = 0; i < size; ++i)
                bytes[i] ^= key;
            bool unlocked = SUCCEEDED(buffer->Unlock(part, part_size, nullptr, 0));
            if (!read || !unlocked) {
                buffer->Release();
                return false;
            }
            StoreBuffer(id, buffer, size);
            return true;
        }
        // The next chunk is taken to start directly after size bytes, with no padding after an odd
        // size. WriteCachedWav lays out its chunks the same way, for instance the "xor " chunk of
        // one byte.
        if (file.Seek(p + static_cast<long>(size), SEEK_SET) != 0)
            return false;
    }
}

// Decodes the whole file into 16-bit samples. One second of stereo at 44100 Hz is 44100 frames * 2
// channels * 2 bytes = 176400 bytes.
bool DSoundManager::ReadOggFile(unsigned id, const std::string& name)
{
    SoundFile file;
    if (!file.Open(name))
        return false;
    platform::audio::VorbisFile ogg;
    if (!ogg.open(&file, ogg_callbacks))
        return false;
    int channels = ogg.channels();
    long rate = ogg.rate();
    // A negative total does not slip through: -1 becomes 4294967295 frames, which is at least
    // 8589934590 bytes and fails the size check below.
    auto frames = static_cast<std::uint32_t>(ogg.pcm_total());
    std::uint64_t bytes = std::uint64_t(frames) * static_cast<std::uint64_t>(channels) * 2;
    if (bytes == 0 || bytes > 0xFFFFFFFFu || rate <= 0)
        return false;
    IDirectSoundBuffer* buffer =
        CreateBuffer(channels, static_cast<std::uint32_t>(rate), 16, static_cast<std::uint32_t>(bytes));
    if (buffer == nullptr)
        return false;
    void* part = nullptr;
    DWORD part_size = 0;
    if (FAILED(buffer->Lock(0, static_cast<DWORD>(bytes), &part, &part_size, nullptr, nullptr, 0))) {
        buffer->Release();
        return false;
    }
    std::uint64_t got = 0;
    // One read gives only part of what is asked for, so it is repeated until the buffer is full.
    // The limit of 1 << 20 keeps the count within an int.
    while (got < bytes) {
        long n =
            ogg.read(static_cast<char*>(part) + got, static_cast<int>(std::min<std::uint64_t>(bytes - got, 1 << 20)));
        if (n <= 0)
            break;
        got += static_cast<std::uint64_t>(n);
    }
    bool unlocked = SUCCEEDED(buffer->Unlock(part, part_size, nullptr, 0));
    ogg.clear();
    // A stream that ends early is refused, so the rest of the buffer is not played as if it were
    // sound.
    if (!unlocked || got != bytes) {
        buffer->Release();
        return false;
    }
    StoreBuffer(id, buffer, static_cast<std::uint32_t>(bytes));
    return true;
}

// Reads the header of six big-endian fields, then the sample block at the offset that the header
// gives.
bool DSoundManager::ReadAuFile(unsigned id, const std::string& name)
{
    SoundFile file;
    if (!file.Open(name))
        return false;
    std::uint8_t header[24];
    if (!file.ReadExact(header, 24) || std::memcmp(header, ".snd", 4) != 0)
        return false;
    std::uint32_t offset = big_endian(header + 4);
    std::uint32_t size = big_endian(header + 8);
    std::uint32_t encoding = big_endian(header + 12);
    std::uint32_t rate = big_endian(header + 16);
    std::uint32_t channels = big_endian(header + 20);
    // A long has 32 bits on Windows, so a larger offset would turn negative in the cast.
    if (offset > 0x7FFFFFFFu || file.Seek(static_cast<long>(offset), SEEK_SET) != 0)
        return false;
    int bits;
    // Encoding 1 is mu-law, where each byte in the file becomes a 16-bit sample; encoding 2 has
    // 8-bit samples.
    if (encoding == 1)
        bits = 16;
    else if (encoding == 2)
        bits = 8;
    else
        return false;
    // The block never reaches past the end of the file.
    if (size == 0 || size > file.Remaining() || channels == 0 || channels > 2)
        return false;
    // 1000 bytes of mu-law need 16 * 1000 / 8 = 2000 bytes. The size is within what Remaining can
    // answer, at most 2147483647 for a 32-bit long, so even doubled it fits 32 bits.
    std::uint64_t bytes = std::uint64_t(bits) * size / 8;
    IDirectSoundBuffer* buffer =
        CreateBuffer(static_cast<int>(channels), rate, bits, static_cast<std::uint32_t>(bytes));
    if (buffer == nullptr)
        return false;
    void* part = nullptr;
    DWORD part_size = 0;
    if (FAILED(buffer->Lock(0, static_cast<DWORD>(bytes), &part, &part_size, nullptr, nullptr, 0))) {
        buffer->Release();
        return false;
    }
    // Read into memory of its own first, because mu-law data grows as it is decoded and cannot be
    // expanded in place.
    std::vector<std::uint8_t> block(size);
    bool read = file.ReadExact(block.data(), size);
    file.Close();
    if (encoding == 2) {
        std::memcpy(part, block.data(), size);
    } else {
        auto* out = static_cast<std::uint8_t*>(part);
        for (std::uint32_t i = 0; i < size; ++i) {
            // Made unsigned so that the shift yields the plain high byte: -1344 is 0xFAC0 and is
            // stored as C0 FA.
            auto sample = static_cast<std::uint16_t>(mu_law_sample(block[i]));
            out[2 * i] = static_cast<std::uint8_t>(sample);
            out[2 * i + 1] = static_cast<std::uint8_t>(sample >> 8);
        }
    }
    bool unlocked = SUCCEEDED(buffer->Unlock(part, part_size, nullptr, 0));
    if (!unlocked || !read) {
        buffer->Release();
        return false;
    }
    StoreBuffer(id, buffer, static_cast<std::uint32_t>(bytes));
    return true;
}

// FMOD decodes the whole file into a sample of its own, which is copied into a DirectSound buffer
// and then freed. FMOD does not play the sound.
bool DSoundManager::ReadMp3File(unsigned id, const std::string& name)
{
    if (fmod_ == nullptr)
        return false;
    // Index -1 lets FMOD choose a free sample slot.
    FSOUND_SAMPLE* sample = fmod_->FSOUND_Sample_Load(-1, name.c_str(), 0, 0);
    if (sample == nullptr)
        return false;
    unsigned int mode = fmod_->FSOUND_Sample_GetMode(sample);
    int bits = (mode & 0x08) != 0 ? 8 : 16;
    int channels = (mode & 0x20) != 0 ? 1 : 2;
    int frequency = 0;
    fmod_->FSOUND_Sample_GetDefaults(sample, &frequency, nullptr, nullptr, nullptr);
    // FMOD gives the length in sample frames: 44100 frames of 16-bit stereo are 44100 * 4 = 176400
    // bytes.
    std::uint64_t bytes =
        std::uint64_t(fmod_->FSOUND_Sample_GetLength(sample)) * static_cast<std::uint64_t>(channels * bits / 8);
    IDirectSoundBuffer* buffer =
        bytes <= 0xFFFFFFFFu && frequency > 0
            ? CreateBuffer(channels, static_cast<std::uint32_t>(frequency), bits, static_cast<std::uint32_t>(bytes))
            : nullptr;
    if (buffer == nullptr) {
        // The sample belongs to this method until it ends, so the early exit has to free it too.
        fmod_->FSOUND_Sample_Free(sample);
        return false;
    }
    void* part = nullptr;
    DWORD part_size = 0;
    if (SUCCEEDED(buffer->Lock(0, static_cast<DWORD>(bytes), &part, &part_size, nullptr, nullptr, 0))) {
        void* first = nullptr;
        void* second = nullptr;
        unsigned int first_length = 0;
        unsigned int second_length = 0;
        if (fmod_->FSOUND_Sample_Lock(sample, 0, static_cast<int>(bytes), &first, &second, &first_length,
                                      &second_length)) {
            // Limited to the shorter of the two locked parts, so the copy neither reads nor writes
            // past an end.
            std::memcpy(part, first, std::min<std::size_t>(first_length, part_size));
            fmod_->FSOUND_Sample_Unlock(sample, first, second, first_length, second_length);
        }
        buffer->Unlock(part, part_size, nullptr, 0);
    }
    fmod_->FSOUND_Sample_Free(sample);
    StoreBuffer(id, buffer, static_cast<std::uint32_t>(bytes));
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// The cache writer

bool DSoundManager::WriteCachedWav(unsigned id, const std::string& cache_name, const std::string& source)
{
    if (cache_name.empty() || id >= max_sounds || buffers_[id] == nullptr)
        return false;
    // The samples are taken back from the loaded buffer, so one writer serves all the decoded
    // formats.
    IDirectSoundBuffer* buffer = buffers_[id];
    std::uint32_t size = data_sizes_[id];
    void* part = nullptr;
    DWORD part_size = 0;
    if (FAILED(buffer->Lock(0, size, &part, &part_size, nullptr, nullptr, 0)))
        return false;
    WAVEFORMATEX format{};
    buffer->GetFormat(&format, sizeof format, nullptr);
    WORD align = static_cast<WORD>(format.nChannels * format.wBitsPerSample / 8);

    std::vector<std::uint8_t> head;
    // The length goes into a 16-bit field, so a longer name is cut to what the field can count.
    std::uint32_t n = static_cast<std::uint32_t>(std::min<std::size_t>(source.size(), 0xFFFF));
    put_tag(head, "RIFF");
    // The bytes after this field: 4 for "WAVE", 24 for "fmt ", 18 + n for "dep ", 9 for "xor " and
    // 8 for the "data" header make 63 + n, and then the samples.
    put_u32(head, 63 + n + size);
    put_tag(head, "WAVE");
    put_tag(head, "fmt ");
    put_u32(head, 16);
    put_u16(head, WAVE_FORMAT_PCM);
    put_u16(head, format.nChannels);
    put_u32(head, format.nSamplesPerSec);
    put_u32(head, format.nSamplesPerSec * align);
    put_u16(head, align);
    put_u16(head, format.wBitsPerSample);
    put_tag(head, "dep ");
    // Two bytes of length, the name itself and eight bytes of file time. A name of 9 characters
    // gives 19.
    put_u32(head, n + 10);
    put_u16(head, n);
    head.insert(head.end(), source.begin(), source.begin() + n);
    std::uint64_t time = last_write_time(source);
    put_u32(head, static_cast<std::uint32_t>(time));
    put_u32(head, static_cast<std::uint32_t>(time >> 32));
    // Must stand before "data", since ReadWavFile stops there and needs the key by then.
    put_tag(head, "xor ");
    put_u32(head, 1);
    head.push_back(cache_key);
    put_tag(head, "data");
    put_u32(head, size);

    // Written beside the entry and renamed into place, so a reader never meets half an entry.
    std::string temporary = cache_name + ".tmp";
    std::FILE* out = platform::open_file(temporary.c_str(), "wb");
    if (out == nullptr) {
        buffer->Unlock(part, part_size, nullptr, 0);
        return false;
    }
    bool ok = std::fwrite(head.data(), 1, head.size(), out) == head.size();
    // Scrambled through a copy: the loaded samples may be playing on duplicates meanwhile.
    const auto* bytes = static_cast<const std::uint8_t*>(part);
    // At most 65536 bytes at a time: 150000 bytes go out as 65536, 65536 and 18928. With no
    // samples the loop does not run.
    std::vector<std::uint8_t> chunk(std::min<std::uint32_t>(size, 1u << 16));
    for (std::uint32_t at = 0; ok && at < size;) {
        std::uint32_t count = std::min<std::uint32_t>(size - at, static_cast<std::uint32_t>(chunk.size()));
        for (std::uint32_t i = 0; i < count; ++i)
            chunk[i] = bytes[at + i] ^ cache_key;
        ok = std::fwrite(chunk.data(), 1, count, out) == count;
        at += count;
    }
    // fclose stands first so that it runs even after a failed write. It can fail itself when the
    // last buffered bytes are written, and the file must be closed before it is renamed.
    ok = std::fclose(out) == 0 && ok;
    // Replacing is needed because a stale entry may still stand under this name.
    if (ok)
        ok = MoveFileExA(temporary.c_str(), cache_name.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
    if (!ok)
        DeleteFileA(temporary.c_str());
    // Unlock stands first so that it runs whether or not the writing went well.
    return SUCCEEDED(buffer->Unlock(part, part_size, nullptr, 0)) && ok;
}

// ---------------------------------------------------------------------------------------------------------------
// The silent placeholder

void create_silent_sound(const std::string& path)
{
    // The path without its extension: the extension starts at the last "." of the file name.
    std::size_t slash = path.find_last_of("\\/");
    // The folder is split off first so that a dot in a folder name is not taken for the extension:
    // "snd\v1.2\hit" becomes "snd\v1.2\hit.wav".
    std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::size_t dot = base.rfind('.');
    if (dot != std::string::npos)
        base.resize(dot);
    std::string name = (folder.empty() ? base : folder + "\\" + base) + ".wav";

    // With a pak interface the question goes to it, otherwise straight to the disk.
    PakInterface* pak = get_pak_interface();
    bool exists =
        pak != nullptr ? pak->FileExists(name.c_str()) : GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES;
    // An existing file is left alone, so a real sound is not replaced by silence.
    if (exists)
        return;
    oxlin::create_parent_directories(name.c_str());
    // CREATE_NEW fails if the file has appeared since the check, so it is not overwritten even
    // then.
    HANDLE file =
        CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    static const std::uint8_t placeholder[50] = {
        'R', 'I', 'F', 'F', 42,   0,    0, 0, 'W',  'A',  'V', 'E',                     // 12
        'f', 'm', 't', ' ', 18,   0,    0, 0,                                           // 20
        1,   0,   1,   0,   0x22, 0x56, 0, 0, 0x44, 0xAC, 0,   0,   2, 0, 16, 0, 18, 0, // 38
        'd', 'a', 't', 'a', 4,    0,    0, 0, 0,    0,    0,   0,                       // 50
    };
    DWORD written = 0;
    // The three writes of 20, 18 and 12 bytes cover the 50 bytes of the table: the RIFF start, the
    // format and the data chunk.
    WriteFile(file, placeholder, 20, &written, nullptr);
    WriteFile(file, placeholder + 20, 18, &written, nullptr);
    WriteFile(file, placeholder + 38, 12, &written, nullptr);
    CloseHandle(file);
    // Written after the start-up file list was made: let the program read it back. Without a list nothing is
    // limited, and adding the one name would start a list that shuts out every other loose file.
    if (!startup_file_list().empty())
        add_startup_file(name.c_str());
}

} // namespace Kite
