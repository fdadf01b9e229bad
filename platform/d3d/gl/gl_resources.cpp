// Pixel formats, the pixel stores, and the texture, surface and vertex-buffer objects of the OpenGL backend.
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/d3d/gl/gl_device.h"
#include "platform/d3d/gl/gl_testing.h"
#include "platform/debug/crash_stack.h"

namespace platform::d3d::gl {

// ---- pixels -----------------------------------------------------------------------------------------------------

UINT stored_pixel_bytes(D3DFORMAT format)
{
    // Zero marks a format the stores cannot keep: the Store constructor then returns with no
    // levels, and store_argb writes no bytes.
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
        return format_pixel_bytes(format);
    default:
        return 0;
    }
}

// Takes the formats of stored_pixel_bytes except X4R4G4B4, which can be stored and converted but
// is turned down here.
bool texture_format(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R5G6B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_X1R5G5B5:
        return true;
    default:
        return false;
    }
}

bool target_format(D3DFORMAT format) { return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8; }

// These formats carry no alpha of their own; load_argb gives their pixels alpha 0xFF.
bool opaque_format(D3DFORMAT format)
{
    return format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5 || format == D3DFMT_X1R5G5B5 ||
           format == D3DFMT_X4R4G4B4;
}

namespace {
// Widens 5 bits to 8 by repeating the top bits at the bottom, so that both ends of the range are
// exact: 0 stays 0, 31 becomes 248 | 7 = 255, and 16 becomes 128 | 4 = 132.
DWORD five(DWORD v) { return (v << 3) | (v >> 2); }
// The same for 6 bits: 63 becomes 252 | 3 = 255, and 32 becomes 128 | 2 = 130.
DWORD six(DWORD v) { return (v << 2) | (v >> 4); }
} // namespace

DWORD load_argb(D3DFORMAT format, const std::uint8_t* p)
{
    // Built low byte first, so the result does not depend on the alignment of p. It is read before
    // the format is known, so p must have two readable bytes whatever the format.
    const DWORD v16 = static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8);
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: {
        DWORD v;
        std::memcpy(&v, p, 4);
        // The X byte may hold anything in memory, so it is overwritten with full alpha here.
        return format == D3DFMT_X8R8G8B8 ? (v | 0xFF000000u) : v;
    }
    case D3DFMT_R5G6B5:
        return 0xFF000000u | (five(v16 >> 11) << 16) | (six((v16 >> 5) & 63) << 8) | five(v16 & 31);
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: {
        // The single alpha bit becomes 0 or 255; for X1R5G5B5 the top bit is ignored and the pixel
        // is opaque.
        const DWORD a = format == D3DFMT_X1R5G5B5 || (v16 & 0x8000) ? 0xFFu : 0u;
        return (a << 24) | (five((v16 >> 10) & 31) << 16) | (five((v16 >> 5) & 31) << 8) | five(v16 & 31);
    }
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4: {
        // Multiplying by 17 repeats the four bits in both halves of the byte: 8 becomes 136 (0x88)
        // and 15 becomes 255.
        const DWORD a = format == D3DFMT_X4R4G4B4 ? 0xFFu : ((v16 >> 12) & 15) * 17;
        return (a << 24) | ((((v16 >> 8) & 15) * 17) << 16) | ((((v16 >> 4) & 15) * 17) << 8) | ((v16 & 15) * 17);
    }
    default:
        return 0;
    }
}

// The reverse of load_argb. Low bits are cut off, not rounded: 0xFF804020 as R5G6B5 gives red 16,
// green 16, blue 4, so v is 0x8204 and the bytes written are 04 82. Going through load_argb and
// back here keeps a 16-bit pixel's colour bits, since widening leaves the original bits on top.
void store_argb(D3DFORMAT format, std::uint8_t* p, DWORD c)
{
    const DWORD a = c >> 24, r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    DWORD v;
    switch (format) {
    case D3DFMT_R5G6B5:
        v = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
        break;
    case D3DFMT_X1R5G5B5:
        // The unused top bits are written as ones, in the other X formats as well, so the stored
        // pixel also reads as opaque if taken for its alpha twin.
        v = 0x8000u | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
        break;
    case D3DFMT_A1R5G5B5:
        // Alpha is cut at half: 128 and above sets the bit, 127 and below clears it.
        v = ((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
        break;
    case D3DFMT_A4R4G4B4:
        v = ((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4);
        break;
    case D3DFMT_X4R4G4B4:
        v = 0xF000u | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4);
        break;
    case D3DFMT_X8R8G8B8:
        v = c | 0xFF000000u;
        break;
    default:
        v = c;
        break;
    }
    const UINT n = stored_pixel_bytes(format);
    for (UINT i = 0; i < n; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// ---- stores -----------------------------------------------------------------------------------------------------

namespace {
// What every store of every device holds: its CPU copies and the GL textures it stands for (RGBA8, as the
// driver keeps them, whether or not the texture was made yet).
std::atomic<std::int64_t> all_cpu_bytes{0};
std::atomic<std::int64_t> all_texture_bytes{0};
// The time spent packing levels since the start.
std::atomic<std::int64_t> all_pack_ns{0};

// Levels smaller than this stay as they are: deflate's overhead would eat what it saves.
constexpr std::size_t smallest_packed = 4096;

// Inflates a packed level into out, which has the level's size. A failure means the packed copy was damaged in
// memory: the level reads as zeros rather than as garbage.
void unpack_level(const std::vector<std::uint8_t>& packed, std::vector<std::uint8_t>& out)
{
    // uncompress takes the room available in size and leaves the number of bytes written there.
    // That is why size is compared again afterwards: a stream that ends early returns Z_OK but
    // fills just part of the level.
    uLongf size = static_cast<uLongf>(out.size());
    if (uncompress(out.data(), &size, packed.data(), static_cast<uLong>(packed.size())) != Z_OK || size != out.size()) {
        log_once("a packed texture level could not be unpacked; it reads as zeros");
        std::fill(out.begin(), out.end(), std::uint8_t{0});
    }
}

// Deflates bytes into packed, through a small buffer, so that packing a large level never holds a second
// level-sized array. False (packed left empty) when the result would not be a quarter smaller.
bool pack(const std::vector<std::uint8_t>& bytes, std::vector<std::uint8_t>& packed)
{
    z_stream stream{};
    if (deflateInit(&stream, Z_BEST_SPEED) != Z_OK)
        return false;
    // The largest result worth keeping, three quarters of the input: 4096 bytes must pack into
    // 3072 or fewer.
    const std::size_t most = bytes.size() / 4 * 3;
    std::uint8_t chunk[16 * 1024];
    stream.next_in = const_cast<Bytef*>(bytes.data());
    stream.avail_in = static_cast<uInt>(bytes.size());
    int status = Z_OK;
    // Output is appended, so packed must come in empty. The loop gives up as soon as the limit is
    // passed, so a level that packs badly overshoots it by at most one chunk.
    while (status == Z_OK && packed.size() <= most) {
        stream.next_out = chunk;
        stream.avail_out = sizeof chunk;
        // All the input is there from the first call, hence Z_FINISH throughout. deflate returns
        // Z_OK while it still needs output room and Z_STREAM_END once the stream is complete.
        status = deflate(&stream, Z_FINISH);
        packed.insert(packed.end(), chunk, chunk + (sizeof chunk - stream.avail_out));
    }
    deflateEnd(&stream);
    if (status != Z_STREAM_END || packed.size() > most) {
        // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
        // The empty result also matters to the callers, which take a non-empty packed to mean that
        // the level is packed.
        std::vector<std::uint8_t>().swap(packed);
        return false;
    }
    // Growing by insertion can leave spare capacity, which would undo part of the saving.
    packed.shrink_to_fit();
    return true;
}
} // namespace

// One level's deflating, handed to the packer thread: the upload that made the level's GL texture returns at
// once, and the thread that drew goes on drawing (the first frame of a screen packs most of its pictures).
struct PackJob {
    std::mutex mutex;
    std::condition_variable finished_cv;
    bool started = false;
    bool finished = false;
    bool cancelled = false;
    std::vector<std::uint8_t> bytes;  // the level's, until packed
    std::vector<std::uint8_t> packed; // empty when packing did not pay
};

namespace {

// The packer: one thread for the process, whose queue outlives every static destructor, so that a job still
// queued at exit is never met by a destroyed lock.
class Packer {
public:
    static Packer& get()
    {
        static Packer* packer = new Packer;
        return *packer;
    }
    void add(std::shared_ptr<PackJob> job)
    {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            if (!started_) {
                std::thread([this] { run(); }).detach();
                started_ = true;
            }
            queue_.push_back(std::move(job));
        }
        work_.notify_one();
    }

private:
    void run()
    {
        platform::debug::prepare_thread_for_crash();
        for (;;) {
            std::shared_ptr<PackJob> job;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                work_.wait(lock, [&] { return !queue_.empty(); });
                job = std::move(queue_.front());
                queue_.pop_front();
            }
            {
                std::lock_guard<std::mutex> guard(job->mutex);
                if (job->cancelled)
                    continue;
                job->started = true;
            }
            // The bytes are the job's alone from its start: no one else reads or writes them until it finishes.
            const auto start = std::chrono::steady_clock::now();
            std::vector<std::uint8_t> packed;
            const bool paid = pack(job->bytes, packed);
            all_pack_ns.fetch_add(
                std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count(),
                std::memory_order_relaxed);
            {
                std::lock_guard<std::mutex> guard(job->mutex);
                if (paid)
                    std::vector<std::uint8_t>().swap(job->bytes);
                job->packed = std::move(packed);
                job->finished = true;
            }
            job->finished_cv.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable work_;
    std::deque<std::shared_ptr<PackJob>> queue_;
    bool started_ = false;
};

} // namespace

void Store::settle(const Level& level, bool take_back) const
{
    if (!level.job)
        return;
    std::shared_ptr<PackJob> job = std::move(level.job);
    level.job.reset();
    {
        std::unique_lock<std::mutex> lock(job->mutex);
        if (take_back && !job->started)
            job->cancelled = true;
        else
            job->finished_cv.wait(lock, [&] { return job->finished || job->cancelled; });
        if (job->finished && !job->packed.empty())
            level.packed = std::move(job->packed);
        else
            level.bytes = std::move(job->bytes);
    }
    count_bytes(0);
}

namespace testing {
// The counters are read with relaxed ordering: each value is whole, but two read one after the
// other need not belong to the same moment.
std::int64_t cpu_copy_bytes() { return all_cpu_bytes.load(std::memory_order_relaxed); }
std::int64_t texture_bytes() { return all_texture_bytes.load(std::memory_order_relaxed); }
std::int64_t pack_ns() { return all_pack_ns.load(std::memory_order_relaxed); }
bool packed(IDirect3DBaseTexture9* texture, UINT level)
{
    Guard guard(lock());
    // The cast yields null for a null pointer or a texture of another class, and the answer is
    // then false.
    auto* t = dynamic_cast<GlTexture*>(texture);
    return t && t->store().packed(level);
}
} // namespace testing

std::int64_t Store::cpu_bytes() const
{
    std::int64_t cpu = 0;
    for (const Level& level : levels) {
        cpu += static_cast<std::int64_t>(level.bytes.size() + level.packed.size());
        if (level.job) {
            // Counted as the level was handed over until its work is taken in.
            std::lock_guard<std::mutex> guard(level.job->mutex);
            cpu += static_cast<std::int64_t>(level.job->finished ? level.job->bytes.size() + level.job->packed.size()
                                                                 : level.job->bytes.size());
        }
    }
    return cpu;
}

void Store::count_bytes(int sign) const
{
    std::int64_t texture = 0;
    if (gpu_ && sign != 0)
        for (const Level& level : levels)
            texture += 4 * static_cast<std::int64_t>(level.width) * level.height;
    all_texture_bytes.fetch_add(sign * texture, std::memory_order_relaxed);
    // The CPU copies change size as levels are packed and unpacked (sign 0): the count follows them.
    const std::int64_t cpu = sign >= 0 ? cpu_bytes() : 0;
    all_cpu_bytes.fetch_add(cpu - counted_cpu_, std::memory_order_relaxed);
    counted_cpu_ = cpu;
}

std::uint8_t* Store::pixels(UINT index)
{
    Level& level = levels[index];
    settle(level, true);
    // Locked after its upload, packed or not (a picture too busy to shrink): its pixels change, and trying to
    // pack them at each upload again would only cost time.
    if (pack_tried_)
        changing_ = true;
    if (!level.packed.empty()) {
        level.bytes.resize(static_cast<std::size_t>(level.pitch) * level.height);
        unpack_level(level.packed, level.bytes);
        std::vector<std::uint8_t>().swap(level.packed);
        count_bytes(0);
    }
    return level.bytes.data();
}

const std::uint8_t* Store::read(UINT index, std::vector<std::uint8_t>& scratch) const
{
    const Level& level = levels[index];
    settle(level, false);
    if (level.packed.empty())
        return level.bytes.data();
    scratch.resize(static_cast<std::size_t>(level.pitch) * level.height);
    unpack_level(level.packed, scratch);
    return scratch.data();
}

void Store::pack_uploaded()
{
    if (!cpu_ || !gpu_ || changing_)
        return;
    pack_tried_ = true;
    for (Level& level : levels) {
        if (level.locked || level.job || !level.packed.empty() || level.bytes.size() < smallest_packed)
            continue;
        // Packed on the packer thread; a level not worth it (noise, a picture too busy to shrink) comes back as
        // it was.
        auto job = std::make_shared<PackJob>();
        job->bytes = std::move(level.bytes);
        level.bytes = {};
        level.job = job;
        Packer::get().add(std::move(job));
    }
}

Store::Store(GlDevice* owner, UINT width, UINT height, UINT count, D3DFORMAT f, DWORD u, D3DPOOL p, bool user)
    : format(f), usage(u), pool(p), user_made(user), device(owner), cpu_((u & D3DUSAGE_RENDERTARGET) == 0),
      gpu_(p == D3DPOOL_DEFAULT || p == D3DPOOL_MANAGED)
{
    // Attached before the arguments are checked, so that the destructor's detach has its match
    // even when the constructor returns early. Such a store is recognised by its empty levels.
    if (device)
        device->attach(this);
    const UINT bytes = stored_pixel_bytes(f);
    if (width == 0 || height == 0 || bytes == 0)
        return;
    // Counts the levels down to 1 by 1, halving each side but never below 1: 256 by 64 gives 9,
    // the last steps being 4 by 1, 2 by 1 and 1 by 1.
    UINT chain = 1;
    for (UINT w = width, h = height; w > 1 || h > 1; w = std::max(1u, w / 2), h = std::max(1u, h / 2))
        ++chain;
    // A count of 0 asks for the full chain; one longer than the chain leaves the store without
    // levels.
    if (count == 0)
        count = chain;
    if (count > chain)
        return;
    for (UINT i = 0, w = width, h = height; i < count; ++i, w = std::max(1u, w / 2), h = std::max(1u, h / 2)) {
        Level level;
        level.width = w;
        level.height = h;
        // Rows are padded to a multiple of four bytes: three 16-bit pixels take 6 bytes and get a
        // pitch of 8.
        level.pitch = (w * bytes + 3) / 4 * 4;
        if (cpu_)
            level.bytes.assign(static_cast<std::size_t>(level.pitch) * h, 0);
        levels.push_back(std::move(level));
    }
    framebuffers.assign(count, 0);
    count_bytes(1);
}

Store::~Store()
{
    // Work not started is dropped; work under way finishes into a job no one reads.
    for (Level& level : levels)
        if (level.job) {
            std::lock_guard<std::mutex> guard(level.job->mutex);
            level.job->cancelled = true;
        }
    count_bytes(-1);
    if (device) {
        device->discard(*this);
        device->detach(this);
    }
}

HRESULT lock_level(Store& store, UINT index, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    // Every check comes before the level is marked, so a refused lock leaves the store as it was.
    // A level can be locked once at a time.
    if (!locked || index >= store.levels.size() || !store.lockable())
        return D3DERR_INVALIDCALL;
    Store::Level& level = store.levels[index];
    if (level.locked)
        return D3DERR_INVALIDCALL;
    RECT r{0, 0, static_cast<LONG>(level.width), static_cast<LONG>(level.height)};
    if (rect) {
        if (!inside(*rect, level.width, level.height))
            return D3DERR_INVALIDCALL;
        r = *rect;
    }
    level.locked = true;
    level.read_only = (flags & D3DLOCK_READONLY) != 0;
    locked->Pitch = static_cast<INT>(level.pitch);
    // The pointer is to the rectangle's first pixel, while Pitch remains that of the whole level.
    // With a pitch of 16 and 16-bit pixels, left 2 and top 3 give 3 * 16 + 2 * 2 = 52 bytes in.
    locked->pBits = store.pixels(index) + static_cast<std::size_t>(r.top) * level.pitch +
                    static_cast<std::size_t>(r.left) * stored_pixel_bytes(store.format);
    return D3D_OK;
}

HRESULT unlock_level(Store& store, UINT index)
{
    if (index >= store.levels.size() || !store.levels[index].locked)
        return D3DERR_INVALIDCALL;
    Store::Level& level = store.levels[index];
    level.locked = false;
    // The GL copy is brought up to date at the texture's next bind, on the device's thread.
    if (!level.read_only)
        store.dirty = true;
    return D3D_OK;
}

namespace {
// On success the caller owns one reference to the device. Without a device the result is null and
// the call fails.
HRESULT device_of(GlDevice* device, IDirect3DDevice9** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = device;
    if (!device)
        return D3DERR_INVALIDCALL;
    device->AddRef();
    return D3D_OK;
}
} // namespace

// ---- surfaces ---------------------------------------------------------------------------------------------------

GlSurface::GlSurface(GlDevice* device, UINT width, UINT height, D3DFORMAT format, DWORD usage, D3DPOOL pool,
                     bool user_made)
    : own_(new Store(device, width, height, 1, format, usage, pool, user_made)), store_(own_)
{
}

GlSurface::GlSurface(GlTexture* container, Store* store, UINT level)
    : container_(container), store_(store), level_(level)
{
}

// A surface made on its own owns its store; one that stands for a texture level merely points at
// the texture's.
GlSurface::~GlSurface() { delete own_; }

// A level's surface has no lifetime of its own: its references are counted on the texture, so
// holding the surface keeps the texture and its store alive.
ULONG GlSurface::AddRef() { return container_ ? container_->AddRef() : Counted::AddRef(); }
ULONG GlSurface::Release() { return container_ ? container_->Release() : Counted::Release(); }

HRESULT GlSurface::GetDevice(IDirect3DDevice9** device)
{
    Guard guard(lock());
    return device_of(store_->device, device);
}

HRESULT GlSurface::GetDesc(D3DSURFACE_DESC* desc)
{
    Guard guard(lock());
    if (!desc)
        return D3DERR_INVALIDCALL;
    *desc = {store_->format, D3DRTYPE_SURFACE, store_->usage, store_->pool, D3DMULTISAMPLE_NONE, 0, width(), height()};
    return D3D_OK;
}

HRESULT GlSurface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    Guard guard(lock());
    return lock_level(*store_, level_, locked, rect, flags);
}

HRESULT GlSurface::UnlockRect()
{
    Guard guard(lock());
    return unlock_level(*store_, level_);
}

// ---- textures ---------------------------------------------------------------------------------------------------

GlTexture::GlTexture(GlDevice* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                     D3DPOOL pool)
    : store_(device, width, height, levels, format, usage, pool, pool == D3DPOOL_DEFAULT)
{
    // Of the default pool's textures, those without D3DUSAGE_DYNAMIC are marked as not to be
    // locked; other pools leave the mark off.
    store_.no_lock = pool == D3DPOOL_DEFAULT && (usage & D3DUSAGE_DYNAMIC) == 0;
    // One surface per level, made once and handed out again at each request. Each keeps a pointer
    // to store_ inside this object. A store that came out empty gets no surfaces.
    for (UINT i = 0; i < store_.levels.size(); ++i)
        surfaces_.push_back(new GlSurface(this, &store_, i));
}

GlTexture::~GlTexture()
{
    // These are deleted directly, not released: Release would go to this texture, which is already
    // being destroyed.
    for (GlSurface* s : surfaces_)
        delete s;
}

HRESULT GlTexture::GetDevice(IDirect3DDevice9** device)
{
    Guard guard(lock());
    return device_of(store_.device, device);
}

DWORD GlTexture::GetLevelCount()
{
    Guard guard(lock());
    return static_cast<DWORD>(store_.levels.size());
}

HRESULT GlTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc)
{
    Guard guard(lock());
    if (!desc || level >= store_.levels.size())
        return D3DERR_INVALIDCALL;
    // GetDesc takes the same lock again on this thread, so the lock has to allow nesting.
    return surfaces_[level]->GetDesc(desc);
}

HRESULT GlTexture::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface)
{
    Guard guard(lock());
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (level >= store_.levels.size())
        return D3DERR_INVALIDCALL;
    *surface = surfaces_[level];
    // This counts as the surface's reference, since a level's surface shares the texture's count;
    // the caller's Release on the surface gives it back.
    AddRef();
    return D3D_OK;
}

HRESULT GlTexture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    Guard guard(lock());
    return lock_level(store_, level, locked, rect, flags);
}

HRESULT GlTexture::UnlockRect(UINT level)
{
    Guard guard(lock());
    return unlock_level(store_, level);
}

HRESULT GlTexture::AddDirtyRect(const RECT*)
{
    Guard guard(lock());
    // The rectangle is not looked at, so null is fine: the whole store is marked for upload.
    store_.dirty = true;
    return D3D_OK;
}

// ---- vertex buffers ---------------------------------------------------------------------------------------------

GlVertexBuffer::GlVertexBuffer(GlDevice* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
    : device_(device), bytes_(length, 0), usage_(usage), fvf_(fvf), pool_(pool)
{
    if (device_)
        device_->attach(this);
}

GlVertexBuffer::~GlVertexBuffer()
{
    if (device_)
        device_->detach(this);
}

HRESULT GlVertexBuffer::GetDevice(IDirect3DDevice9** device)
{
    Guard guard(lock());
    return device_of(device_, device);
}

HRESULT GlVertexBuffer::Lock(UINT offset, UINT size, void** data, DWORD)
{
    Guard guard(lock());
    if (!data)
        return D3DERR_INVALIDCALL;
    *data = nullptr;
    // One lock at a time for the whole buffer, even for ranges that do not overlap. As data was
    // set to null just before, a refused lock hands out no stale pointer.
    if (locked_ || !inside_buffer(offset, size, bytes_.size()))
        return D3DERR_INVALIDCALL;
    locked_ = true;
    *data = bytes_.data() + offset;
    return D3D_OK;
}

HRESULT GlVertexBuffer::Unlock()
{
    Guard guard(lock());
    // An unlock without a lock is an error and changes nothing.
    if (!locked_)
        return D3DERR_INVALIDCALL;
    locked_ = false;
    return D3D_OK;
}

HRESULT GlVertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc)
{
    Guard guard(lock());
    if (!desc)
        return D3DERR_INVALIDCALL;
    *desc = {D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage_, pool_, static_cast<UINT>(bytes_.size()), fvf_};
    return D3D_OK;
}

} // namespace platform::d3d::gl
