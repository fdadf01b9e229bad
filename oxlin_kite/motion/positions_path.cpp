/*
 * Keeps an ordered list of integer points and moves a position along it at a given speed. The list
 * is filled point by point, from an image's pixels or from a stream, and the transformations
 * change its points in place. The mover refers to that list without copying it and stands still
 * until start() has been called. From then on update() adds time to the current segment and
 * carries what is left over into the following ones, until the time is used up or the walk ends.
 */
#include "oxlin_kite/motion/positions_path.h"

#include <algorithm>
#include <cmath>

#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"
#include "oxlin/core/exception.h"
#include "oxlin/io/stream.h"

namespace oxlin::kite {

namespace {

bool by_colour(const PositionsPath::PixelPoint& a, const PositionsPath::PixelPoint& b) { return a.color < b.color; }

// Adds 0.5 and truncates toward zero, as the transformations round.
int round_half(float v) { return static_cast<int>(v + 0.5f); }

float distance(const math::Point2<int>& a, const math::Point2<int>& b)
{
    const float dx = static_cast<float>(b.x - a.x);
    const float dy = static_cast<float>(b.y - a.y);
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

// width and height are the size of the source image and stay 0 for a path built from points; the
// mirror methods need them. Adding points or calling clear() does not touch them.
struct PositionsPath::Data {
    std::vector<math::Point2<int>> positions;
    int width = 0;
    int height = 0;
};

PositionsPath::PositionsPath() : data_(std::make_unique<Data>()) {}

PositionsPath::PositionsPath(Kite::Image* image) : PositionsPath(image, &by_colour) {}

PositionsPath::PositionsPath(Kite::Image* image, const Predicate& predicate) : PositionsPath()
{
    build_from_image(image, predicate);
}

// Copies the points themselves, so two paths share nothing. As no move constructor is declared, a
// move copies too, and data_ is never left null.
PositionsPath::PositionsPath(const PositionsPath& other) : data_(std::make_unique<Data>(*other.data_)) {}

PositionsPath& PositionsPath::operator=(const PositionsPath& other)
{
    if (this != &other)
        *data_ = *other.data_;
    return *this;
}

PositionsPath::~PositionsPath() = default;

// A negative index cast to unsigned becomes huge and throws too; the mover's start() relies on
// this for an empty path.
const math::Point2<int>& PositionsPath::position(unsigned index) const
{
    if (index >= data_->positions.size())
        throw_runtime_error(SourceLocation{__FILE__, __LINE__, "oxlin::kite::PositionsPath::position"},
                            "Attempt to take non-existent positions-path's position");
    return data_->positions[index];
}

int PositionsPath::size() const { return static_cast<int>(data_->positions.size()); }
bool PositionsPath::is_empty() const { return data_->positions.empty(); }
void PositionsPath::add_position(const math::Point2<int>& point) { data_->positions.push_back(point); }

void PositionsPath::add_positions(const math::Point2<int>* points, int count)
{
    for (int i = 0; i < count; ++i)
        data_->positions.push_back(points[i]);
}

void PositionsPath::add_first_position(const math::Point2<int>& point)
{
    data_->positions.insert(data_->positions.begin(), point);
}

void PositionsPath::clear() { data_->positions.clear(); }
int PositionsPath::width() const { return data_->width; }
int PositionsPath::height() const { return data_->height; }

void PositionsPath::build_from_image(Kite::Image* image) { build_from_image(image, &by_colour); }

void PositionsPath::build_from_image(const boost::shared_ptr<Kite::Image>& image)
{
    build_from_image(image.get(), &by_colour);
}

void PositionsPath::build_from_image(Kite::Image* image, const Predicate& predicate)
{
    if (!image)
        return;
    // Any kind of image reads as 32-bit pixels once drawn into a memory image.
    Kite::MemoryImage pixels;
    pixels.Create(image->GetWidth(), image->GetHeight());
    pixels.Clear();
    {
        Kite::Graphics g(&pixels);
        g.DrawImage(image, 0, 0);
    }
    data_->width = image->GetWidth();
    data_->height = image->GetHeight();

    std::vector<PixelPoint> found;
    bool mixed = false;
    const std::uint32_t* bits = pixels.GetBits();
    for (int y = 0; bits && y < pixels.GetHeight(); ++y) {
        for (int x = 0; x < pixels.GetWidth(); ++x) {
            const std::uint32_t c = bits[static_cast<std::size_t>(y) * pixels.GetWidth() + x];
            if (c == 0)
                continue;
            // Comparing with the pixel before is enough: if two colours occur at all, some
            // neighbouring pair differs. A picture of one colour skips the sort and keeps its scan
            // order, row by row.
            if (!found.empty() && found.back().color != c)
                mixed = true;
            found.push_back({c, x, y});
        }
    }
    data_->positions.clear();
    data_->positions.reserve(found.size());
    if (mixed && predicate)
        std::stable_sort(found.begin(), found.end(),
                         [&](const PixelPoint& a, const PixelPoint& b) { return predicate(a, b); });
    for (const PixelPoint& p : found)
        data_->positions.emplace_back(p.x, p.y);
}

// An empty path counts as inside. With the corner at 10 and a width of 5, x = 15 still passes and
// 16 does not.
bool PositionsPath::is_inside(const math::Point2<int>& corner, const math::Dimensions2<int>& size) const
{
    for (const auto& p : data_->positions) {
        if (p.x < corner.x || p.x > corner.x + size.width || p.y < corner.y || p.y > corner.y + size.height)
            return false;
    }
    return true;
}

void PositionsPath::translate(const math::Vector2<int>& offset)
{
    for (auto& p : data_->positions) {
        p.x += offset.x;
        p.y += offset.y;
    }
}

// The angle is in radians. dx and dy are taken before p.x is overwritten, as both new coordinates
// need the old ones. A quarter turn about (0, 0) takes (10, 0) to (0, 10).
void PositionsPath::rotate(float angle, const math::Point2<int>& centre)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    for (auto& p : data_->positions) {
        const float dx = static_cast<float>(p.x - centre.x);
        const float dy = static_cast<float>(p.y - centre.y);
        p.x = round_half(static_cast<float>(centre.x) + c * dx - s * dy);
        p.y = round_half(static_cast<float>(centre.y) + c * dy + s * dx);
    }
}

// Only the distance from the centre is scaled: with the centre at 4 and a factor of 1.5, x = 10
// becomes 4 + 9 = 13.
void PositionsPath::scale(float x_factor, float y_factor, const math::Point2<int>& centre)
{
    for (auto& p : data_->positions) {
        p.x = round_half(static_cast<float>(centre.x) + x_factor * static_cast<float>(p.x - centre.x));
        p.y = round_half(static_cast<float>(centre.y) + y_factor * static_cast<float>(p.y - centre.y));
    }
}

// With a width of 10, x = 0 becomes 9 and 9 becomes 0, so a second call restores the path.
void PositionsPath::mirror_horizontally()
{
    for (auto& p : data_->positions)
        p.x = data_->width - p.x - 1;
}

void PositionsPath::mirror_vertically()
{
    for (auto& p : data_->positions)
        p.y = data_->height - p.y - 1;
}

// load() must read the same fields in the same order: a zero word, width, height, then the points.
// Fixed 32-bit types keep the stored layout independent of the size of int.
void PositionsPath::save(io::OStream& stream) const
{
    stream.write_pod(std::uint32_t{0});
    stream.write_pod(static_cast<std::int32_t>(data_->width));
    stream.write_pod(static_cast<std::int32_t>(data_->height));
    io::write_list(stream, data_->positions, [](io::OStream& s, const math::Point2<int>& p) {
        s.write_pod(static_cast<std::int32_t>(p.x));
        s.write_pod(static_cast<std::int32_t>(p.y));
    });
}

void PositionsPath::load(io::IStream& stream)
{
    stream.read_pod<std::uint32_t>();
    data_->width = stream.read_pod<std::int32_t>();
    data_->height = stream.read_pod<std::int32_t>();
    io::read_list(stream, data_->positions, [](io::IStream& s, math::Point2<int>& p) {
        p.x = s.read_pod<std::int32_t>();
        p.y = s.read_pod<std::int32_t>();
    });
}

// start_x and start_y are where the current segment begins, dx and dy the whole way to its end,
// and segment_time the time spent on it so far. finished starts as true so that update() does
// nothing before start().
struct PositionsPathMover::State {
    float speed = 1.0f;
    float segment_time = 0;
    int index = 0;
    float start_x = 0;
    float start_y = 0;
    float position[2] = {0, 0};
    float dx = 0;
    float dy = 0;
    float length = 0;
    bool segment_ready = false;
    bool finished = true;
    bool reversed = false;
    float travelled = 0;
    float total = 0;
    bool loop = false;
};

PositionsPathMover::PositionsPathMover(PositionsPath& path) : path_(path), state_(std::make_unique<State>()) {}
PositionsPathMover::~PositionsPathMover() = default;

void PositionsPathMover::set_speed(float units_per_second) { state_->speed = units_per_second; }
float PositionsPathMover::speed() const { return state_->speed; }
const float* PositionsPathMover::current_position() const { return state_->position; }
bool PositionsPathMover::is_finished() const { return state_->finished; }
void PositionsPathMover::set_loop(bool loop) { state_->loop = loop; }
bool PositionsPathMover::is_reversed() const { return state_->reversed; }

void PositionsPathMover::finish()
{
    state_->travelled = state_->total;
    state_->finished = true;
}

float PositionsPathMover::progress() const { return state_->total > 0 ? state_->travelled / state_->total : 1.0f; }

// -1 means that the walk has no next point. With three points and a loop, index 2 is followed by 0
// or, reversed, index 0 by 2. A single looping point follows itself.
int PositionsPathMover::next_index() const
{
    const int size = path_.size();
    if (!state_->reversed) {
        if (state_->index + 1 < size)
            return state_->index + 1;
        return state_->loop && size > 0 ? 0 : -1;
    }
    if (state_->index - 1 >= 0)
        return state_->index - 1;
    return state_->loop && size > 0 ? size - 1 : -1;
}

void PositionsPathMover::start(bool reversed)
{
    State& s = *state_;
    s.reversed = reversed;
    s.index = reversed ? path_.size() - 1 : 0;
    const math::Point2<int>& first = path_.position(static_cast<unsigned>(s.index));
    s.position[0] = static_cast<float>(first.x);
    s.position[1] = static_cast<float>(first.y);
    s.total = 0;
    for (int i = 1; i < path_.size(); ++i)
        s.total += distance(path_.position(static_cast<unsigned>(i - 1)), path_.position(static_cast<unsigned>(i)));
    s.travelled = 0;
    s.dx = s.dy = 0;
    s.segment_time = 0;
    s.segment_ready = false;
    s.finished = false;
}

bool PositionsPathMover::set_up_segment()
{
    State& s = *state_;
    const math::Point2<int>& from = path_.position(static_cast<unsigned>(s.index));
    s.start_x = static_cast<float>(from.x);
    s.start_y = static_cast<float>(from.y);
    const int next = next_index();
    if (next < 0)
        return false;
    const math::Point2<int>& to = path_.position(static_cast<unsigned>(next));
    s.dx = static_cast<float>(to.x) - s.start_x;
    s.dy = static_cast<float>(to.y) - s.start_y;
    s.length = std::sqrt(s.dx * s.dx + s.dy * s.dy);
    s.segment_ready = true;
    return true;
}

// Divides by the speed, so update() must have ruled out 0. With a length of 10, a speed of 5 and 3
// seconds, 15 units are covered: the position stops at the end, and the 5 units too many come back
// as 1 second.
float PositionsPathMover::place_on_segment()
{
    State& s = *state_;
    const float covered = s.segment_time * s.speed;
    float left_over = 0;
    // Two equal points in a row make a segment of no length: its time is passed on whole, and a
    // division by zero is avoided.
    if (s.length == 0) {
        s.position[0] = s.start_x;
        s.position[1] = s.start_y;
        return covered / s.speed;
    }
    float fraction = covered / s.length;
    if (fraction > 1) {
        fraction = 1;
        left_over = (covered - s.length) / s.speed;
    }
    s.position[0] = s.start_x + fraction * s.dx;
    s.position[1] = s.start_y + fraction * s.dy;
    return left_over;
}

// A step that ends exactly on a point leaves nothing over, so the move to the next segment, or the
// end of the walk, waits for the next update().
void PositionsPathMover::update(float dt)
{
    State& s = *state_;
    if (s.finished || s.speed <= 0 || !std::isfinite(dt))
        return;
    if (!s.segment_ready && !set_up_segment()) {
        finish();
        return;
    }
    s.segment_time += dt;
    // A looping walk over a path of no length would never use up its time: it stays on its point.
    if (s.loop && s.total == 0) {
        place_on_segment();
        return;
    }
    for (;;) {
        const float left_over = place_on_segment();
        if (left_over == 0) {
            s.travelled += dt * s.speed;
            return;
        }
        const int size = path_.size();
        float rest = left_over;
        // A round includes the way from the last point back to the first. With 30 units of path,
        // 10 back and a speed of 20, 5 seconds left over are 100 units; two rounds of 40 fall away
        // and 20 units, or 1 second, remain.
        if (s.loop) {
            // Whole rounds change nothing: a long step must not walk them one segment at a time.
            const float round = s.total + distance(path_.position(static_cast<unsigned>(size - 1)), path_.position(0));
            if (rest * s.speed > round)
                rest = std::fmod(rest * s.speed, round) / s.speed;
        }
        if (s.reversed) {
            if (--s.index < 0 && s.loop)
                s.index = size - 1;
        } else {
            if (++s.index >= size && s.loop)
                s.index = 0;
        }
        // After the last segment the index stands on the final point, set_up_segment() finds
        // nothing beyond it, and the walk ends there.
        if (s.index < 0 || s.index >= size || !set_up_segment()) {
            // The last point, placed at the end of the segment just walked.
            if (s.index < 0)
                s.index = 0;
            if (s.index >= size)
                s.index = size - 1;
            const math::Point2<int>& last = path_.position(static_cast<unsigned>(s.index));
            s.position[0] = static_cast<float>(last.x);
            s.position[1] = static_cast<float>(last.y);
            finish();
            return;
        }
        s.segment_time = rest;
    }
}

} // namespace oxlin::kite
