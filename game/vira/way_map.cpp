#include "game/vira/way_map.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "oxlin/io/stream.h"

namespace oxlin::brackenfold {

namespace {

// A float quotient as an int, saturated so that far-off points never overflow the conversion.
int to_int_saturated(float value)
{
    if (!(value == value))
        return 0;
    if (value >= 2147483520.0f)
        return std::numeric_limits<int>::max();
    if (value <= -2147483648.0f)
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

int clamp_to_int(std::int64_t value)
{
    return static_cast<int>(
        std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The eight neighbours in the order the search expands and walks back: west, north-west, north, north-east, east,
// south-east, south, south-west (y grows downwards).
constexpr int neighbour_dx[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
constexpr int neighbour_dy[8] = {0, -1, -1, -1, 0, 1, 1, 1};

} // namespace

WayMap::WayMap() = default;

void WayMap::init(int width, int height, int node_width, int node_height)
{
    next_object_id_ = 0;
    ++version_;
    // Registrations of the old grid point at nodes that may no longer exist: a new id 0 must start a fresh list.
    objects_.clear();
    counters_.clear();
    free_bits_.clear();
    row_words_ = 0;
    node_width_ = node_width;
    node_height_ = node_height;
    size_x_ = 0;
    size_y_ = 0;
    if (node_width < 1 || node_height < 1 || width < 0 || height < 0)
        return;
    size_x_ = width / node_width + 1;
    size_y_ = height / node_height + 1;
    counters_.assign(static_cast<std::size_t>(size_x_) * static_cast<std::size_t>(size_y_), 0);
    row_words_ = (size_x_ + 63) / 64;
    free_bits_.assign(static_cast<std::size_t>(row_words_) * static_cast<std::size_t>(size_y_), 0);
    for (int y = 0; y < size_y_; ++y)
        for (int x = 0; x < size_x_; ++x)
            free_bits_[static_cast<std::size_t>(y) * row_words_ + x / 64] |= std::uint64_t{1} << (x % 64);
}

void WayMap::add_to(int x, int y, std::int32_t delta)
{
    std::int32_t& counter = counters_[static_cast<std::size_t>(x) * size_y_ + y];
    counter += delta;
    std::uint64_t& word = free_bits_[static_cast<std::size_t>(y) * row_words_ + x / 64];
    const std::uint64_t bit = std::uint64_t{1} << (x % 64);
    word = counter == 0 ? word | bit : word & ~bit;
}

WayMap::NodeIndex WayMap::node_at(int x, int y) const
{
    if (node_width_ < 1 || node_height_ < 1)
        return NodeIndex();
    const float column = static_cast<float>(x) / static_cast<float>(node_width_) + 0.5f;
    const float row = static_cast<float>(y) / static_cast<float>(node_height_) + 0.5f;
    return NodeIndex(to_int_saturated(column), to_int_saturated(row));
}

math::Point2<int> WayMap::node_position(int x, int y) const
{
    return math::Point2<int>(clamp_to_int(std::int64_t{x} * node_width_), clamp_to_int(std::int64_t{y} * node_height_));
}

bool WayMap::is_free(int x, int y) const { return inside(x, y) && at(x, y) == 0; }

std::int32_t WayMap::counter(int x, int y) const { return inside(x, y) ? at(x, y) : 0; }

bool WayMap::is_area_free(int x, int y, int radius) const
{
    if (counters_.empty())
        return false;
    const std::int64_t r = std::max<std::int64_t>(0, radius / std::max(node_width_, node_height_));
    const std::int64_t x0 = std::int64_t{x} - r, x1 = std::int64_t{x} + r;
    const std::int64_t y0 = std::int64_t{y} - r, y1 = std::int64_t{y} + r;
    if (x0 < 0 || y0 < 0 || x1 >= size_x_ || y1 >= size_y_)
        return false;
    for (std::int64_t i = x0; i <= x1; ++i)
        for (std::int64_t j = y0; j <= y1; ++j)
            if (at(static_cast<int>(i), static_cast<int>(j)) != 0)
                return false;
    return true;
}

void WayMap::mark_rectangle(const math::Point2<int>& position, const math::Dimensions2<int>& size, int delta)
{
    if (counters_.empty())
        return;
    ++version_;
    // The first node is rounded up from single-precision quotients, the last one truncated: a node counts when its
    // point lies inside the closed rectangle.
    const std::int64_t c0 = std::max<std::int64_t>(
        0, to_int_saturated(std::ceil(static_cast<float>(position.x) / static_cast<float>(node_width_))));
    const std::int64_t r0 = std::max<std::int64_t>(
        0, to_int_saturated(std::ceil(static_cast<float>(position.y) / static_cast<float>(node_height_))));
    const std::int64_t right = std::int64_t{position.x} + size.width;
    const std::int64_t bottom = std::int64_t{position.y} + size.height;
    const std::int64_t c1 = std::min<std::int64_t>(size_x_ - 1, right / node_width_);
    const std::int64_t r1 = std::min<std::int64_t>(size_y_ - 1, bottom / node_height_);
    for (std::int64_t i = c0; i <= c1; ++i)
        for (std::int64_t j = r0; j <= r1; ++j)
            add_to(static_cast<int>(i), static_cast<int>(j), delta);
}

void WayMap::occupy(const math::Point2<int>& position, const math::Dimensions2<int>& size)
{
    mark_rectangle(position, size, 1);
}

void WayMap::release(const math::Point2<int>& position, const math::Dimensions2<int>& size)
{
    mark_rectangle(position, size, -1);
}

int WayMap::add_object(const math::Point2<int>& point, int radius)
{
    if (counters_.empty())
        return -1;
    const NodeIndex centre = node_at(point.x, point.y);
    if (!is_free(centre))
        return -1;
    // A negative radius registers the centre alone, as a small one does.
    const std::int64_t r = std::max<std::int64_t>(0, radius / std::max(node_width_, node_height_));
    const std::int64_t x0 = std::max<std::int64_t>(0, centre.x - r);
    const std::int64_t x1 = std::min<std::int64_t>(size_x_ - 1, centre.x + r);
    const std::int64_t y0 = std::max<std::int64_t>(0, centre.y - r);
    const std::int64_t y1 = std::min<std::int64_t>(size_y_ - 1, centre.y + r);
    ++version_;
    const Rectangle nodes{static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0), static_cast<std::int32_t>(x1),
                          static_cast<std::int32_t>(y1)};
    for (std::int32_t i = nodes.x0; i <= nodes.x1; ++i)
        for (std::int32_t j = nodes.y0; j <= nodes.y1; ++j)
            add_to(i, j, 1);
    const auto [entry, added] = objects_.try_emplace(next_object_id_, Registration{nodes, {}});
    if (!added)
        entry->second.more.push_back(nodes);
    const int id = next_object_id_;
    // Ids run up in unsigned arithmetic, so a very long run wraps instead of overflowing.
    next_object_id_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(next_object_id_) + 1u);
    return id;
}

void WayMap::release_object(int id)
{
    const auto entry = objects_.find(id);
    if (entry == objects_.end())
        return;
    ++version_;
    const auto release_nodes = [this](const Rectangle& nodes) {
        for (std::int32_t i = nodes.x0; i <= nodes.x1; ++i)
            for (std::int32_t j = nodes.y0; j <= nodes.y1; ++j)
                add_to(i, j, -1);
    };
    release_nodes(entry->second.first);
    for (const Rectangle& nodes : entry->second.more)
        release_nodes(nodes);
    objects_.erase(entry);
}

bool WayMap::find_path(Path& path, const WayMap& map, const NodeIndex& from, const NodeIndex& to)
{
    path.clear();
    if (!map.is_free(from) || !map.is_free(to))
        return false;

    // Steps of the wave, column by column as the counters; a node the wave has not come to this search (its stamp
    // is another search's) reads 0. The buffers stay with the map, so a search neither allocates nor clears a
    // whole grid of steps, however near its goal (its rows of bits are a word or so each).
    Search& search = map.search_;
    // A walker tries goal after goal from where it stands (a wandering bug up to 20), on a grid nothing changes
    // meanwhile: once one search from here has run its wave out without reaching its goal, that wave holds every
    // node reachable from here with its distance, and the next goals are read from it. Without this, each goal
    // walled in from the walker cost a flood of its whole part of the field, and a crowded field's update grew
    // with the square of its bugs.
    const bool whole_wave = search.whole_wave && search.version == map.version_ && search.from == from &&
                            search.nodes.size() == map.counters_.size();
    if (!whole_wave) {
        if (search.nodes.size() != map.counters_.size()) {
            search.nodes.assign(map.counters_.size(), Search::Node{});
            search.stamp = 0;
        }
        if (++search.stamp == 0) {
            // Stamps wrapped: old stamps could read as this search's.
            std::fill(search.nodes.begin(), search.nodes.end(), Search::Node{});
            search.stamp = 1;
        }
    }
    const std::uint32_t stamp = search.stamp;
    const auto step_at = [&](int x, int y) -> std::int32_t {
        const Search::Node& n = search.nodes[static_cast<std::size_t>(x) * map.size_y_ + y];
        return n.stamp == stamp ? n.step : 0;
    };
    const auto set_step = [&](int x, int y, std::int32_t step) {
        search.nodes[static_cast<std::size_t>(x) * map.size_y_ + y] = {stamp, step};
    };
    // Steps are distances from `from`, final once given: when the goal has one, every node the walk back reads
    // (those nearer than the goal) has its own, so the wave stops there and the path is the one a full wave gives.
    bool reached = from == to || (whole_wave && step_at(to.x, to.y) != 0);
    if (whole_wave && !reached)
        return false;
    if (!whole_wave) {
        set_step(from.x, from.y, 1);
        search.from = from;
        search.version = map.version_;
    }
    if (!whole_wave && !reached)
        reached = map.row_words_ == 1 ? map.grow_narrow_wave(from, to) : map.grow_wave(from, to);
    // A wave stopped at its goal may leave nodes unreached that another goal needs.
    search.whole_wave = whole_wave || !reached;

    NodeIndex current = to;
    for (;;) {
        path.push_front(current);
        if (current == from)
            break;
        const std::int32_t wanted = step_at(current.x, current.y) - 1;
        bool moved = false;
        for (int k = 0; k < 8 && !moved; ++k) {
            const int x = current.x + neighbour_dx[k];
            const int y = current.y + neighbour_dy[k];
            if (map.inside(x, y) && step_at(x, y) == wanted && wanted > 0) {
                current = NodeIndex(x, y);
                moved = true;
            }
        }
        if (!moved) {
            path.clear();
            break;
        }
    }
    return !path.empty();
}

// The wave grows a ring at a time over whole rows: a ring's nodes spread to their left and right neighbours, each
// row of the next ring is what the spread rows above, at and below it reach of the free nodes not reached yet, and
// every node of a ring has the ring's step. A node's step is its distance from `from` however the wave is grown, so
// the walk back finds the path a node-by-node wave gives.
bool WayMap::grow_wave(const NodeIndex& from, const NodeIndex& to) const
{
    Search& search = search_;
    const std::uint32_t stamp = search.stamp;
    const int words = row_words_;
    const std::size_t cells = free_bits_.size();
    const auto set_step = [&](int x, int y, std::int32_t step) {
        search.nodes[static_cast<std::size_t>(x) * size_y_ + y] = {stamp, step};
    };
    bool reached = false;
    search.reached.assign(cells, 0);
    search.ring.assign(cells, 0);
    search.next.assign(cells, 0);
    search.spread.assign(cells, 0);
    const std::size_t from_word = static_cast<std::size_t>(from.y) * words + from.x / 64;
    const std::uint64_t from_bit = std::uint64_t{1} << (from.x % 64);
    search.reached[from_word] = from_bit;
    search.ring[from_word] = from_bit;
    const std::size_t to_word = static_cast<std::size_t>(to.y) * words + to.x / 64;
    const std::uint64_t to_bit = std::uint64_t{1} << (to.x % 64);
    int top = from.y, bottom = from.y;
    std::int32_t step = 1;
    while (top <= bottom && !reached) {
        ++step;
        for (int y = top; y <= bottom; ++y) {
            const std::uint64_t* ring = &search.ring[static_cast<std::size_t>(y) * words];
            std::uint64_t* spread = &search.spread[static_cast<std::size_t>(y) * words];
            for (int w = 0; w < words; ++w) {
                const std::uint64_t left = w > 0 ? ring[w - 1] >> 63 : 0;
                const std::uint64_t right = w + 1 < words ? ring[w + 1] << 63 : 0;
                spread[w] = ring[w] | (ring[w] << 1) | left | (ring[w] >> 1) | right;
            }
        }
        const int first = std::max(0, top - 1), last = std::min(size_y_ - 1, bottom + 1);
        int new_top = last + 1, new_bottom = first - 1;
        for (int y = first; y <= last; ++y) {
            const std::size_t row = static_cast<std::size_t>(y) * words;
            bool any = false;
            for (int w = 0; w < words; ++w) {
                std::uint64_t around = 0;
                if (y - 1 >= top && y - 1 <= bottom)
                    around |= search.spread[row - words + w];
                if (y >= top && y <= bottom)
                    around |= search.spread[row + w];
                if (y + 1 >= top && y + 1 <= bottom)
                    around |= search.spread[row + words + w];
                std::uint64_t fresh = around & free_bits_[row + w] & ~search.reached[row + w];
                search.next[row + w] = fresh;
                if (fresh == 0)
                    continue;
                any = true;
                search.reached[row + w] |= fresh;
                for (; fresh != 0; fresh &= fresh - 1)
                    set_step(w * 64 + std::countr_zero(fresh), y, step);
            }
            if (any) {
                new_top = std::min(new_top, y);
                new_bottom = std::max(new_bottom, y);
            }
        }
        reached = (search.next[to_word] & to_bit) != 0;
        // The old ring's rows are cleared before the new one takes their place.
        for (int y = top; y <= bottom; ++y)
            std::fill_n(search.ring.begin() + static_cast<std::ptrdiff_t>(y) * words, words, 0);
        for (int y = new_top; y <= new_bottom; ++y) {
            const std::size_t row = static_cast<std::size_t>(y) * words;
            std::copy_n(search.next.begin() + static_cast<std::ptrdiff_t>(row), words,
                        search.ring.begin() + static_cast<std::ptrdiff_t>(row));
        }
        top = new_top;
        bottom = new_bottom;
    }
    return reached;
}

// A field of at most 64 columns (the farm's): a row is one word, and each ring is grown in place, row after row,
// from the spread of the last ring's rows above, at and below.
bool WayMap::grow_narrow_wave(const NodeIndex& from, const NodeIndex& to) const
{
    Search& search = search_;
    const std::uint32_t stamp = search.stamp;
    const std::size_t cells = free_bits_.size();
    const auto set_step = [&](int x, int y, std::int32_t step) {
        search.nodes[static_cast<std::size_t>(x) * size_y_ + y] = {stamp, step};
    };
    bool reached = false;
    search.reached.assign(cells, 0);
    search.ring.assign(cells, 0);
    std::uint64_t* const reached_rows = search.reached.data();
    std::uint64_t* const ring = search.ring.data();
    const std::uint64_t* const free_rows = free_bits_.data();
    const auto spread_of = [](std::uint64_t row) { return row | (row << 1) | (row >> 1); };
    reached_rows[from.y] = ring[from.y] = std::uint64_t{1} << from.x;
    const std::uint64_t to_bit = std::uint64_t{1} << to.x;
    int top = from.y, bottom = from.y;
    std::int32_t step = 1;
    while (top <= bottom && !reached) {
        ++step;
        const int first = std::max(0, top - 1), last = std::min(size_y_ - 1, bottom + 1);
        int new_top = last + 1, new_bottom = first - 1;
        std::uint64_t above = 0;
        std::uint64_t here = spread_of(ring[first]);
        for (int y = first; y <= last; ++y) {
            const std::uint64_t below = y < last ? spread_of(ring[y + 1]) : 0;
            std::uint64_t fresh = (above | here | below) & free_rows[y] & ~reached_rows[y];
            ring[y] = fresh;
            above = here;
            here = below;
            if (fresh == 0)
                continue;
            reached_rows[y] |= fresh;
            new_top = std::min(new_top, y);
            new_bottom = y;
            if (y == to.y && (fresh & to_bit) != 0)
                reached = true;
            for (; fresh != 0; fresh &= fresh - 1)
                set_step(std::countr_zero(fresh), y, step);
        }
        top = new_top;
        bottom = new_bottom;
    }
    return reached;
}

bool WayMap::nearest_free_node(const WayMap& map, const NodeIndex& node, int max_distance, NodeIndex& found)
{
    const std::int64_t reach =
        std::int64_t{map.size_x_} + map.size_y_ + std::abs(std::int64_t{node.x}) + std::abs(std::int64_t{node.y});
    for (std::int64_t d = 0; d <= max_distance; ++d) {
        const std::int64_t x = node.x, y = node.y;
        const std::int64_t candidates[8][2] = {{x, y + d},     {x - d, y},     {x + d, y},     {x, y - d},
                                               {x - d, y + d}, {x + d, y + d}, {x - d, y - d}, {x + d, y - d}};
        for (const auto& c : candidates) {
            if (c[0] < 0 || c[1] < 0 || c[0] >= map.size_x_ || c[1] >= map.size_y_)
                continue;
            if (map.is_free(static_cast<int>(c[0]), static_cast<int>(c[1]))) {
                found = NodeIndex(static_cast<std::int32_t>(c[0]), static_cast<std::int32_t>(c[1]));
                return true;
            }
        }
        // Past the map's farthest corner every ray lies outside it.
        if (d > reach)
            break;
    }
    return false;
}

void WayMap::load(io::IStream& stream)
{
    const auto skip_i32s = [&stream](std::uint64_t count) {
        for (std::uint64_t i = 0; i < count && stream.good(); ++i)
            stream.read_pod<std::int32_t>();
    };
    const std::int32_t version = stream.read_pod<std::int32_t>();
    if (!stream.good())
        return;
    if (version <= 0) {
        std::uint32_t columns = 0;
        if (!io::read_count(stream, columns))
            return;
        for (std::uint32_t i = 0; i < columns && stream.good(); ++i) {
            std::uint32_t counters = 0;
            if (!io::read_count(stream, counters))
                return;
            skip_i32s(counters);
        }
    }
    // next_object_id, node_width, node_height, size_x, size_y: the grid is rebuilt, so none of them is kept.
    skip_i32s(5);
    const std::uint32_t entries = stream.read_pod<std::uint32_t>();
    for (std::uint32_t i = 0; i < entries && stream.good(); ++i) {
        stream.read_pod<std::int32_t>(); // id
        std::uint32_t nodes = 0;
        if (!io::read_count(stream, nodes))
            return;
        skip_i32s(std::uint64_t{nodes} * 2);
    }
}

} // namespace oxlin::brackenfold
