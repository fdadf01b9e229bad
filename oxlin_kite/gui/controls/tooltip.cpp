/*
 * Draws a framed box behind a content control, with a frame image cut into nine pieces so that its
 * corners keep their size while edges and middle stretch. Borders, which say where to cut, and
 * paddings, which keep the content off the edges, come from properties that may change later.
 * Changes mostly raise flags, and update_layout(), run at each draw of a tooltip with a frame,
 * works them off in order: rebuild the pieces, fit the size to the content, set the mirror matrix,
 * place the pieces. on_draw() then draws the pieces as textured triangles. Flipping mirrors the
 * frame only; the content is moved, not mirrored.
 */
#include "oxlin_kite/gui/controls/tooltip.h"

#include <algorithm>
#include <array>
#include <vector>

#include <boost/function.hpp>
#include <boost/make_shared.hpp>

#include "animation/file/animation.h"
#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"
#include "oxlin/core/profiler.h"
#include "oxlin_kite/gui/controls/control_impl.h"
#include "oxlin_kite/gui/controls/tooltip_testing.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "kite_base/properties/kite_property_holder.h"
#include "kite_base/properties/value_updater.h"

namespace oxlin::kite {

namespace {

// Indexes both the border and the padding arrays; the first four pieces follow the same order.
enum Side { left_side, top_side, right_side, bottom_side };

// The pieces in the order they are created.
const std::array<const char*, 9> piece_names = {"left",     "top",       "right",       "bottom",      "center",
                                                "left_top", "right_top", "left_bottom", "right_bottom"};

// The cast cuts off the fraction, so adding a half first turns 7.5 into 8 and 7.4 into 7.
int rounded_half_up(float v) { return static_cast<int>(v + 0.5f); }

// The scale that stretches a piece of this size to the target; a piece of size 0 stays at 0.
float piece_scale(float target, float size) { return size > 0 ? target / size : 0.0f; }

} // namespace

// The property callbacks capture the address of this object, so it must not be moved or copied;
// the tooltip holds it by pointer.
struct Tooltip::Impl {
    Impl(Tooltip& owner, const std::string& path, const std::string& manager_id);

    void build_background();
    void fit();
    void place_pieces(float w, float h);
    void place(const std::string& name, float x, float y, float sx, float sy);
    a3d::Object* piece(const std::string& name);
    // The index follows piece_names, from 0 for left to 8 for right_bottom, and is not checked.
    const PieceRect& rect(int index) const { return pieces[static_cast<std::size_t>(index)]; }

    Tooltip& owner;
    // In pixels of the frame image, and also the thickness of the frame as drawn. Flipping does
    // not swap these.
    float border[4] = {0, 0, 0, 0};
    // In window terms: after a flip the two opposite values have changed places.
    int padding[4] = {0, 0, 0, 0};
    std::shared_ptr<Kite::Image> image;
    std::shared_ptr<Control> content;
    std::string path;
    bool flipped_h = false;
    bool flipped_v = false;
    // Applied to the frame's points when drawing; the identity while nothing is flipped.
    math::Matrix4 mirror;
    // Where each piece lies in the image, in pixels; filled by build_background().
    std::array<PieceRect, 9> pieces{};
    // Three stages of stale state: the pieces need placing, the pieces need cutting anew, the size
    // needs fitting to the content. A rebuild or a fit raises the first one as well.
    bool layout_needed = true;
    bool rebuild_needed = true;
    bool fit_needed = true;
    // Null while there is no image; then no frame is drawn.
    boost::shared_ptr<a3d::Animation> animation;
    // Declared after the arrays their callbacks write to, so the holders are destroyed first.
    std::unique_ptr<KitePropertyHolder> border_holder;
    std::unique_ptr<KitePropertyHolder> padding_holder;
};

Tooltip::Impl::Impl(Tooltip& owner_, const std::string& path_, const std::string& manager_id)
    : owner(owner_), path(path_)
{
    static const char* const sides[4] = {"left", "top", "right", "bottom"};
    border_holder = std::make_unique<KitePropertyHolder>(path + "/border", manager_id);
    // The callback only stores the value and raises the flag; the pieces are cut again at the next
    // update_layout().
    for (int i = 0; i < 4; ++i) {
        border[i] = border_holder->get_float(
            sides[i], 0.0f,
            properties::make_property_value_updater<float>(boost::function<void(float)>([this, i](float value) {
                border[i] = value;
                rebuild_needed = true;
            })));
    }
    padding_holder = std::make_unique<KitePropertyHolder>(path + "/padding", manager_id);
    // Runs after the borders are read, because a padding that is not set takes its side's rounded
    // border: a border of 7.5 gives a padding of 8.
    for (int i = 0; i < 4; ++i) {
        padding[i] = padding_holder->get_int(
            sides[i], rounded_half_up(border[i]),
            properties::make_property_value_updater<int>(boost::function<void(int)>([this, i](int value) {
                // While flipped the side's value lives in the opposite slot.
                int slot = i;
                if (flipped_h && (i == left_side || i == right_side))
                    slot = i == left_side ? right_side : left_side;
                if (flipped_v && (i == top_side || i == bottom_side))
                    slot = i == top_side ? bottom_side : top_side;
                // With a horizontal flip, a new value of 12 for "left" goes to the right slot, and
                // flipping back brings it to the left.
                padding[slot] = value;
                fit_needed = true;
            })));
    }
    // The image is looked up under the tooltip's own path; if there is none, the tooltip has no
    // frame but still holds and fits content.
    if (std::shared_ptr<Kite::Image> found = get_common_skin().find_image(path)) {
        image = std::make_shared<Kite::Image>();
        image->SetParentRect(found, Kite::Rect(0, 0, found->GetWidth(), found->GetHeight()));
    }
}

void Tooltip::Impl::build_background()
{
    // Dropping the animation is what stops on_draw() from drawing a frame once the image is gone.
    if (!image) {
        animation.reset();
        return;
    }
    animation = boost::make_shared<a3d::Animation>();
    const float W = static_cast<float>(image->GetWidth());
    const float H = static_cast<float>(image->GetHeight());
    const float L = border[left_side], T = border[top_side], R = border[right_side], B = border[bottom_side];
    // An image smaller than its borders leaves the middle pieces empty rather than of negative size.
    const float mw = std::max(0.0f, W - L - R);
    // For an image of 30 by 30 with borders of 10, the middle is 10 by 10 and the centre piece
    // starts at 10, 10.
    const float mh = std::max(0.0f, H - T - B);
    pieces = {{
        {0, T, L, mh},
        {L, 0, mw, T},
        {W - R, T, R, mh},
        {L, H - B, mw, B},
        {L, T, mw, mh},
        {0, 0, L, T},
        {W - R, 0, R, T},
        {0, H - B, L, B},
        {W - R, H - B, R, B},
    }};
    // Names and rectangles are matched by index, so both lists must keep the same order; place()
    // finds the pieces by these names.
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const PieceRect& r = pieces[i];
        auto object = boost::make_shared<a3d::Object>();
        object->set_name(piece_names[i]);
        // The corners lie around the piece's own middle, from -5 to 5 for a width of 10, so the
        // position set later is that of the middle and scaling spreads evenly to both sides.
        const float x0 = -r.width / 2, x1 = x0 + r.width;
        const float y0 = -r.height / 2, y1 = y0 + r.height;
        // Texture coordinates are fractions of the image: a right piece from 20 to 30 of 30 pixels
        // runs from 0.667 to 1. An image of size 0 gives 0 instead of a division by zero.
        const float u0 = W > 0 ? r.x / W : 0, u1 = W > 0 ? (r.x + r.width) / W : 0;
        const float v0 = H > 0 ? r.y / H : 0, v1 = H > 0 ? (r.y + r.height) / H : 0;
        auto vertex = [](float x, float y, float u, float v) {
            a3d::Vertex out;
            out.position = math::Vector3<float>(x, y, 0);
            out.u = u;
            out.v = v;
            out.color = 0xFFFFFFFFu;
            return out;
        };
        // Two triangles with three vertices each; the two corners on the shared diagonal are
        // stored twice.
        object->mesh().set_vertices({vertex(x0, y0, u0, v0), vertex(x0, y1, u0, v1), vertex(x1, y0, u1, v0),
                                     vertex(x1, y1, u1, v1), vertex(x1, y0, u1, v0), vertex(x0, y1, u0, v1)});
        object->mesh().set_indices({0, 2, 1, 3, 5, 4});
        a3d::Material& material = object->material();
        material.map().set_image(image);
        material.set_diffuse_color(a3d::RgbaF{1, 1, 1, 1});
        material.set_alpha(1);
        material.set_draw_mode(0);
        material.set_two_sided(true);
        object->transformation().set_rotation(math::Quaternion<float>());
        animation->objects.push_back(object);
    }
    rebuild_needed = false;
    // The new objects have no place yet, so they must go through place_pieces() before they are
    // drawn.
    layout_needed = true;
}

void Tooltip::Impl::fit()
{
    if (!content)
        return;
    // The content sits at the left and top paddings, which flipping has already swapped.
    content->set_position(math::Point2<int>(padding[left_side], padding[top_side]));
    const math::Dimensions2<int> size = content->dimensions();
    // Never narrower than both borders together, so the stretched pieces get no negative width.
    // Content 50 wide with paddings of 8 and borders of 10 gives 66; content 0 wide with paddings
    // of 2 gives 20, not 4.
    const int w = std::max(size.width + padding[left_side] + padding[right_side],
                           rounded_half_up(border[left_side] + border[right_side]));
    const int h = std::max(size.height + padding[top_side] + padding[bottom_side],
                           rounded_half_up(border[top_side] + border[bottom_side]));
    owner.set_dimensions(math::Dimensions2<int>(w, h));
    layout_needed = true;
    // Left raised here, so a fit made outside update_layout() is repeated at the next layout.
    fit_needed = true;
}

// Needs an animation; update_layout() returns before placing when there is none. The first object
// of that name is taken.
a3d::Object* Tooltip::Impl::piece(const std::string& name)
{
    std::vector<boost::shared_ptr<a3d::Object>> found;
    animation->find_objects(name, found);
    return found.empty() ? nullptr : found.front().get();
}

// Takes the middle of the piece in window coordinates, with y pointing down, and its scale.
void Tooltip::Impl::place(const std::string& name, float x, float y, float sx, float sy)
{
    if (a3d::Object* object = piece(name)) {
        // The animation's y axis points up.
        object->transformation().set_position(math::Vector3<float>(x, -y, 0));
        // The minus signs cancel those in draw_frame(): with y 5 and scale 1, the vertex at -5
        // becomes -(5 - 5) = 0, the top edge.
        object->transformation().set_scale(math::Vector3<float>(sx, -sy, 1));
    }
}

// Lays the pieces over a box of the given size. The rectangles must come from the current borders,
// which is why update_layout() rebuilds before it places.
void Tooltip::Impl::place_pieces(float Wt, float Ht)
{
    const float L = border[left_side], T = border[top_side], R = border[right_side], B = border[bottom_side];
    const PieceRect& lt = rect(5);
    const PieceRect& rt = rect(6);
    const PieceRect& lb = rect(7);
    const PieceRect& rb = rect(8);
    // Corners keep scale 1 and are pushed into the four corners of the box; each position is the
    // corner's near edge plus half its size.
    place("left_top", lt.width / 2, lt.height / 2, 1, 1);
    place("right_top", Wt - rt.width + rt.width / 2, rt.height / 2, 1, 1);
    place("left_bottom", lb.width / 2, Ht - lb.height + lb.height / 2, 1, 1);
    place("right_bottom", Wt - rt.width + rb.width / 2, Ht - lb.height + rb.height / 2, 1, 1);

    const PieceRect& l = rect(0);
    // Side pieces stretch only along their side: in a box 60 high with borders of 10, a left piece
    // 10 high gets 40 / 10 = 4 and its middle lies at 10 + 20 = 30.
    float sx = piece_scale(L, l.width), sy = piece_scale(Ht - T - B, l.height);
    place("left", l.width * sx / 2, T + l.height * sy / 2, sx, sy);
    const PieceRect& t = rect(1);
    // In a box 100 wide with borders of 10, a top piece 10 wide gets scale 80 / 10 = 8 and its
    // middle lies at 10 + 40 = 50.
    sx = piece_scale(Wt - L - R, t.width);
    sy = piece_scale(T, t.height);
    place("top", L + t.width * sx / 2, t.height * sy / 2, sx, sy);
    const PieceRect& r = rect(2);
    sx = piece_scale(R, r.width);
    sy = piece_scale(Ht - T - B, r.height);
    place("right", Wt - R + r.width * sx / 2, T + r.height * sy / 2, sx, sy);
    const PieceRect& b = rect(3);
    sx = piece_scale(Wt - L - R, b.width);
    sy = piece_scale(B, b.height);
    place("bottom", L + b.width * sx / 2, Ht - B + b.height * sy / 2, sx, sy);
    const PieceRect& c = rect(4);
    // The centre stretches both ways to fill what the borders leave; an empty middle gets scale 0
    // and covers nothing.
    sx = piece_scale(Wt - L - R, c.width);
    sy = piece_scale(Ht - T - B, c.height);
    place("center", L + c.width * sx / 2, T + c.height * sy / 2, sx, sy);
}

Tooltip::Tooltip(const std::string& path, const std::string& property_manager_id)
    : impl_(std::make_unique<Impl>(*this, path, property_manager_id))
{
    // The frame's corners are usually transparent.
    widget()->mHasAlpha = true;
    // The flag starts raised, so the pieces are cut here once and the first draw finds an
    // animation if there is an image.
    if (impl_->rebuild_needed)
        impl_->build_background();
}

Tooltip::Tooltip(const std::string& path, const std::shared_ptr<Control>& content,
                 const std::string& property_manager_id)
    : Tooltip(path, property_manager_id)
{
    set_content(content);
}

Tooltip::~Tooltip()
{
    // The content is shared and may outlive the tooltip, so it is detached below rather than left
    // with a parent that is gone; content that has moved to another parent is not touched.
    remove_popup();
    if (impl_->content && impl_->content->parent() == this)
        impl_->content->detach();
}

void Tooltip::on_hidden() {}

// Setting the same content again detaches nothing and just fits once more, which
// TextTooltip::relayout() relies on. Null removes the content and leaves the size as it was.
void Tooltip::set_content(const std::shared_ptr<Control>& content)
{
    if (impl_->content && impl_->content != content && impl_->content->parent() == this)
        impl_->content->detach();
    // The content becomes a child before the fit, which sets its position inside the tooltip.
    if (content)
        add_child(*content);
    impl_->content = content;
    fit_to_content();
}

const std::shared_ptr<Control>& Tooltip::content() const { return impl_->content; }

void Tooltip::fit_to_content() { impl_->fit(); }

void Tooltip::flip_horizontally()
{
    // Paddings of 20 left and 5 right become 5 and 20, so the content keeps its place relative to
    // the mirrored frame; a second flip restores them.
    std::swap(impl_->padding[left_side], impl_->padding[right_side]);
    impl_->flipped_h = !impl_->flipped_h;
    impl_->layout_needed = true;
    // The content must move to the swapped padding at once; without content only the frame
    // changes, at the next layout.
    if (impl_->content)
        impl_->fit();
}

void Tooltip::flip_vertically()
{
    // As for the horizontal flip, with the top and bottom paddings; the two flips are independent
    // and may both be on.
    std::swap(impl_->padding[top_side], impl_->padding[bottom_side]);
    impl_->flipped_v = !impl_->flipped_v;
    impl_->layout_needed = true;
    if (impl_->content)
        impl_->fit();
}

bool Tooltip::is_flipped_horizontally() const { return impl_->flipped_h; }
bool Tooltip::is_flipped_vertically() const { return impl_->flipped_v; }
// The paddings are given as they now apply, swapped while flipped; the borders below keep their
// unflipped sides.
int Tooltip::padding_left() const { return impl_->padding[left_side]; }
int Tooltip::padding_top() const { return impl_->padding[top_side]; }
int Tooltip::padding_right() const { return impl_->padding[right_side]; }
int Tooltip::padding_bottom() const { return impl_->padding[bottom_side]; }
float Tooltip::border_left() const { return impl_->border[left_side]; }
float Tooltip::border_top() const { return impl_->border[top_side]; }
float Tooltip::border_right() const { return impl_->border[right_side]; }
float Tooltip::border_bottom() const { return impl_->border[bottom_side]; }

// The content with its paddings, but without the lower limit from the borders that fit() applies,
// so it can be smaller than the tooltip. Without content it is the paddings alone.
math::Dimensions2<int> Tooltip::content_extent() const
{
    math::Dimensions2<int> size(0, 0);
    if (impl_->content)
        size = impl_->content->dimensions();
    return math::Dimensions2<int>(size.width + impl_->padding[left_side] + impl_->padding[right_side],
                                  size.height + impl_->padding[top_side] + impl_->padding[bottom_side]);
}

// Sets the tooltip above the point, or below it when flipped vertically, reaching dx past the
// point on its short side. With size 100 by 40, dx 20 and the point at 200, 300, it spans 120 to
// 220 across and 260 to 300 down; flipped horizontally it spans 180 to 280.
void Tooltip::place_at(const math::Point2<int>& point, int dx)
{
    const math::Dimensions2<int> size = dimensions();
    const int x = impl_->flipped_h ? -dx : dx - size.width;
    const int y = impl_->flipped_v ? 0 : -size.height;
    set_position(math::Point2<int>(point.x + x, point.y + y));
}

void Tooltip::set_image(const std::shared_ptr<Kite::Image>& image)
{
    impl_->image = image;
    // Rebuilt at once and not by flag, because on_draw() returns before update_layout() while
    // there is no animation and would never pick up a first image. Null takes the frame away.
    impl_->build_background();
}

void Tooltip::update_layout()
{
    Impl& d = *impl_;
    // Comes first, as it may drop the animation and the placing below depends on the new pieces.
    if (d.rebuild_needed)
        d.build_background();
    if (!d.animation)
        return;
    if (d.content) {
        const math::Point2<int> p = d.content->position();
        const math::Dimensions2<int> s = d.content->dimensions();
        // The content can be moved or resized directly, without a call to the tooltip; comparing
        // with the values last seen catches that.
        if (!(p == content_position_) || !(s == content_size_)) {
            content_position_ = p;
            content_size_ = s;
            d.layout_needed = true;
            d.fit_needed = true;
        }
    }
    if (d.fit_needed && d.content) {
        d.fit();
        // Cleared after the call, since fit() raises the flag itself; cleared before, it would
        // cause a fit at every draw.
        d.fit_needed = false;
    }
    // Read only now, because the fit above may have changed the size.
    const math::Dimensions2<int> size = dimensions();
    const float Wt = static_cast<float>(size.width);
    const float Ht = static_cast<float>(size.height);
    // Built anew at each pass, before the early return below, as it depends on both the size and
    // the flips.
    d.mirror.set_identity();
    if (d.flipped_h || d.flipped_v) {
        // The scaling by -1 has to turn about the middle of the box, so the middle is moved to the
        // origin and back; otherwise the frame would land outside the tooltip.
        d.mirror.translate(-Wt / 2, -Ht / 2, 0);
        if (d.flipped_h)
            d.mirror.scale(math::Vector4(-1, 1, 1));
        if (d.flipped_v)
            d.mirror.scale(math::Vector4(1, -1, 1));
        d.mirror.translate(Wt / 2, Ht / 2, 0);
    }
    if (!d.layout_needed)
        return;
    d.place_pieces(Wt, Ht);
    d.layout_needed = false;
    d.animation->clear_render_chunks();
}

// Draws the frame's quads through each piece's position and scale, then the mirror matrix, into window space.
static void draw_frame(Kite::Graphics& g, const a3d::Animation& animation, const math::Matrix4& matrix)
{
    // One buffer serves all pieces and is emptied for each, as each piece is a draw call of its
    // own.
    std::vector<Kite::TriangleVertex> triangles;
    for (const auto& object : animation.objects) {
        const auto& transformation = object->transformation();
        const math::Vector3<float>& p = transformation.position();
        const math::Vector3<float>& s = transformation.scale();
        const auto& vertices = object->mesh().vertices();
        triangles.clear();
        for (std::uint16_t index : object->mesh().indices()) {
            // An index beyond the vertices is skipped rather than read.
            if (index >= vertices.size())
                continue;
            const a3d::Vertex& v = vertices[index];
            // Back from the animation's upward y to the window's downward y.
            const math::Vector3<float> local(v.position.x * s.x + p.x, -(v.position.y * s.y + p.y), 0);
            // The mirror works in window coordinates, so it comes after the piece's own scale and
            // position.
            const math::Vector3<float> screen = matrix.transform_point(local);
            Kite::TriangleVertex out;
            out.x = screen.x;
            out.y = screen.y;
            out.u = v.u;
            out.v = v.v;
            out.color = v.color;
            triangles.push_back(out);
        }
        // The call takes the number of triangles, three points each: a whole piece has 6 points
        // and gives 2.
        if (triangles.size() >= 3)
            g.DrawTrianglesTex(object->material().map().image().get(), triangles.data(),
                               static_cast<int>(triangles.size() / 3));
    }
}

void Tooltip::on_draw(Kite::Graphics* g)
{
    ProfileScope scope("Tooltip::on_draw");
    if (!impl_->animation || !g)
        return;
    update_layout();
    // Tested again, because a rebuild inside update_layout() drops the animation when there is no
    // image.
    if (!impl_->animation)
        return;
    const Kite::Color saved = g->GetColor();
    // Full white, so the image is not tinted by a colour set earlier; the caller's colour is put
    // back after drawing.
    g->SetColor(Kite::Color(255, 255, 255, 255));
    draw_frame(*g, *impl_->animation, impl_->mirror);
    g->SetColor(saved);
}

namespace testing {

const Tooltip::PieceRect& piece_rect(const Tooltip& tooltip, int index)
{
    return TooltipAccess::impl(tooltip).rect(index);
}

// Holds the flips as of the last update_layout() that had a frame, not a flip made since then.
const math::Matrix4& mirror_matrix(const Tooltip& tooltip) { return TooltipAccess::impl(tooltip).mirror; }

// Null for a tooltip without an image. The live animation is shared, not copied, and a rebuild
// replaces it with a new one.
boost::shared_ptr<a3d::Animation> frame_animation(const Tooltip& tooltip)
{
    return TooltipAccess::impl(tooltip).animation;
}

} // namespace testing

} // namespace oxlin::kite
