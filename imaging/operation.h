#pragma once
// The pixel-operation framework: operations are chosen by double dispatch on the images' formats.
//
// An image calls the operation's slot for its own format (Image::apply). An operation's RGB slot builds an
// implementation object for that destination layout on the stack and dispatches it again: on the source image for
// operations with a source, on the destination for those without. The implementation's slot then runs one loop
// compiled for that layout (or pair of layouts), so no per-pixel format test is ever made.
#include <cstdint>

#include "imaging/image.h"
#include "imaging/pixel_format.h"
#include "oxlin/core/exception.h"

namespace oxlin::g {

class Op {
public:
    virtual ~Op() = default;

    // One slot per kind of image; the defaults do nothing.
    virtual void on_palette() {} // any image whose format has a palette
    virtual void on_code12() {}
    virtual void on_p8() {} // P8 without palette
    virtual void on_code10() {}
    virtual void on_code11() {}
    virtual void on_rgbx4444() {}
    virtual void on_rgba4444() {}
    virtual void on_rgbx5551() {}
    virtual void on_rgba5551() {}
    virtual void on_rgb565() {}
    virtual void on_rgb888() {}
    virtual void on_rgba8888() {}
    virtual void on_rgbx8888() {}

    const Rect* dst_rect = nullptr; // null: the whole destination
    Image* dst = nullptr;

protected:
    Op() = default;
    Op(const Op&) = default;
    Op& operator=(const Op&) = default;
};

// An operation without a source.
class UOp : public Op {};

// An operation with a source. Its destination slot builds the implementation and hands it to the source's
// Image::dispatch, so the second choice depends on the source's format alone (never on the source's clip).
class BOp : public Op {
public:
    Image* src = nullptr;
    const Rect* src_rect = nullptr; // null: the whole source
};

// Routes the eight RGB slots to Derived::on_rgb<Tag>().
template <class Derived, class Base>
class RgbSlots : public Base {
public:
    RgbSlots() = default;
    explicit RgbSlots(const Base& base) : Base(base) {}

    void on_rgbx4444() override { self().template on_rgb<Rgbx4444>(); }
    void on_rgba4444() override { self().template on_rgb<Rgba4444>(); }
    void on_rgbx5551() override { self().template on_rgb<Rgbx5551>(); }
    void on_rgba5551() override { self().template on_rgb<Rgba5551>(); }
    void on_rgb565() override { self().template on_rgb<Rgb565>(); }
    void on_rgb888() override { self().template on_rgb<Rgb888>(); }
    void on_rgba8888() override { self().template on_rgb<Rgba8888>(); }
    void on_rgbx8888() override { self().template on_rgb<Rgbx8888>(); }

private:
    Derived& self() { return static_cast<Derived&>(*this); }
};

// Makes the palette, P8 and reserved-code slots throw "NOT IMPLEMENTED".
template <class Base>
class RejectNonRgb : public Base {
public:
    RejectNonRgb() = default;
    explicit RejectNonRgb(const Base& base) : Base(base) {}

    void on_palette() override { oxlin::throw_not_implemented(); }
    void on_code12() override { oxlin::throw_not_implemented(); }
    void on_p8() override { oxlin::throw_not_implemented(); }
    void on_code10() override { oxlin::throw_not_implemented(); }
    void on_code11() override { oxlin::throw_not_implemented(); }
};

} // namespace oxlin::g

// Instantiates Class::on_rgb<Tag>() for the eight RGB layouts, for operations that define it in their own unit.
#define OX_INSTANTIATE_RGB_SLOTS(Class)                                                                                \
    template void Class::on_rgb<::oxlin::g::Rgbx4444>();                                                               \
    template void Class::on_rgb<::oxlin::g::Rgba4444>();                                                               \
    template void Class::on_rgb<::oxlin::g::Rgbx5551>();                                                               \
    template void Class::on_rgb<::oxlin::g::Rgba5551>();                                                               \
    template void Class::on_rgb<::oxlin::g::Rgb565>();                                                                 \
    template void Class::on_rgb<::oxlin::g::Rgb888>();                                                                 \
    template void Class::on_rgb<::oxlin::g::Rgba8888>();                                                               \
    template void Class::on_rgb<::oxlin::g::Rgbx8888>();
