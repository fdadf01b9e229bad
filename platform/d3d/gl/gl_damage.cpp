// A render target redrawn only where its frame changed. An idle screen moves in a small part of the window (a band
// of clouds), yet every frame clears and draws the whole of it, and the software rasterizer fills every pixel of
// every draw. A target cleared whole therefore keeps its frame's draws aside (kept, not drawn) and, once something
// needs its pixels, compares them with the last frame's, entry by entry: where both frames draw the same things
// in the same order, the target already holds those pixels. Only the rectangles around the differences are drawn
// again, with the whole list clipped to them; the frame then becomes the one the next compares with.
//
// Entries are compared by what they draw: their states (the textures' names and scissor included), their
// vertices, and the versions of the textures they sample, which every change of a texture's texels renews. A
// texture that is itself a tracked target changed only where its own frame did: a draw or copy that lays it out
// along the axes counts only those rectangles, carried into its own pixels, as changed.
//
// The kept draws are drawn before anything changes a texture they sample, so each draws what it would have.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d3d/gl/gl_device.h"

namespace platform::d3d::gl {

namespace {

bool damage_allowed_flag = true;

bool overlap(const std::array<int, 4>& a, const std::array<int, 4>& b)
{
    return a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3];
}

std::array<int, 4> united(const std::array<int, 4>& a, const std::array<int, 4>& b)
{
    return {std::min(a[0], b[0]), std::min(a[1], b[1]), std::max(a[2], b[2]), std::max(a[3], b[3])};
}

std::int64_t area(const std::array<int, 4>& a)
{
    return static_cast<std::int64_t>(a[2] - a[0]) * static_cast<std::int64_t>(a[3] - a[1]);
}

// A position in clip space as the target's pixel coordinates (centres on integers, rows from the top), the
// inverse of the draws' conversion; false where w does not lie in front.
bool pixel_of(const GlVertex& v, const DrawState& st, bool clip_control, float& x, float& y)
{
    const float w = v.position[3];
    if (!(w > 0.0f) || !std::isfinite(w))
        return false;
    const float nx = v.position[0] / w;
    const float ny = clip_control ? -v.position[1] / w : v.position[1] / w;
    x = (nx + 1.0f) * 0.5f * static_cast<float>(st.viewport[2]) + static_cast<float>(st.viewport[0]) - 0.5f;
    y = (ny + 1.0f) * 0.5f * static_cast<float>(st.viewport[3]) + static_cast<float>(st.viewport[1]) - 0.5f;
    return std::isfinite(x) && std::isfinite(y) && std::fabs(x) < 1e6f && std::fabs(y) < 1e6f;
}

// The pixels a rectangle in pixel coordinates may reach, two more each way, as the batches count them.
void reach(float x0, float y0, float x1, float y1, int (&box)[4])
{
    box[0] = static_cast<int>(std::floor(x0)) - 2;
    box[1] = static_cast<int>(std::floor(y0)) - 2;
    box[2] = static_cast<int>(std::ceil(x1)) + 2;
    box[3] = static_cast<int>(std::ceil(y1)) + 2;
}

} // namespace

namespace testing {
void allow_redraw_of_changes(bool allowed)
{
    Guard guard(lock());
    damage_allowed_flag = allowed;
}
std::int64_t redrawn_pixels(IDirect3DDevice9* device)
{
    Guard guard(lock());
    auto* d = dynamic_cast<GlDevice*>(device);
    return d ? d->redrawn_pixels() : 0;
}
bool redraws_changes(IDirect3DDevice9* device)
{
    Guard guard(lock());
    auto* d = dynamic_cast<GlDevice*>(device);
    return d && d->redraws_changes();
}
} // namespace testing

bool testing_redraw_of_changes_allowed()
{
    Guard guard(lock());
    return damage_allowed_flag;
}

// ---- rectangles -------------------------------------------------------------------------------------------------

void DamageRects::add(const int (&box)[4], int width, int height)
{
    const std::array<int, 4> b = {std::max(box[0], 0), std::max(box[1], 0), std::min(box[2], width),
                                  std::min(box[3], height)};
    if (b[2] <= b[0] || b[3] <= b[1])
        return;
    for (const auto& have : r)
        if (have[0] <= b[0] && have[1] <= b[1] && have[2] >= b[2] && have[3] >= b[3])
            return;
    r.push_back(b);
    merge();
    if (whole_at_half) {
        std::int64_t sum = 0;
        for (const auto& have : r)
            sum += area(have);
        if (2 * sum >= static_cast<std::int64_t>(width) * height)
            r.assign(1, {0, 0, width, height});
    }
}

void DamageRects::merge()
{
    // Disjoint, so that a pass over one never draws a pixel another pass draws; and few, since each is a pass.
    constexpr std::size_t most = 4;
    for (bool changed = true; changed;) {
        changed = false;
        for (std::size_t i = 0; i < r.size() && !changed; ++i)
            for (std::size_t j = i + 1; j < r.size() && !changed; ++j)
                if (overlap(r[i], r[j])) {
                    r[i] = united(r[i], r[j]);
                    r.erase(r.begin() + static_cast<std::ptrdiff_t>(j));
                    changed = true;
                }
        if (changed || r.size() <= most)
            continue;
        // The two whose union adds the fewest pixels become one.
        std::size_t bi = 0, bj = 1;
        std::int64_t best = -1;
        for (std::size_t i = 0; i < r.size(); ++i)
            for (std::size_t j = i + 1; j < r.size(); ++j) {
                const std::int64_t extra = area(united(r[i], r[j])) - area(r[i]) - area(r[j]);
                if (best < 0 || extra < best) {
                    best = extra;
                    bi = i;
                    bj = j;
                }
            }
        r[bi] = united(r[bi], r[bj]);
        r.erase(r.begin() + static_cast<std::ptrdiff_t>(bj));
        changed = true;
    }
}

bool DamageRects::covers(int width, int height) const
{
    return r.size() == 1 && r[0][0] <= 0 && r[0][1] <= 0 && r[0][2] >= width && r[0][3] >= height;
}

void DamageRects::as_one_pass(int width, int height)
{
    // Each rectangle is a pass over the whole list, its draws and their setup again. Where the rectangles take
    // half the target or more, the target is drawn whole, once and without a scissor of ours; where their union
    // adds little to them, the union is drawn once.
    if (r.empty() || covers(width, height))
        return;
    std::int64_t sum = 0;
    std::array<int, 4> all = r[0];
    for (const auto& b : r) {
        sum += area(b);
        all = united(all, b);
    }
    const std::int64_t target = static_cast<std::int64_t>(width) * height;
    if (2 * sum >= target)
        all = {0, 0, width, height};
    else if (r.size() == 1 || 4 * area(all) > 5 * sum)
        return;
    r.assign(1, all);
}

// ---- what is tracked --------------------------------------------------------------------------------------------

GlDevice::TrackedFrame* GlDevice::tracked(const Store& store)
{
    for (TrackedFrame& f : tracked_)
        if (f.store == &store)
            return &f;
    return nullptr;
}

GlDevice::TrackedFrame* GlDevice::tracked_framebuffer(GLuint framebuffer_name)
{
    // The window's framebuffer is the back buffer's while the back buffer is drawn there.
    if (framebuffer_name == 0)
        return window_target_ && back_buffer_ ? tracked(back_buffer_->store()) : nullptr;
    for (TrackedFrame& f : tracked_)
        if (f.framebuffer == framebuffer_name)
            return &f;
    return nullptr;
}

void GlDevice::forget_tracked(const Store& store)
{
    tracked_.erase(
        std::remove_if(tracked_.begin(), tracked_.end(), [&](const TrackedFrame& f) { return f.store == &store; }),
        tracked_.end());
}

void GlDevice::forget_damage()
{
    tracked_.clear();
    versions_.clear();
    framebuffer_textures_.clear();
    shown_ = {};
}

GlDevice::FrameEntry& GlDevice::next_entry(TrackedFrame& f)
{
    if (f.cur_count == f.cur.size())
        f.cur.emplace_back();
    FrameEntry& e = f.cur[f.cur_count++];
    e.vertices.clear();
    e.indices.clear();
    e.version[0] = e.version[1] = 0;
    e.from_framebuffer = 0;
    return e;
}

bool GlDevice::begin_frame(GlSurface& rt, D3DCOLOR colour)
{
    Store& s = rt.store();
    if (!damage_ || rt.level() != 0 || !s.render_target() || forward_.picture || held_clear_.on)
        return false;
    const bool window = is_window(s);
    TrackedFrame* f = tracked(s);
    if (!f) {
        if (tracked_.size() >= max_tracked)
            return false;
        tracked_.emplace_back();
        f = &tracked_.back();
        f->store = &s;
    }
    // Made with the pixels the clear gives it: a new texture's black is left out.
    whole_clear_coming_ = &s;
    const GLuint fb = framebuffer(s, 0);
    whole_clear_coming_ = nullptr;
    if ((!fb && !window) || unseen(fb)) {
        untrack(s);
        forget_tracked(s);
        return false;
    }
    // The last frame, drawn whole, is what the target holds.
    if (f->recording)
        resolve(*f);
    draw_kept_sampling(s.texture, f);
    std::swap(f->prev, f->cur);
    f->prev_count = f->cur_count;
    f->prev_valid = f->current_valid && f->texture == s.texture && f->framebuffer == fb &&
                    f->width == static_cast<int>(rt.width()) && f->height == static_cast<int>(rt.height());
    f->texture = s.texture;
    f->framebuffer = fb;
    f->width = static_cast<int>(rt.width());
    f->height = static_cast<int>(rt.height());
    f->cur_count = 0;
    f->replayed = 0;
    f->tail_done = 0;
    f->damage.r.clear();
    f->drawn_pixels = 0;
    f->start_version = version_of(s.texture);
    f->recording = true;
    f->current_valid = true;
    // The clear waits as any whole clear does (a draw that covers the target leaves it out), and becomes the
    // frame's first entry when it is made (keep_clear).
    (void)colour;
    return true;
}

void GlDevice::cover_begins_frame(bool covers)
{
    frame_probe_ = false;
    if (!covers || batch_count_ != 0)
        return;
    GlSurface& rt = target();
    if (const TrackedFrame* f = tracked(rt.store()); f && f->recording && f->cur_count == 0)
        return; // begun by its clear
    begin_frame(rt, 0);
}

bool GlDevice::keep_clear(GLuint framebuffer_name, const std::vector<RECT>& areas, D3DCOLOR colour)
{
    TrackedFrame* f = tracked_framebuffer(framebuffer_name);
    if (!f || !f->recording || f->cur_count != 0 || areas.size() != 1 || areas[0].left > 0 || areas[0].top > 0 ||
        areas[0].right < f->width || areas[0].bottom < f->height)
        return false;
    FrameEntry& e = next_entry(*f);
    e.kind = EntryKind::clear;
    e.colour = opaque_format(f->store->format) ? (colour | 0xFF000000u) : colour;
    e.state = DrawState{};
    e.state.framebuffer = framebuffer_name;
    e.box[0] = e.box[1] = 0;
    e.box[2] = f->width;
    e.box[3] = f->height;
    return true;
}

void GlDevice::untrack(Store& store)
{
    TrackedFrame* f = tracked(store);
    if (!f)
        return;
    if (f->recording)
        resolve(*f);
    f->recording = false;
    f->current_valid = false;
}

bool GlDevice::keep_batch(const Batch& b)
{
    TrackedFrame* f = tracked_framebuffer(b.state.framebuffer);
    if (!f || !f->recording)
        return false;
    for (const StageDraw& stage : b.state.stage) {
        if (!stage.texture)
            continue;
        if (stage.texture == f->texture) {
            // Drawn from itself: the rest of its frame is drawn plainly.
            untrack(*f->store);
            return false;
        }
        for (TrackedFrame& u : tracked_)
            if (u.texture == stage.texture && u.recording)
                resolve(u);
    }
    FrameEntry& e = next_entry(*f);
    e.kind = EntryKind::draw;
    e.state = b.state;
    e.diffuse = b.diffuse;
    e.one_to_one = one_to_one(b);
    e.vertices.assign(b.vertices.data(), b.vertices.data() + b.vertex_count);
    e.indices.assign(b.indices.data(), b.indices.data() + b.index_count);
    std::copy(std::begin(b.box), std::end(b.box), std::begin(e.box));
    for (int i = 0; i < 2; ++i)
        e.version[i] = version_of(b.state.stage[i].texture);
    return true;
}

bool GlDevice::keep_blit(Store& source, const RECT& from, Store& dest, const RECT& to, GLenum filter)
{
    TrackedFrame* f = tracked(dest);
    if (!f || !f->recording || &source == &dest || is_window(source) || !source.render_target())
        return false;
    const GLuint from_fb = framebuffer(source, 0);
    if (!from_fb || source.texture == f->texture)
        return false;
    if (TrackedFrame* u = tracked(source); u && u->recording)
        resolve(*u);
    FrameEntry& e = next_entry(*f);
    e.kind = EntryKind::blit;
    e.state = DrawState{};
    e.state.framebuffer = f->framebuffer;
    e.state.stage[0].texture = source.texture;
    e.version[0] = version_of(source.texture);
    e.from_framebuffer = from_fb;
    e.from = from;
    e.to = to;
    e.filter = filter;
    e.from_width = static_cast<int>(source.levels[0].width);
    e.from_height = static_cast<int>(source.levels[0].height);
    e.box[0] = static_cast<int>(to.left);
    e.box[1] = static_cast<int>(to.top);
    e.box[2] = static_cast<int>(to.right);
    e.box[3] = static_cast<int>(to.bottom);
    return true;
}

void GlDevice::before_plain_draw(const Batch& b)
{
    for (const StageDraw& stage : b.state.stage)
        if (stage.texture)
            for (TrackedFrame& u : tracked_)
                if (u.texture == stage.texture && u.recording)
                    resolve(u);
    framebuffer_changing(b.state.framebuffer);
}

void GlDevice::framebuffer_changing(GLuint framebuffer_name)
{
    if (!damage_ || framebuffer_name == 0)
        return;
    const auto it = framebuffer_textures_.find(framebuffer_name);
    if (it != framebuffer_textures_.end())
        texture_changing(it->second);
}

void GlDevice::draw_kept_sampling(GLuint texture, const TrackedFrame* except)
{
    if (!texture)
        return;
    for (TrackedFrame& f : tracked_) {
        if (&f == except || !f.recording || f.replayed >= f.cur_count)
            continue;
        const bool samples =
            std::any_of(f.cur.begin() + static_cast<std::ptrdiff_t>(f.replayed),
                        f.cur.begin() + static_cast<std::ptrdiff_t>(f.cur_count), [&](const FrameEntry& e) {
                            return e.state.stage[0].texture == texture || e.state.stage[1].texture == texture;
                        });
        if (samples)
            resolve(f);
    }
}

void GlDevice::texture_changing(GLuint texture, const TrackedFrame* except)
{
    if (!damage_ || !texture)
        return;
    draw_kept_sampling(texture, except);
    bump(texture);
}

// ---- comparing --------------------------------------------------------------------------------------------------

namespace {

void add_box(DamageRects& out, const int (&box)[4], const DrawState& st, int width, int height)
{
    int b[4] = {box[0], box[1], box[2], box[3]};
    if (st.scissor) {
        b[0] = std::max(b[0], st.scissor_rect[0]);
        b[1] = std::max(b[1], st.scissor_rect[1]);
        b[2] = std::min(b[2], st.scissor_rect[2]);
        b[3] = std::min(b[3], st.scissor_rect[3]);
    }
    out.add(b, width, height);
}

} // namespace

void GlDevice::diff(const FrameEntry& now, const FrameEntry& before, const TrackedFrame& f, Rects& out) const
{
    const auto both = [&] {
        add_box(out, now.box, now.state, f.width, f.height);
        add_box(out, before.box, before.state, f.width, f.height);
    };
    if (now.kind != before.kind) {
        both();
        return;
    }
    if (now.kind == EntryKind::clear) {
        if (now.colour != before.colour)
            both();
        return;
    }
    const bool same_versions = now.version[0] == before.version[0] && now.version[1] == before.version[1];
    if (now.kind == EntryKind::blit) {
        const bool same = now.from_framebuffer == before.from_framebuffer && now.state == before.state &&
                          std::memcmp(&now.from, &before.from, sizeof now.from) == 0 &&
                          std::memcmp(&now.to, &before.to, sizeof now.to) == 0 && now.filter == before.filter;
        if (same && (same_versions || mapped_change(now, before, f, out)))
            return;
        both();
        return;
    }
    const bool same_shape = now.state == before.state && now.diffuse == before.diffuse &&
                            now.vertices.size() == before.vertices.size() && now.indices == before.indices;
    const bool same_vertices = same_shape && std::memcmp(now.vertices.data(), before.vertices.data(),
                                                         now.vertices.size() * sizeof(GlVertex)) == 0;
    if (same_vertices && (same_versions || mapped_change(now, before, f, out)))
        return;
    if (same_shape && same_versions && now.state.primitive == GL_TRIANGLES) {
        triangle_boxes(now, before, f, out);
        return;
    }
    both();
}

void GlDevice::triangle_boxes(const FrameEntry& now, const FrameEntry& before, const TrackedFrame& f, Rects& out) const
{
    const bool clip = context_->clip_control();
    const std::size_t n = now.vertices.size();
    std::vector<char> moved(n);
    for (std::size_t i = 0; i < n; ++i)
        moved[i] = std::memcmp(&now.vertices[i], &before.vertices[i], sizeof(GlVertex)) != 0;
    const auto add_triangle = [&](const FrameEntry& e, const std::uint32_t* t) {
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        for (int k = 0; k < 3; ++k) {
            float x = 0, y = 0;
            if (t[k] >= e.vertices.size() || !pixel_of(e.vertices[t[k]], e.state, clip, x, y)) {
                add_box(out, e.box, e.state, f.width, f.height);
                return;
            }
            x0 = k == 0 ? x : std::min(x0, x);
            y0 = k == 0 ? y : std::min(y0, y);
            x1 = k == 0 ? x : std::max(x1, x);
            y1 = k == 0 ? y : std::max(y1, y);
        }
        int box[4];
        reach(x0, y0, x1, y1, box);
        add_box(out, box, e.state, f.width, f.height);
    };
    for (std::size_t i = 0; i + 2 < now.indices.size() && !out.covers(f.width, f.height); i += 3) {
        const std::uint32_t* t = now.indices.data() + i;
        if (t[0] >= n || t[1] >= n || t[2] >= n) {
            add_box(out, now.box, now.state, f.width, f.height);
            add_box(out, before.box, before.state, f.width, f.height);
            return;
        }
        if (!moved[t[0]] && !moved[t[1]] && !moved[t[2]])
            continue;
        add_triangle(now, t);
        add_triangle(before, t);
    }
}

bool GlDevice::mapped_change(const FrameEntry& now, const FrameEntry& before, const TrackedFrame& f, Rects& out) const
{
    // Only the first stage's texture changed, and it is a tracked target whose frame changed since the last
    // entry sampled it, and only in its own rectangles.
    if (now.version[1] != before.version[1])
        return false;
    const GLuint texture = now.state.stage[0].texture;
    const TrackedFrame* u = nullptr;
    for (const TrackedFrame& t : tracked_)
        if (t.texture == texture && t.current_valid)
            u = &t;
    if (!u || before.version[0] != u->start_version || now.version[0] != version_of(texture) || u->width <= 0 ||
        u->height <= 0)
        return false;
    // Where the texture's rectangle [s0, s1) x [t0, t1) (in texels) lies in this target's pixel coordinates.
    float s0, t0, s1, t1, x0, y0, x1, y1;
    if (now.kind == EntryKind::blit) {
        s0 = static_cast<float>(now.from.left);
        t0 = static_cast<float>(now.from.top);
        s1 = static_cast<float>(now.from.right);
        t1 = static_cast<float>(now.from.bottom);
        x0 = static_cast<float>(now.to.left) - 0.5f;
        y0 = static_cast<float>(now.to.top) - 0.5f;
        x1 = static_cast<float>(now.to.right) - 0.5f;
        y1 = static_cast<float>(now.to.bottom) - 0.5f;
    } else {
        // One quad along the axes, its texture coordinates growing with its positions, inside the texture.
        if (now.vertices.size() != 4 || now.indices.size() != 6 || now.state.primitive != GL_TRIANGLES)
            return false;
        const bool clip = context_->clip_control();
        float px[4], py[4], u0 = 0, v0 = 0, u1 = 0, v1 = 0;
        for (int i = 0; i < 4; ++i) {
            if (!pixel_of(now.vertices[static_cast<std::size_t>(i)], now.state, clip, px[i], py[i]))
                return false;
            const float uu = now.vertices[static_cast<std::size_t>(i)].tex0[0];
            const float vv = now.vertices[static_cast<std::size_t>(i)].tex0[1];
            x0 = i == 0 ? px[i] : std::min(x0, px[i]);
            x1 = i == 0 ? px[i] : std::max(x1, px[i]);
            y0 = i == 0 ? py[i] : std::min(y0, py[i]);
            y1 = i == 0 ? py[i] : std::max(y1, py[i]);
            u0 = i == 0 ? uu : std::min(u0, uu);
            u1 = i == 0 ? uu : std::max(u1, uu);
            v0 = i == 0 ? vv : std::min(v0, vv);
            v1 = i == 0 ? vv : std::max(v1, vv);
        }
        constexpr float near = 1.0f / 16.0f;
        for (int i = 0; i < 4; ++i) {
            const float uu = now.vertices[static_cast<std::size_t>(i)].tex0[0];
            const float vv = now.vertices[static_cast<std::size_t>(i)].tex0[1];
            const bool left = std::fabs(px[i] - x0) < near, right = std::fabs(px[i] - x1) < near;
            const bool top = std::fabs(py[i] - y0) < near, bottom = std::fabs(py[i] - y1) < near;
            if (left == right || top == bottom || (uu == u0) != left || (uu == u1) != right || (vv == v0) != top ||
                (vv == v1) != bottom)
                return false;
        }
        if (!(u1 > u0) || !(v1 > v0) || u0 < 0.0f || v0 < 0.0f || u1 > 1.0f || v1 > 1.0f || !(x1 > x0) || !(y1 > y0))
            return false;
        s0 = u0 * static_cast<float>(u->width);
        s1 = u1 * static_cast<float>(u->width);
        t0 = v0 * static_cast<float>(u->height);
        t1 = v1 * static_cast<float>(u->height);
    }
    if (!(s1 > s0) || !(t1 > t0))
        return false;
    const float sx = (x1 - x0) / (s1 - s0), sy = (y1 - y0) / (t1 - t0);
    for (const auto& r : u->damage.r) {
        int box[4];
        reach(x0 + (static_cast<float>(r[0]) - s0) * sx, y0 + (static_cast<float>(r[1]) - t0) * sy,
              x0 + (static_cast<float>(r[2]) - s0) * sx, y0 + (static_cast<float>(r[3]) - t0) * sy, box);
        // A scaled copy blends texels up to one source texel away.
        const int spread = static_cast<int>(std::ceil(std::max(sx, sy)));
        box[0] -= spread;
        box[1] -= spread;
        box[2] += spread;
        box[3] += spread;
        int inside[4] = {std::max(box[0], now.box[0]), std::max(box[1], now.box[1]), std::min(box[2], now.box[2]),
                         std::min(box[3], now.box[3])};
        add_box(out, inside, now.state, f.width, f.height);
    }
    return true;
}

// ---- drawing the frame ------------------------------------------------------------------------------------------

void GlDevice::resolve(TrackedFrame& f)
{
    if (f.resolving || !f.recording || !gl_ready())
        return;
    const std::size_t k = f.replayed, n = f.cur_count;
    if (k == n && f.tail_done >= f.prev_count)
        return;
    f.resolving = true;
    Rects fresh;
    // Nothing of this frame drawn yet: where half the target changed, the frame is drawn whole.
    fresh.whole_at_half = k == 0;
    const int whole[4] = {0, 0, f.width, f.height};
    if (!f.prev_valid) {
        fresh.add(whole, f.width, f.height);
    } else {
        for (std::size_t i = k; i < n && !fresh.covers(f.width, f.height); ++i) {
            if (i >= f.prev_count)
                add_box(fresh, f.cur[i].box, f.cur[i].state, f.width, f.height);
            else
                diff(f.cur[i], f.prev[i], f, fresh);
        }
        // What the last frame drew past this one's entries so far is undone there.
        for (std::size_t i = std::max(n, f.tail_done); i < f.prev_count; ++i)
            add_box(fresh, f.prev[i].box, f.prev[i].state, f.width, f.height);
    }
    f.tail_done = std::max(f.tail_done, f.prev_count);
    for (const auto& r : fresh.r) {
        const int b[4] = {r[0], r[1], r[2], r[3]};
        f.damage.add(b, f.width, f.height);
    }
    if (k == 0)
        f.damage.as_one_pass(f.width, f.height);
    if (!f.damage.r.empty() && n > k) {
        // Kept draws elsewhere that sample this target draw what it held before.
        texture_changing(f.texture, &f);
        for (std::size_t i = k; i < n; ++i)
            draw_entry(f.cur[i], f, f.damage);
    }
    if (k == 0) {
        std::int64_t pixels = 0;
        for (const auto& r : f.damage.r)
            pixels += area(r);
        f.drawn_pixels = pixels;
        if (back_buffer_ && f.store == &back_buffer_->store())
            redrawn_pixels_ = pixels;
    }
    f.replayed = n;
    f.resolving = false;
}

void GlDevice::draw_entry(const FrameEntry& e, const TrackedFrame& f, const Rects& clip)
{
    const Api& gl = context_->use();
    // The window's rows run from the bottom (gl_window_target.cpp).
    const bool window = f.framebuffer == 0;
    if (e.kind == EntryKind::clear) {
        const bool opaque = opaque_format(f.store->format);
        gl.BindFramebuffer(GL_FRAMEBUFFER, f.framebuffer);
        gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl.ClearColor(static_cast<float>((e.colour >> 16) & 0xFF) / 255.0f,
                      static_cast<float>((e.colour >> 8) & 0xFF) / 255.0f, static_cast<float>(e.colour & 0xFF) / 255.0f,
                      opaque ? 1.0f : static_cast<float>(e.colour >> 24) / 255.0f);
        if (clip.covers(f.width, f.height)) {
            gl.Disable(GL_SCISSOR_TEST);
            gl.Clear(GL_COLOR_BUFFER_BIT);
            testing_note_target_clear();
            return;
        }
        gl.Enable(GL_SCISSOR_TEST);
        for (const auto& r : clip.r) {
            gl.Scissor(r[0], window ? window_row(r[1], r[3] - r[1]) : r[1], r[2] - r[0], r[3] - r[1]);
            gl.Clear(GL_COLOR_BUFFER_BIT);
            testing_note_target_clear();
        }
        return;
    }
    if (e.kind == EntryKind::blit) {
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, e.from_framebuffer);
        gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, f.framebuffer);
        gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl.Enable(GL_SCISSOR_TEST);
        const bool opaque = opaque_format(f.store->format);
        for (const auto& r : clip.r) {
            const int x0 = std::max(r[0], static_cast<int>(e.to.left)), y0 = std::max(r[1], static_cast<int>(e.to.top));
            const int x1 = std::min(r[2], static_cast<int>(e.to.right)),
                      y1 = std::min(r[3], static_cast<int>(e.to.bottom));
            if (x1 <= x0 || y1 <= y0)
                continue;
            const LONG h = window ? static_cast<LONG>(f.height) : 0;
            gl.Scissor(x0, window ? window_row(y0, y1 - y0) : y0, x1 - x0, y1 - y0);
            gl.BlitFramebuffer(e.from.left, e.from.top, e.from.right, e.from.bottom, e.to.left,
                               window ? h - e.to.top : e.to.top, e.to.right, window ? h - e.to.bottom : e.to.bottom,
                               GL_COLOR_BUFFER_BIT, e.filter);
            if (opaque) {
                // A blit copies alpha too; a target without alpha keeps 255.
                gl.BindFramebuffer(GL_FRAMEBUFFER, f.framebuffer);
                gl.ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
                gl.ClearColor(0, 0, 0, 1);
                gl.Clear(GL_COLOR_BUFFER_BIT);
                gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
                gl.BindFramebuffer(GL_READ_FRAMEBUFFER, e.from_framebuffer);
            }
        }
        return;
    }
    const GLint first = stream(e.vertices.data(), e.vertices.size());
    const std::size_t first_index = index_stream_.put(gl, e.indices.data(), e.indices.size());
    const auto draw = [&](const DrawState& st) {
        apply(st);
        if (!use_program(st, e.diffuse, e.one_to_one))
            return false;
        gl.DrawElementsBaseVertex(static_cast<GLenum>(st.primitive), static_cast<GLsizei>(e.indices.size()),
                                  GL_UNSIGNED_INT, reinterpret_cast<const void*>(first_index * sizeof(std::uint32_t)),
                                  first);
        testing_note_draw_call();
        return true;
    };
    // The whole target: drawn as the plain draw would be, in its own scissor.
    if (clip.covers(f.width, f.height)) {
        draw(e.state);
        return;
    }
    for (const auto& r : clip.r) {
        DrawState st = e.state;
        int s[4] = {r[0], r[1], r[2], r[3]};
        if (st.scissor) {
            s[0] = std::max(s[0], st.scissor_rect[0]);
            s[1] = std::max(s[1], st.scissor_rect[1]);
            s[2] = std::min(s[2], st.scissor_rect[2]);
            s[3] = std::min(s[3], st.scissor_rect[3]);
        }
        if (s[2] <= s[0] || s[3] <= s[1] || s[2] <= e.box[0] || e.box[2] <= s[0] || s[3] <= e.box[1] ||
            e.box[3] <= s[1])
            continue;
        st.scissor = true;
        std::copy(std::begin(s), std::end(s), std::begin(st.scissor_rect));
        if (!draw(st))
            return;
    }
}

// ---- the window -------------------------------------------------------------------------------------------------

bool GlDevice::window_shows(const RECT& source, const RECT& dest, int width, int height)
{
    const bool exposed = context_->take_exposed();
    const unsigned version = version_of(back_buffer_->store().texture);
    return shown_.valid && !exposed && version != 0 && shown_.version == version &&
           std::memcmp(&shown_.source, &source, sizeof source) == 0 &&
           std::memcmp(&shown_.dest, &dest, sizeof dest) == 0 && shown_.width == width && shown_.height == height;
}

void GlDevice::note_shown(const RECT& source, const RECT& dest, int width, int height)
{
    shown_ = {true, version_of(back_buffer_->store().texture), source, dest, width, height};
}

} // namespace platform::d3d::gl
