/*
 * Keeps a picture in memory as 32-bit words with alpha in the top byte, stored as plain bits, as a
 * compressed copy, or as a palette with one index byte per pixel. GetBits brings the plain form
 * back when it has been purged, and PurgeBits gives it up again. Native-format pixels and run
 * lengths are built on demand from the current form and cached. Code that changes pixels must then
 * call BitsChanged, which drops those caches and marks the transparency flags stale; CommitBits
 * rescans them. Images register with a host at construction and leave it at destruction, so the
 * host has to outlive them.
 */
#include "appframework/image/memory_image.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "appframework/base/crit_sect_lock.h"
#include "oxlin/core/exception.h"
#include "oxlin/core/profiler.h"
#include "oxlin/utils/quicklz.h"

namespace Kite {

// ---- hosts -------------------------------------------------------------------------------------------------------

bool MemoryImageHost::ReadTexturePixel(MemoryImage*, int, int, Color*) { return false; }

// Zero means that textures add nothing to GetMemorySize unless a host overrides this.
int MemoryImageHost::GetTextureMemorySize(const TextureData*) { return 0; }

// Saturating lookup: entry i holds i up to 255 and 255 beyond, so entry 300 is 255. The sum of two
// bytes is at most 510 and stays inside the 512 entries.
const std::uint8_t* DefaultAdditiveTable()
{
    // Built on the first call; the language runs this initialisation once even when several
    // threads arrive together. The vector is not resized afterwards, so the returned pointer stays
    // stable.
    static const auto table = [] {
        std::vector<std::uint8_t> t(512);
        for (int i = 0; i < 512; ++i)
            t[i] = static_cast<std::uint8_t>(i < 256 ? i : 255);
        return t;
    }();
    return table.data();
}

// Runs from the image's constructor, so the pointer is stored as a key and not dereferenced.
void BasicMemoryImageHost::AddMemoryImage(MemoryImage* image)
{
    CritSectLock lock(lock_);
    images_.insert(image);
}

void BasicMemoryImageHost::RemoveMemoryImage(MemoryImage* image)
{
    CritSectLock lock(lock_);
    images_.erase(image);
}

// This host creates no textures, so Delete3DBuffers has no effect on images registered here.
void BasicMemoryImageHost::ReleaseImageTextures(MemoryImage*) {}

const std::uint8_t* BasicMemoryImageHost::GetAdditiveTable() const { return DefaultAdditiveTable(); }

// Compares addresses without dereferencing, so a pointer to a destroyed image may be asked about.
// A newer image at the same address would answer true.
bool BasicMemoryImageHost::Contains(MemoryImage* image)
{
    CritSectLock lock(lock_);
    return images_.count(image) != 0;
}

std::size_t BasicMemoryImageHost::Count()
{
    CritSectLock lock(lock_);
    return images_.size();
}

namespace {

// Null selects the built-in host. Being atomic, both pointers can be set and read from different
// threads without a lock.
std::atomic<MemoryImageHost*> g_global_host{nullptr};
std::atomic<PolygonRasteriser> g_rasteriser{nullptr};

BasicMemoryImageHost& builtin_host()
{
    // Never destroyed: images held in statics may outlive any ordinary static host.
    static BasicMemoryImageHost* host = new BasicMemoryImageHost;
    return *host;
}

// Negative sizes are refused before the casts, which would turn -1 into a huge unsigned number.
// Zero is a valid size and gives an empty picture.
void check_size(int width, int height)
{
    if (width < 0 || height < 0 ||
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) > MemoryImage::MaxPixels)
        OX_THROW(
            oxlin::Exception("MemoryImage: bad image size " + std::to_string(width) + " x " + std::to_string(height)));
}

inline int pixel_alpha(std::uint32_t p) { return static_cast<int>(p >> 24); }

} // namespace

// Constructors store the result, so a later SetGlobalImageHost affects new images and leaves
// existing ones with their old host.
MemoryImageHost* GetGlobalImageHost()
{
    MemoryImageHost* host = g_global_host.load();
    return host ? host : &builtin_host();
}

// Null brings back the built-in host. The pointer is not owned: it must stay valid while images
// built with it exist, because their destructors call it.
void SetGlobalImageHost(MemoryImageHost* host) { g_global_host.store(host); }

void SetPolygonRasteriser(PolygonRasteriser rasteriser) { g_rasteriser.store(rasteriser); }

PolygonRasteriser GetPolygonRasteriser() { return g_rasteriser.load(); }

// ---- construction ------------------------------------------------------------------------------------------------

MemoryImage::MemoryImage() : MemoryImage(nullptr) {}

MemoryImage::MemoryImage(MemoryImageHost* app) : mApp(app ? app : GetGlobalImageHost()) { mApp->AddMemoryImage(this); }

// Deep-copies the pixel forms and the derived buffers but not the compressed copy or the texture
// data; the copy compresses for itself if it is purged later.
MemoryImage::MemoryImage(const MemoryImage& other)
    : Image(other), mChangeCount(other.mChangeCount), mTextureFlags(other.mTextureFlags),
      mForcedMode(other.mForcedMode), mHasTrans(other.mHasTrans), mHasAlpha(other.mHasAlpha),
      mIsVolatile(other.mIsVolatile), mPurgeAfterTexture(other.mPurgeAfterTexture), mPalettized(other.mPalettized),
      mNeedsCommit(other.mNeedsCommit), mApp(other.mApp)
{
    // Purged bits are restored for the copy and purged again afterwards, so the source keeps its state.
    MemoryImage& source = const_cast<MemoryImage&>(other);
    // With neither bits nor palette there is nothing to copy from yet, so GetBits restores them,
    // or makes a zeroed array if there was no compressed copy.
    const bool repurge = !source.mBits && !source.mPalette;
    if (repurge)
        source.GetBits();

    const std::size_t n = source.pixel_count();
    if (source.mBits) {
        // The extra word carries the guard value at the end of the array along with the pixels.
        mBits = std::make_unique<std::uint32_t[]>(n + 1);
        std::memcpy(mBits.get(), source.mBits.get(), (n + 1) * 4);
    }
    if (source.mPalette) {
        mPalette = std::make_unique<std::uint32_t[]>(256);
        std::memcpy(mPalette.get(), source.mPalette.get(), 256 * 4);
    }
    if (source.mColorIndices) {
        mColorIndices = std::make_unique<std::uint8_t[]>(n);
        std::memcpy(mColorIndices.get(), source.mColorIndices.get(), n);
    }
    if (source.mNativeAlphaData) {
        // Native data follows the form it was built from: one word per palette slot, or one per
        // pixel. The wrong count would read past the source array.
        const std::size_t words = source.palette_is_picture() ? 256 : n;
        mNativeAlphaData = std::make_unique<std::uint32_t[]>(words);
        std::memcpy(mNativeAlphaData.get(), source.mNativeAlphaData.get(), words * 4);
    }
    if (source.mRLAlphaData) {
        mRLAlphaData = std::make_unique<std::uint8_t[]>(n);
        std::memcpy(mRLAlphaData.get(), source.mRLAlphaData.get(), n);
    }
    if (source.mRLAdditiveData) {
        mRLAdditiveData = std::make_unique<std::uint8_t[]>(n);
        std::memcpy(mRLAdditiveData.get(), source.mRLAdditiveData.get(), n);
    }

    // Cheap when the source still has its compressed copy: PurgeBits then just drops the bits.
    if (repurge)
        source.PurgeBits();
    note_buffer_bytes();
    mApp->AddMemoryImage(this);
}

MemoryImage::~MemoryImage() { mApp->RemoveMemoryImage(this); }

// The factors are widened before multiplying so the product is not computed in int. Unset or empty
// sizes count as 0 pixels.
std::size_t MemoryImage::pixel_count() const
{
    if (mWidth <= 0 || mHeight <= 0)
        return 0;
    return static_cast<std::size_t>(mWidth) * static_cast<std::size_t>(mHeight);
}

// Allocates one word more than the picture needs and puts the guard there: a 4 x 3 image gets 13
// words with the guard at index 12. Without clear the pixels are undefined and the caller must
// fill them. A bad size throws before anything is allocated.
std::unique_ptr<std::uint32_t[]> MemoryImage::new_pixel_array(bool clear) const
{
    check_size(mWidth, mHeight);
    const std::size_t n = pixel_count();
    std::unique_ptr<std::uint32_t[]> bits(clear ? new std::uint32_t[n + 1]() : new std::uint32_t[n + 1]);
    bits[n] = GuardWord;
    return bits;
}

// ---- sizes and pixels --------------------------------------------------------------------------------------------

int MemoryImage::GetMemorySize()
{
    // A view reports just its own object, since the pixels belong to the parent. Otherwise the
    // sizes come from atomics, so no image lock is taken; the sum is made in 64 bits and capped at
    // the largest int.
    long long size = static_cast<long long>(sizeof(MemoryImage));
    if (mParent)
        return static_cast<int>(size);
    size += buffer_bytes_.load(std::memory_order_relaxed) + texture_bytes_.load(std::memory_order_relaxed);
    return static_cast<int>(std::min<long long>(size, 0x7FFFFFFF));
}

// Counts the plain bits and the compressed copy; palette, indices and derived buffers are left
// out. A 100 x 50 image with bits alone gives 20000. Call it after either of the two appears or
// goes, or GetMemorySize reports an old figure.
void MemoryImage::note_buffer_bytes()
{
    long long bytes = 0;
    if (mBits)
        bytes += 4 * static_cast<long long>(pixel_count());
    if (mCompressedBits)
        bytes += std::max(mCompressedSize, 0);
    buffer_bytes_.store(bytes, std::memory_order_relaxed);
}

// Stores the host's figure so that GetMemorySize need not look at the texture itself. It has to
// run after the texture data is set, replaced or removed.
void MemoryImage::TextureDataChanged()
{
    texture_bytes_.store(mTextureData ? std::max(mApp->GetTextureMemorySize(mTextureData), 0) : 0,
                         std::memory_order_relaxed);
}

// Allocates no pixels: the first GetBits makes a zeroed array of the new size. A bad size throws
// before anything is touched, so the old picture survives.
void MemoryImage::Create(int width, int height)
{
    check_size(width, height);
    mBits.reset();
    // The compressed copy, palette and indices belong to the old picture (and size); restoring or reading them into
    // the new size would run past its arrays.
    mCompressedBits.reset();
    mCompressedSize = 0;
    mPalette.reset();
    mColorIndices.reset();
    mWidth = width;
    mHeight = height;
    mPurgeAfterTexture = false;
    // Both flags claim the general case until CommitBits has scanned real pixels.
    mHasTrans = true;
    mHasAlpha = true;
    note_buffer_bytes();
    BitsChanged();
}

void MemoryImage::drop_derived_buffers()
{
    mNativeAlphaData.reset();
    mRLAlphaData.reset();
    mRLAdditiveData.reset();
}

// The caller holds mLock. Existing bits are kept, a compressed copy is unpacked, and with neither
// the result is a zeroed array.
void MemoryImage::make_bits_locked()
{
    if (mBits)
        return;
    // Bits appearing beside a palette become what the blitters read; buffers derived from the palette (256 native
    // entries) no longer match them.
    if (palette_is_picture())
        drop_derived_buffers();
    if (mCompressedBits) {
        oxlin::ProfileScope zone("MemoryImage::GetBits::qlz_decompressed", false, false);
        std::unique_ptr<std::uint32_t[]> bits = new_pixel_array(false);
        const std::size_t bytes = pixel_count() * 4;
        auto state = std::make_unique<QuickLzDecompressState>();
        std::memset(state.get(), 0, sizeof(QuickLzDecompressState));
        // The checks run in this order because the sizes can be read from the header only once the
        // buffer is known to contain one. The unpacked size must equal the picture's, 400 bytes
        // for 10 x 10, or unpacking could run past the new array.
        const bool fits = static_cast<std::size_t>(mCompressedSize) >= QuickLzHeaderSize(mCompressedBits.get()) &&
                          QuickLzCompressedSize(mCompressedBits.get()) == static_cast<unsigned>(mCompressedSize) &&
                          QuickLzDecompressedSize(mCompressedBits.get()) == bytes;
        if (!fits || QuickLzDecompress(mCompressedBits.get(), bits.get(), state.get()) != bytes)
            std::memset(bits.get(), 0, bytes); // never hand out undefined pixels
        // The compressed copy is kept beside the bits, so purging an unchanged picture again needs
        // no second compression.
        mBits = std::move(bits);
        note_buffer_bytes();
        return;
    }
    // Zeroed whether or not textures exist, so the array never holds undefined pixels.
    mBits = new_pixel_array(true);
    note_buffer_bytes();
}

// The lock covers the fetch, not the use: the pointer is good until PurgeBits, Palletize, Create
// or a resizing SetBits drops the array. Whoever writes through it must call BitsChanged.
std::uint32_t* MemoryImage::GetBits()
{
    // Always under the lock: another thread may be restoring or purging the same image, and an unlocked look at
    // the pointer could see it half way.
    CritSectLock lock(mLock);
    if (!mBits)
        make_bits_locked();
    return mBits.get();
}

// Swaps the plain bits for a compressed copy, which GetBits later unpacks. If compression fails or
// the result is larger than the bits, the bits stay and the flag is taken back.
void MemoryImage::PurgeBits()
{
    mPurgeAfterTexture = true;
    CritSectLock lock(mLock);
    if (!mBits)
        return;
    // A compressed copy found here still matches the bits, because BitsChanged discards it after a
    // change.
    if (!mCompressedBits) {
        oxlin::ProfileScope zone("MemoryImage::PurgeBits:qlz_compress", false, false);
        const std::size_t bytes = pixel_count() * 4;
        unsigned size = 0;
        std::unique_ptr<char[]> buffer;
        if (bytes > 0 && bytes <= quicklz_max_input) {
            // Data that does not compress comes out slightly larger than it went in, so the output
            // needs room beyond the input size.
            buffer.reset(new char[bytes + quicklz_overhead]);
            auto state = std::make_unique<QuickLzCompressState>();
            std::memset(state.get(), 0, sizeof(QuickLzCompressState));
            size = QuickLzCompress(mBits.get(), buffer.get(), static_cast<unsigned>(bytes), state.get());
        }
        // Nothing to gain (or nothing compressed at all): the bits stay.
        if (size == 0 || size > bytes) {
            mCompressedSize = 0;
            mPurgeAfterTexture = false;
            return;
        }
        // The working buffer has the full picture size plus overhead; only the used bytes are
        // kept.
        mCompressedBits.reset(new char[size]);
        std::memcpy(mCompressedBits.get(), buffer.get(), size);
        mCompressedSize = static_cast<int>(size);
    }
    mBits.reset();
    note_buffer_bytes();
    // The bits were the picture and are now held compressed, so dropping the palette and indices
    // loses nothing.
    if (mTextureData) {
        mColorIndices.reset();
        mPalette.reset();
    }
    // With the bits gone a remaining palette is the picture again; buffers derived from the bits do not fit it.
    if (palette_is_picture())
        drop_derived_buffers();
}

// Replaces the picture with width x height words from pixels, or with transparent black when
// pixels is null. Without commit the transparency flags stay as they were until the next
// CommitBits.
void MemoryImage::SetBits(const std::uint32_t* pixels, int width, int height, bool commit)
{
    // Passing the image's own array does nothing, not even count a change. Going on with another
    // size would free the array before it is copied from.
    if (pixels && pixels == mBits.get())
        return;
    check_size(width, height);
    mPalette.reset();
    mColorIndices.reset();
    // At an unchanged size the array is reused, so pointers from an earlier GetBits remain valid
    // and see the new pixels.
    if (width != mWidth || height != mHeight || !mBits) {
        mBits.reset();
        mWidth = width;
        mHeight = height;
        mBits = new_pixel_array(false);
    }
    const std::size_t n = pixel_count();
    if (pixels)
        std::memcpy(mBits.get(), pixels, n * 4);
    else
        std::memset(mBits.get(), 0, n * 4);
    mBits[n] = GuardWord;
    note_buffer_bytes();
    BitsChanged();
    if (commit)
        CommitBits();
}

// Must follow every write to the pixels. If it were skipped, the next PurgeBits would keep the old
// compressed copy, drop the bits, and the write would be lost.
void MemoryImage::BitsChanged()
{
    // Without bits the compressed copy may be the only store of the picture, so it is dropped only
    // when the bits are there to replace it.
    if (mBits && mCompressedBits) {
        mCompressedBits.reset();
        mCompressedSize = 0;
    }
    note_buffer_bytes();
    ++mChangeCount;
    mNeedsCommit = true;
    mNativeAlphaData.reset();
    mRLAlphaData.reset();
    mRLAdditiveData.reset();
}

// Alpha 0 sets mHasTrans and 1 to 254 sets mHasAlpha, so pixels with alpha 255, 0 and 128 set
// both. The scan stops once both are set. Bits win over a palette when both exist.
void MemoryImage::CommitBits()
{
    if (!mNeedsCommit || mForcedMode)
        return;
    const std::uint32_t* source = nullptr;
    std::size_t n = 0;
    if (mBits) {
        source = mBits.get();
        n = pixel_count();
    } else if (mPalette) {
        source = mPalette.get();
        // All 256 entries are scanned, used or not; Palletize fills the spare ones with a colour
        // of the picture so they cannot change the result.
        n = 256;
    }
    if (source) {
        mHasTrans = false;
        mHasAlpha = false;
        for (std::size_t i = 0; i < n && !(mHasTrans && mHasAlpha); ++i) {
            const int a = pixel_alpha(source[i]);
            if (a == 0)
                mHasTrans = true;
            else if (a != 255)
                mHasAlpha = true;
        }
    } else {
        // A freshly created picture arrives here: its pixels will come up as zeros, fully
        // transparent with no partial alpha.
        mHasTrans = true;
        mHasAlpha = false;
    }
    mNeedsCommit = false;
}

// From here on CommitBits returns at once, so no scan replaces the given flags.
void MemoryImage::SetImageMode(bool hasTransparency, bool hasAlpha)
{
    mHasTrans = hasTransparency;
    mHasAlpha = hasAlpha;
    mForcedMode = true;
}

void MemoryImage::SetVolatile(bool isVolatile) { mIsVolatile = isVolatile; }

void MemoryImage::Clear()
{
    std::uint32_t* bits = GetBits();
    if (!bits)
        return;
    // Covers the pixels only, so the guard word after them survives.
    std::memset(bits, 0, pixel_count() * 4);
    BitsChanged();
}

void MemoryImage::DeleteSWBuffers()
{
    // With no stored form at all there would be nothing to rebuild the derived buffers from, so a
    // zeroed array is made first.
    if (!mBits && !mColorIndices && !mCompressedBits)
        GetBits();
    mNativeAlphaData.reset();
    mRLAdditiveData.reset();
    mRLAlphaData.reset();
}

// Unlike DeleteSWBuffers this keeps the alpha run lengths: they depend on alpha alone, while
// native pixels and additive runs depend on the screen format.
void MemoryImage::DeleteNativeData()
{
    if (!mBits && !mColorIndices && !mCompressedBits)
        GetBits();
    mNativeAlphaData.reset();
    mRLAdditiveData.reset();
}

void MemoryImage::Delete3DBuffers() { mApp->ReleaseImageTextures(this); }

void MemoryImage::DeleteExtraBuffers()
{
    DeleteSWBuffers();
    Delete3DBuffers();
}

// mPalettized outlives the palette: SetBits drops the palette but leaves the flag, and this builds
// a new one from the new pixels. A failed Palletize clears the flag, so it is not tried again
// here.
void MemoryImage::ReInit()
{
    if (mPalettized)
        Palletize();
}

// ---- palette -----------------------------------------------------------------------------------------------------

bool MemoryImage::Palletize()
{
    // Turns a picture of at most 256 distinct colours into index bytes plus a table: 100 x 100
    // pixels shrink from 40000 bytes to 11024. The flags are settled first, while the bits are
    // still there to scan.
    CommitBits();
    if (mPalette)
        return true;
    const std::uint32_t* bits = GetBits();
    if (!bits)
        return false;

    const std::size_t n = pixel_count();
    auto indices = std::make_unique<std::uint8_t[]>(n ? n : 1);
    auto palette = std::make_unique<std::uint32_t[]>(256);
    // Distinct colours sorted as unsigned values, each with its palette slot.
    std::uint32_t sorted[256];
    std::uint8_t slot[256];
    int count = 0;
    bool ok = true;
    if (n > 0) {
        palette[0] = bits[0];
        indices[0] = 0;
        sorted[0] = bits[0];
        slot[0] = 0;
        count = 1;
    }
    // Binary search over the colours seen so far. On a miss, low is the place that keeps the
    // order: with 10 and 30 stored, looking for 20 ends with low at 1.
    for (std::size_t i = 1; i < n && ok; ++i) {
        const std::uint32_t value = bits[i];
        int low = 0;
        int high = count - 1;
        int found = -1;
        while (low <= high) {
            const int middle = (low + high) / 2;
            if (sorted[middle] == value) {
                found = middle;
                break;
            }
            if (sorted[middle] < value)
                low = middle + 1;
            else
                high = middle - 1;
        }
        if (found >= 0) {
            indices[i] = slot[found];
            continue;
        }
        // A 257th colour has no index byte left, so the attempt ends with the image's bits
        // untouched.
        if (count == 256) {
            ok = false;
            break;
        }
        // Only the search arrays shift. Palette slots are given out in order of first appearance
        // and do not move, so indices already written stay right.
        for (int k = count; k > low; --k) {
            sorted[k] = sorted[k - 1];
            slot[k] = slot[k - 1];
        }
        sorted[low] = value;
        slot[low] = static_cast<std::uint8_t>(count);
        palette[count] = value;
        indices[i] = static_cast<std::uint8_t>(count);
        ++count;
    }
    if (!ok) {
        mPalettized = false;
        return false;
    }
    // Entries past the colours used repeat the first colour: the transparency scan and the native buffers read
    // all 256, and a colour of the picture leaves their answers unchanged.
    for (int k = count; k < 256; ++k)
        palette[k] = count > 0 ? palette[0] : 0;

    mPalette = std::move(palette);
    mColorIndices = std::move(indices);
    mBits.reset();
    note_buffer_bytes();
    // Native data held one word per pixel and must now hold one per palette slot. Run lengths have
    // one entry per pixel in either form and can stay.
    mNativeAlphaData.reset();
    mPalettized = true;
    return true;
}

// ---- derived buffers ---------------------------------------------------------------------------------------------

const std::uint32_t* MemoryImage::GetNativeAlphaData(const NativePixelFormat& format)
{
    // The cached buffer is returned whatever format is passed. For a different format
    // DeleteNativeData has to come first.
    if (mNativeAlphaData)
        return mNativeAlphaData.get();
    CommitBits();
    const bool palettized = palette_is_picture();
    const std::uint32_t* source = palettized ? mPalette.get() : GetBits();
    const std::size_t n = palettized ? 256 : pixel_count();
    auto native = std::make_unique<std::uint32_t[]>(n ? n : 1);
    // Shifts are taken modulo 32 so that an odd format record cannot make them undefined.
    const unsigned rs = static_cast<unsigned>(24 - format.red_bits) & 31u;
    const unsigned gs = static_cast<unsigned>(16 - format.green_bits) & 31u;
    const unsigned bs = static_cast<unsigned>(8 - format.blue_bits) & 31u;
    const unsigned rl = static_cast<unsigned>(format.red_shift) & 31u;
    const unsigned gl = static_cast<unsigned>(format.green_shift) & 31u;
    const unsigned bl = static_cast<unsigned>(format.blue_shift) & 31u;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t p = source[i];
        // Scales colour by alpha, with 256 as full strength so that opaque pixels keep their exact
        // value. For 0x80FF0000 with 5 red bits at shift 11, f is 129, the scaled red is 0x807F00,
        // shifting right by 19 leaves 16, and the result is 0x80008000.
        const std::uint64_t f = (p >> 24) + 1;
        const std::uint32_t r = static_cast<std::uint32_t>((((p & 0xFF0000u) * f) >> 8) >> rs) << rl;
        const std::uint32_t g = static_cast<std::uint32_t>((((p & 0xFF00u) * f) >> 8) >> gs) << gl;
        const std::uint32_t b = static_cast<std::uint32_t>((((p & 0xFFu) * f) >> 8) >> bs) << bl;
        // The original alpha stays in the top byte, which lets GetRLAlphaData read native pixels
        // in place of the source.
        native[i] = (r & format.red_mask) | (g & format.green_mask) | (b & format.blue_mask) | (p & 0xFF000000u);
    }
    mNativeAlphaData = std::move(native);
    return mNativeAlphaData.get();
}

// Writes for each pixel how many pixels from it to the right, itself included, share its class:
// classes 0 0 1 1 1 give 2 1 3 2 1. Blitting code can thus treat a whole run at once.
void MemoryImage::build_run_lengths(std::uint8_t* out, const std::uint32_t* source, const std::uint8_t* indices,
                                    bool alpha_classes)
{
    const int w = mWidth;
    const int h = mHeight;
    auto class_of = [&](std::size_t i) {
        const std::uint32_t p = indices ? source[indices[i]] : source[i];
        if (alpha_classes) {
            const int a = pixel_alpha(p);
            return a == 0 ? 0 : a == 255 ? 1 : 2;
        }
        // A black pixel adds nothing in additive drawing, so black and non-black are the two
        // classes.
        return (p & 0xFFFFFFu) == 0 ? 0 : 1;
    };
    for (int y = 0; y < h; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
        int run = 0;
        // Matches no class, so the last pixel of each row starts at 1 and runs do not cross rows.
        int next_class = -1;
        for (int x = w - 1; x >= 0; --x) {
            const int c = class_of(row + x);
            run = c == next_class ? run + 1 : 1;
            next_class = c;
            // The count goes on past 255 and only the stored byte is capped. In a run of 300 the
            // first entry says 255, and the pixel 255 further on says 45.
            out[row + x] = static_cast<std::uint8_t>(run > 255 ? 255 : run);
        }
    }
}

const std::uint8_t* MemoryImage::GetRLAlphaData()
{
    CommitBits();
    if (mRLAlphaData)
        return mRLAlphaData.get();
    const std::size_t n = pixel_count();
    auto data = std::make_unique<std::uint8_t[]>(n ? n : 1);
    // Decides whether the source is 256 colours read through the indices or one word per pixel;
    // native data, if present, has the same layout.
    const bool palettized = palette_is_picture();
    if (palettized)
        build_run_lengths(data.get(), mNativeAlphaData ? mNativeAlphaData.get() : mPalette.get(), mColorIndices.get(),
                          true);
    else
        build_run_lengths(data.get(), mNativeAlphaData ? mNativeAlphaData.get() : GetBits(), nullptr, true);
    mRLAlphaData = std::move(data);
    return mRLAlphaData.get();
}

const std::uint8_t* MemoryImage::GetRLAdditiveData(const NativePixelFormat& format)
{
    if (mRLAdditiveData)
        return mRLAdditiveData.get();
    // Classes come from the converted colour, so a pixel too dark to survive the conversion counts
    // as black.
    const std::uint32_t* native = GetNativeAlphaData(format);
    const std::size_t n = pixel_count();
    auto data = std::make_unique<std::uint8_t[]>(n ? n : 1);
    const bool palettized = palette_is_picture();
    build_run_lengths(data.get(), native, palettized ? mColorIndices.get() : nullptr, false);
    mRLAdditiveData = std::move(data);
    return mRLAdditiveData.get();
}

// ---- locks and pixels --------------------------------------------------------------------------------------------

void MemoryImage::do_lock(Lock& lock, const Rect& rect, int)
{
    // Fetched first so that a purged picture is restored before the lock points into it. The mode
    // is ignored here, and even a discarding lock sees the old pixels.
    std::uint32_t* bits = GetBits();
    // A rectangle outside the picture gets no pixels rather than a pointer past the array.
    if (rect.x < 0 || rect.y < 0 || rect.width < 0 || rect.height < 0 ||
        static_cast<long long>(rect.x) + rect.width > mWidth || static_cast<long long>(rect.y) + rect.height > mHeight)
        return;
    lock.rect = rect;
    // Points at the rectangle's first pixel, while the pitch spans a whole image row: at width
    // 100, a rectangle at (10, 5) starts 510 words in with a pitch of 400 bytes.
    lock.bits = bits + static_cast<std::size_t>(rect.y) * static_cast<std::size_t>(mWidth) + rect.x;
    lock.pitch = 4 * mWidth;
}

void MemoryImage::do_unlock(Lock& lock)
{
    // A read lock leaves the caches alone. Any other mode counts as a change even if nothing was
    // written, and the rescan covers the whole picture, not just the rectangle.
    if (lock.mode == Lock::Read)
        return;
    BitsChanged();
    CommitBits();
}

Color MemoryImage::do_get_pixel(int x, int y)
{
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight)
        return Color(0, 0, 0, 0);
    // The texture is asked first; when the host cannot read it, the pixel comes from the bits,
    // which may mean unpacking the whole picture.
    if (mTextureData) {
        Color c;
        if (mApp->ReadTexturePixel(this, x, y, &c))
            return c;
    }
    const std::uint32_t* bits = GetBits();
    return Color(static_cast<int>(bits[static_cast<std::size_t>(y) * static_cast<std::size_t>(mWidth) + x]));
}

} // namespace Kite
