// The operation framework: rectangle defaulting and clipping, the double dispatch and unsupported layouts.
#include <gtest/gtest.h>

#include <cstring>

#include "imaging/image_context.h"
#include "imaging/operation.h"
#include "oxlin/core/exception.h"
#include "tests/imaging/imaging_support.h"

namespace {

using namespace oxlin::g;
using imaging_test::CountingImage;
using imaging_test::picture;
using Picture = std::vector<std::string>;

// A raw copy between layouts of one size, made the way the copy operations are: the destination's slot builds an
// implementation for its layout, which the source's format dispatches again to the loop.
class RawCopy : public RgbSlots<RawCopy, BOp> {
public:
    // Defined further down, once RawCopyImplementation is complete, because the body creates one
    // of those by value. D is the layout tag of the destination, picked by the first dispatch.
    template <class D>
    void on_rgb();
};

// Carries the destination layout in its type while the source's format picks S, so the loop below
// is compiled once for each pair of layouts. Deriving from RejectNonRgb is what turns a source
// without an RGB slot into the exception that UnsupportedSourcesThrowBeforeAnyLock expects.
template <class D>
class RawCopyImplementation : public RgbSlots<RawCopyImplementation<D>, RejectNonRgb<RawCopy>> {
public:
    // Hands the operation to the base, through which on_rgb then reaches both images and both
    // rectangles as members.
    explicit RawCopyImplementation(const RawCopy& op)
        : RgbSlots<RawCopyImplementation<D>, RejectNonRgb<RawCopy>>(RejectNonRgb<RawCopy>(op))
    {
    }

    template <class S>
    void on_rgb()
    {
        // The loop moves raw bytes, so both layouts must have the same pixel size. A failed ASSERT
        // returns here, before either image is locked.
        ASSERT_EQ(D::bytes, S::bytes);
        const Rect& q = *this->src_rect;
        // Only the corner of the destination rectangle is used; the size comes from the source
        // rectangle. With a destination of {1, 1, 2, 2} and a source of {0, 0, 2, 2} the copy
        // covers {1, 1, 3, 3}, four pixels instead of one.
        const Rect d{this->dst_rect->left, this->dst_rect->top, this->dst_rect->left + q.width(),
                     this->dst_rect->top + q.height()};
        // Each lock is taken on its rectangle, so buffer already points at the first pixel of that
        // rectangle and the loop adds no left or top offset.
        Image::Lock to(*this->dst, &d, Image::lock_write);
        Image::Lock from(*this->src, &q, Image::lock_read);
        // Copies row by row because the two pitches may differ. There is no bounds check here, so
        // both rectangles must have been cut to their images before the dispatch.
        for (int y = 0; y < q.height(); ++y)
            std::memcpy(to.buffer + y * to.pitch, from.buffer + y * from.pitch, std::size_t(q.width()) * S::bytes);
    }
};

template <class D>
void RawCopy::on_rgb()
{
    // Second half of the double dispatch: D is fixed by now, and the source's format calls
    // on_rgb<S> on this local object. It only has to live until dispatch returns.
    RawCopyImplementation<D> implementation(*this);
    src->dispatch(implementation);
}

void copy(Image& dst, const Rect& d, Image& src, const Rect* q)
{
    // The operation is a named local so that its pointers can be looked at after the call. If
    // apply_with_source throws, the two checks below are skipped.
    RawCopy op;
    dst.apply_with_source(d, src, q, op);
    EXPECT_EQ(op.dst_rect, nullptr); // the operation never keeps pointers to rectangles that are gone
    EXPECT_EQ(op.src_rect, nullptr);
}

// A 5 x 4 Rgb565 source whose pixel (x, y) holds 0x100 * (x + 1) + y + 1.
std::unique_ptr<ImageRow> numbered_source()
{
    // The values run from 0x101 to 0x504, all different and none of them 0. written() depends on
    // both: 0 means untouched, and a wrong offset gives a wrong value.
    auto src = std::make_unique<ImageRow>(5, 4, PelFmt(format_rgb565));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            const Rect r{x, y, x + 1, y + 1};
            src->fill(0x100u * (x + 1) + y + 1, &r);
        }
    return src;
}

// Every written pixel of dst must equal the source pixel (x + ox, y + oy); returns the written positions.
std::vector<std::pair<int, int>> written(Image& dst, Image& src, int ox, int oy)
{
    // Expects a destination that held only zeros before the copy. Positions are collected row by
    // row, so the expected lists must be ordered by y first and then by x.
    std::vector<std::pair<int, int>> out;
    for (int y = 0; y < dst.height; ++y)
        for (int x = 0; x < dst.width; ++x)
            if (dst.get_pixel(x, y) != 0) {
                out.emplace_back(x, y);
                EXPECT_EQ(dst.get_pixel(x, y), src.get_pixel(x + ox, y + oy)) << x << "," << y;
            }
    return out;
}

TEST(ApplyWithSource, ClipMovesTheSourceRectangleInStep)
{
    // The destination {2, 1, 5, 4} cut to the clip leaves {3, 2, 5, 4}. One column and one row
    // were lost at the top left, so the source moves from (1, 0) to (2, 1), which is the offset of
    // -1, -1 checked below.
    auto src = numbered_source();
    ImageRow dst(8, 7, PelFmt(format_rgb565));
    const Rect clip{3, 2, 6, 5};
    dst.set_clip(&clip);
    const Rect q{1, 0, 4, 3};
    copy(dst, Rect{2, 1, 5, 4}, *src, &q);
    EXPECT_EQ(written(dst, *src, -1, -1), (std::vector<std::pair<int, int>>{{3, 2}, {4, 2}, {3, 3}, {4, 3}}));

    // With a clip, the source rectangle takes the size of the destination rectangle cut to the clip.
    ImageRow smaller(8, 7, PelFmt(format_rgb565));
    smaller.set_clip(&clip);
    // Here the cut leaves the single pixel {3, 2, 4, 3}. The source rectangle is still 3 x 3, so
    // without being reduced as well it would make the loop write nine pixels.
    copy(smaller, Rect{2, 1, 4, 3}, *src, &q);
    EXPECT_EQ(written(smaller, *src, -1, -1), (std::vector<std::pair<int, int>>{{3, 2}}));
}

TEST(ApplyWithSource, CopiesStayInsideBothImagesWithoutAClip)
{
    struct Case {
        const char* what;
        Rect d;
        Rect q;
        int ox, oy;
        std::vector<std::pair<int, int>> expected;
    };
    // ox and oy lead from a destination pixel to its source pixel. In the fourth case the source
    // {-2, -1, 1, 2} loses two columns and one row, so the destination start moves from (1, 1) to
    // (3, 2); source pixel (0, 0) lands there and the offset is -3, -2.
    const Case cases[] = {
        {"over the top-left corner", {-1, -1, 2, 2}, {1, 1, 4, 4}, 2, 2, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
        {"over the bottom-right corner", {3, 2, 6, 5}, {0, 0, 3, 3}, -3, -2, {{3, 2}, {3, 3}}},
        {"source rectangle beyond the source", {0, 0, 4, 4}, {3, 2, 7, 6}, 3, 2, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
        {"source rectangle before the source", {1, 1, 4, 4}, {-2, -1, 1, 2}, -3, -2, {{3, 2}, {3, 3}}},
        {"wholly outside", {10, 10, 13, 13}, {0, 0, 3, 3}, 0, 0, {}},
        {"destination rectangle smaller than the source rectangle: the source sets the size",
         {1, 1, 2, 2},
         {0, 0, 2, 2},
         -1,
         -1,
         {{1, 1}, {2, 1}, {1, 2}, {2, 2}}},
    };
    auto src = numbered_source();
    for (const Case& c : cases) {
        ImageRow dst(4, 4, PelFmt(format_rgb565));
        copy(dst, c.d, *src, &c.q);
        EXPECT_EQ(written(dst, *src, c.ox, c.oy), c.expected) << c.what;
    }
}

TEST(ApplyWithSource, ClipWithoutOverlapLocksNothing)
{
    CountingImage dst(6, 6, format_rgb565);
    CountingImage src(3, 3, format_rgb565);
    const Rect clip{4, 4, 6, 6};
    dst.set_clip(&clip);
    copy(dst, Rect{0, 0, 3, 3}, src, nullptr);
    EXPECT_EQ(dst.locks + src.locks, 0);
}

TEST(ApplyWithSource, UnsupportedSourcesThrowBeforeAnyLock)
{
    Palette palette(format_rgb565, 4);
    const PelFmt sources[] = {PelFmt(format_p8), PelFmt(format_code10), PelFmt(format_code11), PelFmt(format_code12),
                              PelFmt(format_p8, &palette)};
    for (const PelFmt& format : sources) {
        CountingImage dst(3, 3, format_rgb565);
        dst.fill(0x1234);
        // The fill above took a lock of its own, so the counters start again from zero before the
        // copy.
        dst.locks = dst.unlocks = 0;
        ImageRow src(3, 3, format);
        try {
            copy(dst, Rect{0, 0, 3, 3}, src, nullptr);
            ADD_FAILURE() << "no exception for source code " << format.type;
        } catch (const oxlin::Exception& e) {
            EXPECT_STREQ(e.what(), "NOT IMPLEMENTED");
        }
        EXPECT_EQ(dst.locks, 0);
        EXPECT_EQ(picture(dst), (Picture{"###", "###", "###"}));
        EXPECT_EQ(dst.get_pixel(1, 1), 0x1234u);
    }
}

TEST(ApplyWithSource, DestinationsWithoutASlotDoNothing)
{
    auto src = numbered_source();
    // Unlike an unsupported source, an unsupported destination is silent: RawCopy itself has no
    // RejectNonRgb base, so the first dispatch ends without looking at the source.
    for (int code : {format_none, format_p8, format_code11}) {
        CountingImage dst(3, 3, code);
        copy(dst, Rect{0, 0, 3, 3}, *src, nullptr);
        EXPECT_EQ(dst.locks, 0) << code;
    }
}

TEST(Apply, NullRectangleCoversTheImageCutToTheClip)
{
    ImageRow image(4, 3, PelFmt(format_rgb565));
    image.fill(1);
    EXPECT_EQ(picture(image), (Picture{"####", "####", "####"}));

    ImageRow clipped(4, 3, PelFmt(format_rgb565));
    // The clip's bottom of 9 lies below the image and is cut to 3, which leaves columns 1 and 2 of
    // rows 1 and 2.
    const Rect clip{1, 1, 3, 9};
    clipped.set_clip(&clip);
    clipped.fill(1);
    EXPECT_EQ(picture(clipped), (Picture{"....", ".##.", ".##."}));
}

TEST(Apply, RectanglesOutsideTheImageAreCut)
{
    ImageRow image(4, 3, PelFmt(format_rgb565));
    // Cut to {0, 2, 2, 3}, two pixels of the last row. The two fills that follow use the same
    // image, so the unchanged picture at the end shows that they added nothing.
    const Rect r{-2, 2, 2, 40};
    image.fill(1, &r);
    EXPECT_EQ(picture(image), (Picture{"....", "....", "##.."}));
    const Rect far{100, 100, 200, 200};
    image.fill(1, &far);
    const Rect inverted{3, 0, 1, 3};
    image.fill(1, &inverted);
    EXPECT_EQ(picture(image), (Picture{"....", "....", "##.."}));
}

TEST(Apply, EmptyRectangles)
{
    // Outside the clip: stopped before any lock.
    CountingImage clipped(4, 4, format_rgb565);
    const Rect clip{0, 0, 2, 2};
    clipped.set_clip(&clip);
    const Rect outside{3, 3, 4, 4};
    clipped.fill(1, &outside);
    EXPECT_EQ(clipped.locks, 0);

    // Without a clip the empty rectangle reaches the loop, which locks it and writes nothing.
    CountingImage plain(4, 4, format_rgb565);
    const Rect empty{1, 1, 1, 3};
    plain.fill(1, &empty);
    EXPECT_EQ(plain.locks, 1);
    EXPECT_EQ(plain.unlocks, 1);
    EXPECT_EQ(picture(plain), (Picture{"....", "....", "....", "...."}));
}

TEST(Apply, OperationsOnLayoutsWithoutALoopThrowBeforeAnyLock)
{
    Palette palette(format_rgbx8888, 2);
    const PelFmt formats[] = {PelFmt(format_p8), PelFmt(format_p8, &palette), PelFmt(format_code10),
                              PelFmt(format_code11), PelFmt(format_code12)};
    ImageContext& context = ImageContext::instance();
    for (const PelFmt& format : formats) {
        CountingImage image(3, 2, format_rgb565);
        // Gives the image the format under test, palette included. This must not take a lock, or
        // the count checked at the end would not be 0.
        image.create(3, 2, format);
        std::vector<std::unique_ptr<Op>> ops;
        ops.push_back(context.fill(1));
        ops.push_back(context.hline(1, 0, 0, 2, ~0u));
        ops.push_back(context.vline(1, 0, 0, 1, ~0u));
        ops.push_back(context.line(1, 0, 0, 2, 1, ~0u));
        for (auto& op : ops) {
            // The operation is passed to apply directly, so the test has to set the destination
            // itself first.
            op->dst = &image;
            try {
                image.apply(*op);
                ADD_FAILURE() << "no exception for code " << format.type;
            } catch (const oxlin::Exception& e) {
                EXPECT_STREQ(e.what(), "NOT IMPLEMENTED");
            }
        }
        EXPECT_EQ(image.locks, 0);
    }
}

TEST(Apply, NoFormatDoesNothing)
{
    // The silent counterpart of the test above: format_none neither throws nor locks, whether the
    // operation comes from fill or is made by the context and applied by hand.
    CountingImage image(3, 2, format_none);
    image.fill(1);
    std::unique_ptr<Op> line = image.context()->line(1, 0, 0, 2, 1, ~0u);
    line->dst = &image;
    image.apply(*line);
    EXPECT_EQ(image.locks, 0);
}

TEST(ImageContext, MakeApplyRelease)
{
    ImageRow image(2, 1, PelFmt(format_rgb565));
    ImageContext* context = image.context();
    std::unique_ptr<UOpFillStd> op = context->fill(0x1234);
    op->dst = &image;
    image.apply(*op);
    // Ownership goes back to the context, so op must not be used afterwards. A null pointer is
    // accepted as well, and the pixel written stays valid without the operation.
    context->release(std::move(op));
    context->release(nullptr);
    EXPECT_EQ(image.get_pixel(1, 0), 0x1234u);
}

} // namespace
