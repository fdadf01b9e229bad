/*
 * Measures and draws text whose glyphs are rectangles cut from layer images. Font data is
 * reference-counted and shared between copies, while each font derives its own active layers from
 * its point size, scale and tags; the setters mark that list stale and Prepare rebuilds it before
 * measuring or drawing. Wide and byte strings share the templates KernedWidth and DrawText and
 * differ in the lookup passed in. Drawing fills one process-wide queue under its lock, then draws
 * it bucket by bucket.
 */
#include "appframework/fonts/image_font.h"

#include <algorithm>
#include <cstdint>

#include "appframework/base/crit_sect_lock.h"
#include "appframework/blits/blit_support.h"
#include "appframework/fonts/font_host.h"
#include "appframework/image/drawing_record_testing.h"
#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"
#include "oxlin/utils/string_utils.h"
#include "oxlin/core/critical_section.h"

namespace Kite {

using blit::trunc_int;

namespace {

// The glyph queue shared by every image font: a fixed pool of commands chained into 256 order buckets.
struct GlyphCommand {
    Image* image = nullptr;
    int x = 0;
    int y = 0;
    Rect source;
    int draw_mode = -1;
    Color color;
    int next = -1;
};

// Each bucket is a linked chain through the pool: drawing starts at head, and new glyphs are
// appended at tail. Both are -1 for an empty bucket, so clear must run before queueing; the
// initial zeros would point at pool entry 0. Pool entries are not wiped, because DrawText writes
// every field of a command it takes.
struct GlyphQueue {
    CriticalSection lock;
    std::array<GlyphCommand, ImageFont::GlyphPoolSize> pool;
    int used = 0;
    std::array<int, 256> head{};
    std::array<int, 256> tail{};

    void clear()
    {
        used = 0;
        head.fill(-1);
        tail.fill(-1);
    }
};

GlyphQueue& glyph_queue()
{
    static GlyphQueue queue;
    return queue;
}

// The characters of the "nocolorcharlist" define that keep their own colours.
std::wstring no_color_chars(const std::wstring& define)
{
    // A list arrives as text such as "(a, b, ,, c)". With the outer brackets gone, single commas
    // and blanks are separators, so this gives "ab,c"; a blank can therefore not be listed.
    std::wstring text = define;
    if (const std::size_t open = text.find(L'('); open != std::wstring::npos)
        text.erase(open, 1);
    if (const std::size_t close = text.rfind(L')'); close != std::wstring::npos)
        text.erase(close, 1);
    std::wstring out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L',') {
            // A comma directly followed by another is a list item that is the comma itself.
            if (i + 1 < text.size() && text[i + 1] == L',') {
                out.push_back(L',');
                ++i;
            }
            continue;
        }
        if (text[i] != L' ')
            out.push_back(text[i]);
    }
    return out;
}

// A multiplier of 255 leaves the colour unchanged. With mult 128, color 200 and add 10 the result
// is 25600 / 255 = 100, then 110. The 64-bit operands keep large layer values from overflowing the
// product.
int channel(long long mult, long long color, long long add)
{
    return static_cast<int>(std::clamp(mult * color / 255 + add, 0LL, 255LL));
}

// The factor of a layer at the font's point size and scale: numerator / denominator.
struct Factor {
    double numerator;
    double denominator;
    // A 12 point layer shown at 18 points and scale 1 turns 10 into 180 / 12 = 15.
    int apply(long long value) const { return trunc_int(numerator * static_cast<double>(value) / denominator); }
};

// A layer with point size 0 has no native size to scale from, so only the font's scale applies;
// this also keeps the denominator from being zero.
Factor factor_of(const FontLayer& layer, int point_size, double scale)
{
    if (layer.mPointSize != 0)
        return {point_size * scale, static_cast<double>(layer.mPointSize)};
    return {scale, 1.0};
}

const CharData* wide_entry(const FontLayer& layer, wchar_t c) { return layer.GetCharData(c); }

const Rect* wide_rect(const ActiveFontLayer& layer, wchar_t c) { return layer.GetRect(c); }

} // namespace

ActiveFontLayer::ActiveFontLayer(const ActiveFontLayer& other)
    : mBaseFontLayer(other.mBaseFontLayer), mScaledImage(other.mScaledImage), mOwnsImage(other.mOwnsImage)
{
    for (int p = 0; p < FontLayer::PageCount; ++p)
        if (other.mScaledCharImageRects[p])
            mScaledCharImageRects[p] = std::make_unique<RectPage>(*other.mScaledCharImageRects[p]);
}

// U+0141 reads page 1, entry 0x41; without page 1 it reads entry 0x41 of page 0, the one for 'A'.
// The fallback must match FontLayer::GetCharData, because DrawText pairs this rectangle with that
// method's metrics.
const Rect* ActiveFontLayer::GetRect(wchar_t c) const
{
    const unsigned long code = static_cast<unsigned long>(c);
    if (code > 0xFFFF)
        return nullptr;
    const RectPage* page = mScaledCharImageRects[code >> 8].get();
    if (page == nullptr)
        page = mScaledCharImageRects[0].get();
    return page == nullptr ? nullptr : &(*page)[code & 0xFF];
}

ImageFont::ImageFont(FontHost* app, const std::string& path)
{
    mFontData = new FontData;
    mFontData->AddRef();
    mFontData->Load(app, path);
    mPointSize = mFontData->mDefaultPointSize;
    // After a failed load this returns at once and leaves no active layers, so such a font
    // measures 0 and draws nothing.
    GenerateActiveFontLayers();
    mActiveListValid = true;
}

ImageFont::ImageFont(Image* image)
{
    mFontData = new FontData;
    mFontData->AddRef();
    // No descriptor is read here, so the loaded flag is set by hand; without it
    // GenerateActiveFontLayers and DrawText would return early. The active list stays invalid, so
    // it is built at the first Prepare, after the caller has filled the characters.
    mFontData->mInitialized = true;
    mPointSize = mFontData->mDefaultPointSize;
    FontLayer& layer = mFontData->mFontLayerList.emplace_back(mFontData);
    mFontData->mFontLayerMap[std::wstring()] = &layer;
    layer.mImage.reset(image);
    if (image != nullptr) {
        layer.mAscent = image->GetHeight();
        layer.mDefaultHeight = image->GetHeight();
    }
}

ImageFont::ImageFont(const ImageFont& other)
    : Font(other), mFontData(other.mFontData), mPointSize(other.mPointSize), mTagVector(other.mTagVector),
      mActiveListValid(other.mActiveListValid), mScale(other.mScale), mWantAlphaCorrection(other.mWantAlphaCorrection)
{
    // The copied active layers point into the shared font data, and this reference keeps those
    // layers alive as long as the copy.
    if (mFontData != nullptr)
        mFontData->AddRef();
    if (other.mActiveListValid)
        for (const ActiveFontLayer& active : other.mActiveLayerList)
            mActiveLayerList.emplace_back(active);
}

ImageFont::~ImageFont()
{
    // Active layers hold plain pointers into the font data, which Release may delete, so they go
    // first.
    mActiveLayerList.clear();
    if (mFontData != nullptr)
        mFontData->Release();
}

int ImageFont::GetMemorySize()
{
    std::size_t size = sizeof(ImageFont);
    if (mFontData != nullptr)
        size += sizeof(FontData) + mFontData->mSourceFile.size();
    size += mActiveLayerList.size() * sizeof(ActiveFontLayer);
    return static_cast<int>(std::min<std::size_t>(size, INT32_MAX));
}

Font* ImageFont::Duplicate() { return new ImageFont(*this); }

void ImageFont::Reload()
{
    if (mFontData == nullptr)
        return;
    // Host and path are copied out first, because Release deletes the old font data when this font
    // held the last reference.
    FontHost* app = mFontData->mApp;
    const std::string path = mFontData->mSourceFile;
    // The active layers point into the old font data's layers.
    mActiveLayerList.clear();
    mFontData->Release();
    mFontData = new FontData;
    mFontData->AddRef();
    mFontData->Load(app, path);
    mPointSize = mFontData->mDefaultPointSize;
    GenerateActiveFontLayers();
    mActiveListValid = true;
    mWantAlphaCorrection = false;
}

// Rebuilds the active layers and the metrics for the current point size, scale and tags. Layers
// keep the font data's list order, which decides how one character's glyphs overlap within a
// bucket.
void ImageFont::GenerateActiveFontLayers()
{
    if (mFontData == nullptr || !mFontData->mInitialized)
        return;
    mActiveLayerList.clear();
    mAscent = 0;
    mAscentPadding = 0;
    mHeight = 0;
    mLineSpacingOffset = 0;
    bool first = true;

    for (FontLayer& layer : mFontData->mFontLayerList) {
        // Both limits are inclusive, and a maximum of -1 means no upper limit: a layer with 12 and
        // 18 serves sizes 12 to 18.
        if (mPointSize < layer.mMinPointSize || (layer.mMaxPointSize < mPointSize && layer.mMaxPointSize != -1))
            continue;
        const auto has_tag = [this](const std::wstring& tag) {
            return std::find(mTagVector.begin(), mTagVector.end(), tag) != mTagVector.end();
        };
        if (!std::all_of(layer.mRequiredTags.begin(), layer.mRequiredTags.end(), has_tag))
            continue;
        if (std::any_of(layer.mExcludedTags.begin(), layer.mExcludedTags.end(), has_tag))
            continue;

        ActiveFontLayer& active = mActiveLayerList.emplace_back(&layer);
        const Factor factor = factor_of(layer, mPointSize, mScale);
        // The layer's own image serves only at scale 1 and at its native size, or with no native
        // size set. Otherwise the glyphs are redrawn into an atlas for this font.
        if (mScale != 1.0 || (layer.mPointSize != 0 && layer.mPointSize != mPointSize)) {
            FontHost* app = mFontData->mApp;
            auto image =
                std::make_shared<MemoryImage>(app != nullptr ? app->GetMemoryImageHost() : GetGlobalImageHost());
            // Glyphs are packed in a single row from the left. At factor 1.5, widths 10 and 6
            // become 15 and 9, placed at x 0 and 15, in an atlas 24 wide and as high as its
            // tallest glyph. The 64-bit sum lets the check below notice a row that is too wide.
            long long x = 0;
            long long tallest = 0;
            for (int p = 0; p < FontLayer::PageCount; ++p) {
                if (!layer.mCharData[p])
                    continue;
                active.mScaledCharImageRects[p] = std::make_unique<ActiveFontLayer::RectPage>();
                for (int e = 0; e < FontLayer::PageSize; ++e) {
                    const Rect& r = (*layer.mCharData[p])[e].mImageRect;
                    const int w = std::max(0, factor.apply(r.width));
                    const int h = std::max(0, factor.apply(r.height));
                    (*active.mScaledCharImageRects[p])[e] =
                        Rect(static_cast<int>(std::min<long long>(x, INT32_MAX)), 0, w, h);
                    x += w;
                    tallest = std::max<long long>(tallest, h);
                }
            }
            active.mScaledImage = image;
            active.mOwnsImage = true;
            // An atlas past the memory images' limit is left empty: its glyphs draw nothing.
            if (x > INT32_MAX || (tallest > 0 && x > static_cast<long long>(MemoryImage::MaxPixels) / tallest)) {
                // Advances come from the character entries and not from these rectangles, so the
                // text still takes up its usual width.
                for (auto& page : active.mScaledCharImageRects)
                    if (page)
                        page->fill(Rect());
                x = 0;
                tallest = 0;
            }
            image->Create(static_cast<int>(x), static_cast<int>(tallest));
            if (layer.mImage && x > 0 && tallest > 0) {
                Graphics g(image.get());
                for (int p = 0; p < FontLayer::PageCount; ++p) {
                    if (!layer.mCharData[p])
                        continue;
                    for (int e = 0; e < FontLayer::PageSize; ++e) {
                        const Rect& dest = (*active.mScaledCharImageRects[p])[e];
                        if (dest.width > 0 && dest.height > 0)
                            g.DrawImage(layer.mImage.get(), dest, (*layer.mCharData[p])[e].mImageRect);
                    }
                }
            }
            if (mWantAlphaCorrection && x > 0 && tallest > 0) {
                if (std::uint32_t* bits = image->GetBits()) {
                    const std::size_t n = static_cast<std::size_t>(x) * static_cast<std::size_t>(tallest);
                    // Sets red, green and blue to 255 and keeps the alpha in the top byte:
                    // 0x80402010 becomes 0x80FFFFFF. The drawn colour then comes from the tint
                    // alone.
                    for (std::size_t i = 0; i < n; ++i)
                        bits[i] |= 0xFFFFFFu;
                    image->BitsChanged();
                }
            }
            image->Palletize();
        } else {
            active.mScaledImage = layer.mImage;
            active.mOwnsImage = false;
            for (int p = 0; p < FontLayer::PageCount; ++p) {
                if (!layer.mCharData[p])
                    continue;
                active.mScaledCharImageRects[p] = std::make_unique<ActiveFontLayer::RectPage>();
                for (int e = 0; e < FontLayer::PageSize; ++e)
                    (*active.mScaledCharImageRects[p])[e] = (*layer.mCharData[p])[e].mImageRect;
            }
        }

        const int height = factor.apply(layer.mHeight != 0 ? layer.mHeight : layer.mDefaultHeight);
        mAscent = std::max({mAscent, factor.apply(layer.mAscent), 0});
        mHeight = std::max({mHeight, height, 0});
        const int padding = factor.apply(layer.mAscentPadding);
        const int spacing = factor.apply(layer.mLineSpacingOffset);
        // The first active layer seeds both values, since the starting 0 would distort them:
        // paddings 3 and 5 must give 3, and spacings -4 and -2 must give -2, where comparing with
        // 0 would give 0 both times.
        mAscentPadding = first ? padding : std::min(mAscentPadding, padding);
        mLineSpacingOffset = first ? spacing : std::max(mLineSpacingOffset, spacing);
        first = false;
    }
}

// KernedWidth and DrawText call this before reading the active layers, so several setter calls in
// a row cost one rebuild.
void ImageFont::Prepare()
{
    if (!mActiveListValid) {
        GenerateActiveFontLayers();
        mActiveListValid = true;
    }
}

// A character is as wide as its widest active layer makes it, and never below 0. Spacing and
// kerning against the previous character are counted here, from the previous character's table;
// previous 0 means the start of the text and adds neither. Width 10, spacing 1, kerning -2 and
// factor 2 give 20 - 2 = 18.
template <typename EntryOf>
int ImageFont::KernedWidth(wchar_t ch, wchar_t previous, EntryOf entry_of)
{
    Prepare();
    int width = 0;
    for (const ActiveFontLayer& active : mActiveLayerList) {
        const FontLayer& layer = *active.mBaseFontLayer;
        const CharData* entry = entry_of(layer, ch);
        if (entry == nullptr)
            continue;
        const Factor factor = factor_of(layer, mPointSize, mScale);
        const int advance = factor.apply(entry->mWidth);
        int kerning = 0;
        if (previous != 0) {
            long long k = layer.mSpacing;
            if (const CharData* before = entry_of(layer, previous)) {
                const auto found = before->mKerningOffsets.find(ch);
                if (found != before->mKerningOffsets.end())
                    k += found->second;
            }
            kerning = factor.apply(k);
        }
        width = std::max(width, trunc_int(static_cast<double>(advance) + kerning));
    }
    return width;
}

int ImageFont::CharWidthKern(wchar_t ch, wchar_t previous) { return KernedWidth(ch, previous, wide_entry); }

int ImageFont::CharWidth(wchar_t ch) { return CharWidthKern(ch, 0); }

// "AB" measures as the width of A plus the width of B with the A-B spacing and kerning; the 64-bit
// sum is clamped at the end.
int ImageFont::StringWidth(const std::wstring& text)
{
    long long width = 0;
    wchar_t previous = 0;
    for (wchar_t c : text) {
        width += CharWidthKern(c, previous);
        previous = c;
    }
    return static_cast<int>(std::clamp<long long>(width, INT32_MIN, INT32_MAX));
}

namespace {

const CharData* narrow_entry(const FontLayer& layer, wchar_t c)
{
    return layer.HasPage(0) ? &(*layer.mCharData[0])[static_cast<unsigned>(c) & 0xFF] : nullptr;
}

const Rect* narrow_rect(const ActiveFontLayer& layer, wchar_t c)
{
    const auto& page = layer.mScaledCharImageRects[0];
    return page ? &(*page)[static_cast<unsigned>(c) & 0xFF] : nullptr;
}

// Goes through unsigned char because a signed char 0xE9 would widen to 0xFFE9 and no longer be
// character 233.
wchar_t byte_char(char c) { return static_cast<wchar_t>(static_cast<unsigned char>(c)); }

} // namespace

int ImageFont::CharWidthKernNarrow(char ch, char previous)
{
    return KernedWidth(byte_char(ch), byte_char(previous), narrow_entry);
}

int ImageFont::CharWidthNarrow(char ch) { return CharWidthKernNarrow(ch, 0); }

int ImageFont::StringWidthNarrow(const std::string& text)
{
    long long width = 0;
    char previous = 0;
    for (char c : text) {
        width += CharWidthKernNarrow(c, previous);
        previous = c;
    }
    return static_cast<int>(std::clamp<long long>(width, INT32_MIN, INT32_MAX));
}

void ImageFont::DrawString(Graphics* g, int x, int y, const std::wstring& text, const Color& color, const Rect& clip)
{
    DrawStringEx(g, x, y, text, color, clip, nullptr, nullptr);
}

void ImageFont::DrawStringNarrow(Graphics* g, int x, int y, const std::string& text, const Color& color,
                                 const Rect& clip)
{
    DrawStringExNarrow(g, x, y, text, color, clip, nullptr, nullptr);
}

void ImageFont::DrawStringEx(Graphics* g, int x, int y, const std::wstring& text, const Color& color, const Rect&,
                             std::list<Rect>* glyphRects, int* width)
{
    struct Wide {
        const std::wstring& text;
        std::size_t size() const { return text.size(); }
        wchar_t at(std::size_t i) const { return text[i]; }
    };
    DrawText(g, x, y, Wide{text}, color, glyphRects, width, [](const ActiveFontLayer& a, wchar_t c) {
        return std::make_pair(wide_entry(*a.mBaseFontLayer, c), wide_rect(a, c));
    });
}

void ImageFont::DrawStringExNarrow(Graphics* g, int x, int y, const std::string& text, const Color& color, const Rect&,
                                   std::list<Rect>* glyphRects, int* width)
{
    struct Narrow {
        const std::string& text;
        std::size_t size() const { return text.size(); }
        wchar_t at(std::size_t i) const { return byte_char(text[i]); }
    };
    DrawText(g, x, y, Narrow{text}, color, glyphRects, width, [](const ActiveFontLayer& a, wchar_t c) {
        return std::make_pair(narrow_entry(*a.mBaseFontLayer, c), narrow_rect(a, c));
    });
}

// Works in two passes: the first walks the text, queues a command per character and layer and
// moves the pen; the second draws the buckets. The shared queue stays locked for both.
template <typename Text, typename EntryOf>
void ImageFont::DrawText(Graphics* g, int x, int y, const Text& text, const Color& color, std::list<Rect>* glyphRects,
                         int* width, EntryOf entry_of)
{
    GlyphQueue& queue = glyph_queue();
    CritSectLock lock(queue.lock);
    const std::wstring no_color = no_color_chars(GetDefine("nocolorcharlist"));
    queue.clear();
    if (glyphRects != nullptr)
        glyphRects->clear();
    if (mFontData == nullptr || !mFontData->mInitialized || g == nullptr) {
        if (width != nullptr)
            *width = 0;
        return;
    }
    Prepare();
    // With a drawing record active, note_drawn_text decides whether drawing goes on. When it
    // returns false only the width is reported; the graphics state has not been changed yet, so
    // nothing needs restoring.
    if (Kite::testing::drawing_record() != nullptr) {
        std::wstring drawn;
        for (std::size_t i = 0; i < text.size(); ++i)
            drawn += text.at(i);
        if (!Kite::testing::note_drawn_text(g, x, y, StringWidth(drawn), GetAscent(), GetDescent(),
                                            mPointSize > 0 ? static_cast<int>(mPointSize * mScale) : GetHeight(), drawn,
                                            color)) {
            if (width != nullptr)
                *width = StringWidth(drawn);
            return;
        }
    }
    // Saved here and put back at the end so the caller's setting survives; colorizing lets each
    // command's tint reach its glyph image.
    const bool colorize = g->GetColorizeImages();
    g->SetColorizeImages(true);

    long long pen = x;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t ch = text.at(i);
        const bool has_next = i + 1 < text.size();
        const wchar_t next = has_next ? text.at(i + 1) : 0;
        // Every layer places this character from the same pen position, and the pen then moves to
        // the furthest end reached. A character found in no layer leaves the pen where it was.
        long long end = pen;
        const bool keeps_colors = no_color.find(ch) != std::wstring::npos;
        for (const ActiveFontLayer& active : mActiveLayerList) {
            const FontLayer& layer = *active.mBaseFontLayer;
            const auto [entry, source] = entry_of(active, ch);
            if (entry == nullptr || source == nullptr)
                continue;
            const double factor =
                layer.mPointSize != 0 ? mScale * mPointSize / static_cast<double>(layer.mPointSize) : mScale;
            long long kern = 0;
            // Here the gap belongs to the earlier character: its own table is searched for the
            // next one, and the last character adds no kerning or spacing.
            if (has_next) {
                const auto found = entry->mKerningOffsets.find(next);
                kern = (found != entry->mKerningOffsets.end() ? found->second : 0) +
                       static_cast<long long>(layer.mSpacing);
            }
            long long gx;
            long long gy;
            long long advance;
            if (factor == 1.0) {
                gx = static_cast<long long>(entry->mOffsetX) + layer.mOffsetX + pen;
                // y is the baseline, so the glyph's top lies the ascent above it, moved down by
                // the offsets: baseline 100, ascent 20 and character offset 3 give 83. At factor 2
                // the other branch gives 100 - 2 * 17 = 66.
                gy = static_cast<long long>(entry->mOffsetY) + layer.mOffsetY + y - layer.mAscent;
                advance = entry->mWidth;
            } else {
                gx = trunc_int(factor * (static_cast<double>(entry->mOffsetX) + layer.mOffsetX)) + pen;
                gy = y - static_cast<long long>(trunc_int(
                             factor * (static_cast<double>(layer.mAscent) - entry->mOffsetY - layer.mOffsetY)));
                advance = trunc_int(factor * static_cast<double>(entry->mWidth));
                kern = has_next ? trunc_int(factor * static_cast<double>(kern)) : 0;
            }

            Color tint;
            if (keeps_colors) {
                // White leaves the glyph's own colours, while alpha still follows the text colour
                // and the layer.
                tint = Color(255, 255, 255, channel(layer.mColorMult[3], color.alpha, layer.mColorAdd[3]));
            } else {
                tint = Color(channel(layer.mColorMult[0], color.red, layer.mColorAdd[0]),
                             channel(layer.mColorMult[1], color.green, layer.mColorAdd[1]),
                             channel(layer.mColorMult[2], color.blue, layer.mColorAdd[2]),
                             channel(layer.mColorMult[3], color.alpha, layer.mColorAdd[3]));
            }
            // Shifts signed orders into the bucket range, with 128 for order 0: base -10 and
            // character order 0 give bucket 118. Sums below -128 or above 127 share the end
            // buckets.
            const int order = static_cast<int>(
                std::clamp(static_cast<long long>(entry->mOrder) + layer.mBaseOrder + 128, 0LL, 255LL));

            // With two layers per character the 4096 commands cover 2048 characters. The break
            // leaves only the layer loop, but each later glyph meets the same test, so the pen
            // stops too.
            if (queue.used == GlyphPoolSize)
                break;
            const int index = queue.used++;
            GlyphCommand& command = queue.pool[static_cast<std::size_t>(index)];
            command.image = active.mScaledImage.get();
            command.x = static_cast<int>(std::clamp<long long>(gx, INT32_MIN, INT32_MAX));
            command.y = static_cast<int>(std::clamp<long long>(gy, INT32_MIN, INT32_MAX));
            command.source = *source;
            command.draw_mode = layer.mDrawMode;
            command.color = tint;
            command.next = -1;
            // Appending at the tail keeps queueing order within a bucket, so later characters are
            // drawn over earlier ones there.
            if (queue.tail[static_cast<std::size_t>(order)] < 0)
                queue.head[static_cast<std::size_t>(order)] = index;
            else
                queue.pool[static_cast<std::size_t>(queue.tail[static_cast<std::size_t>(order)])].next = index;
            queue.tail[static_cast<std::size_t>(order)] = index;
            if (glyphRects != nullptr)
                glyphRects->push_back(Rect(command.x, command.y, source->width, source->height));
            end = std::max(end, pen + advance + kern);
        }
        pen = end;
    }
    if (width != nullptr)
        *width = static_cast<int>(std::clamp<long long>(pen - x, INT32_MIN, INT32_MAX));

    const Color saved_color = g->GetColor();
    for (int bucket = 0; bucket < 256; ++bucket) {
        for (int index = queue.head[static_cast<std::size_t>(bucket)]; index >= 0;) {
            const GlyphCommand& command = queue.pool[static_cast<std::size_t>(index)];
            const int saved_mode = g->GetDrawMode();
            // A layer mode of -1 keeps the caller's mode. The mode is therefore restored after
            // each glyph, or one layer's mode would carry over to the next command with -1.
            if (command.draw_mode != -1)
                g->SetDrawMode(command.draw_mode);
            g->SetColor(command.color);
            if (command.image != nullptr)
                g->DrawImage(command.image, command.x, command.y, command.source);
            g->SetDrawMode(saved_mode);
            index = command.next;
        }
    }
    g->SetColor(saved_color);
    g->SetColorizeImages(colorize);
}

// The active layers and metrics keep their former values until the next Prepare.
void ImageFont::SetPointSize(int pointSize)
{
    mPointSize = pointSize;
    mActiveListValid = false;
}

int ImageFont::GetPointSize() { return mPointSize; }

void ImageFont::SetScale(double scale)
{
    mScale = scale;
    mActiveListValid = false;
}

int ImageFont::GetDefaultPointSize() { return mFontData != nullptr ? mFontData->mDefaultPointSize : 0; }

// Tags are stored in upper case and compared exactly with the layers' tags, so callers may pass
// any case. A tag already present returns false and causes no rebuild.
bool ImageFont::AddTag(const std::string& tag)
{
    const std::wstring key = UpperCaseW(WidenBytes(tag));
    if (std::find(mTagVector.begin(), mTagVector.end(), key) != mTagVector.end())
        return false;
    mTagVector.push_back(key);
    mActiveListValid = false;
    return true;
}

bool ImageFont::RemoveTag(const std::string& tag)
{
    const std::wstring key = UpperCaseW(WidenBytes(tag));
    const auto found = std::find(mTagVector.begin(), mTagVector.end(), key);
    if (found == mTagVector.end())
        return false;
    mTagVector.erase(found);
    mActiveListValid = false;
    return true;
}

bool ImageFont::HasTag(const std::string& tag)
{
    const std::wstring key = UpperCaseW(WidenBytes(tag));
    return std::find(mTagVector.begin(), mTagVector.end(), key) != mTagVector.end();
}

std::wstring ImageFont::GetDefine(const std::string& name)
{
    if (mFontData == nullptr)
        return std::wstring();
    const DataElement* value = mFontData->FindDefine(WidenBytes(name));
    return value == nullptr ? std::wstring() : DescParserW::ElementToString(*value);
}

} // namespace Kite
