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
    std::fill(slots_.begin(), slots_.end(), Slot{});
    live_objects_ = 0;
    reused_ids_.clear();
    counters_.clear();
    free_bits_.clear();
    row_words_ = 0;
    node_width_ = node_width;
    node_height_ = node_height;
    size_x_ = 0;
    size_y_ = 0;
    if (node_width < 1 || node_height < 1 || width < 0 || height < 0)
        return;
    if (width / node_width >= max_side || height / node_height >= max_side)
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

std::size_t WayMap::home_slot(std::int32_t id) const
{
    // The ids live at a time are a run of recent ones: their slots taken in order would make one long probe run,
    // which every removal has to walk. Multiplying by 2^32 / phi spreads a run of ids evenly over the table.
    const std::uint32_t spread = static_cast<std::uint32_t>(id) * 2654435769u;
    return static_cast<std::size_t>(spread >> (32 - slot_bits_));
}

WayMap::Slot* WayMap::find_slot(std::int32_t id)
{
    if (slots_.empty())
        return nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = home_slot(id);; i = (i + 1) & mask) {
        Slot& slot = slots_[i];
        if (!slot.used())
            return nullptr;
        if (slot.id == id)
            return &slot;
    }
}

void WayMap::insert_slot(std::int32_t id, const Rectangle& nodes)
{
    if ((live_objects_ + 1) * 2 > slots_.size()) {
        std::vector<Slot> old(std::max<std::size_t>(64, slots_.size() * 2));
        old.swap(slots_);
        slot_bits_ = std::countr_zero(slots_.size());
        live_objects_ = 0;
        for (const Slot& slot : old)
            if (slot.used())
                insert_slot(slot.id, slot.nodes());
    }
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = home_slot(id);
    while (slots_[i].used())
        i = (i + 1) & mask;
    slots_[i] = Slot(id, nodes);
    ++live_objects_;
}

void WayMap::erase_slot(Slot* slot)
{
    // Later entries of the probe run move up into the gap, so that no lookup stops short at it.
    const std::size_t mask = slots_.size() - 1;
    std::size_t gap = static_cast<std::size_t>(slot - slots_.data());
    for (std::size_t i = (gap + 1) & mask; slots_[i].used(); i = (i + 1) & mask) {
        const std::size_t home = home_slot(slots_[i].id);
        // The entry may fill the gap when its home does not lie cyclically in (gap, i].
        const bool stays = gap <= i ? (home > gap && home <= i) : (home > gap || home <= i);
        if (!stays) {
            slots_[gap] = slots_[i];
            gap = i;
        }
    }
    slots_[gap] = Slot();
    --live_objects_;
}

void WayMap::change_nodes(const Rectangle& nodes, std::int32_t delta)
{
    for (std::int32_t i = nodes.x0; i <= nodes.x1; ++i)
        for (std::int32_t j = nodes.y0; j <= nodes.y1; ++j)
            add_to(i, j, delta);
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
    change_nodes(nodes, 1);
    if (find_slot(next_object_id_) == nullptr)
        insert_slot(next_object_id_, nodes);
    else
        reused_ids_.emplace_back(next_object_id_, nodes);
    const int id = next_object_id_;
    // Ids run up in unsigned arithmetic, so a very long run wraps instead of overflowing.
    next_object_id_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(next_object_id_) + 1u);
    return id;
}

void WayMap::release_object(int id)
{
    Slot* slot = find_slot(id);
    if (slot == nullptr)
        return;
    ++version_;
    change_nodes(slot->nodes(), -1);
    erase_slot(slot);
    if (reused_ids_.empty())
        return;
    for (auto it = reused_ids_.begin(); it != reused_ids_.end();) {
        if (it->first == id) {
            change_nodes(it->second, -1);
            it = reused_ids_.erase(it);
        } else {
            ++it;
        }
    }
}

bool WayMap::in_ring(std::size_t k, int x, int y) const
{
    const Search::Ring& ring = search_.rings[k];
    if (y < ring.top || y > ring.bottom)
        return false;
    const std::uint64_t word =
        search_.ring_rows[ring.offset + static_cast<std::size_t>(y - ring.top) * row_words_ + x / 64];
    return ((word >> (x % 64)) & 1u) != 0;
}

inline std::uint32_t WayMap::ring_triple(std::size_t k, int x, int y) const
{
    const Search::Ring& ring = search_.rings[k];
    // A row outside the ring (above or below the map among them) holds none of its nodes.
    if (static_cast<unsigned>(y - ring.top) > static_cast<unsigned>(ring.bottom - ring.top))
        return 0;
    const std::uint64_t* const row =
        search_.ring_rows.data() + ring.offset + static_cast<std::size_t>(y - ring.top) * row_words_;
    const auto bit = [row](int column) { return static_cast<std::uint32_t>(row[column / 64] >> (column % 64)) & 1u; };
    // A ring holds free nodes only: no bit is set right of the map's last column.
    const std::uint32_t west = x > 0 ? bit(x - 1) : 0u;
    const std::uint32_t east = x + 1 < size_x_ ? bit(x + 1) : 0u;
    return west | bit(x) << 1 | east << 2;
}

bool WayMap::find_path(Path& path, const WayMap& map, const NodeIndex& from, const NodeIndex& to)
{
    path.clear();
    if (!map.is_free(from) || !map.is_free(to))
        return false;

    // The buffers stay with the map, so a search neither allocates nor clears a whole grid of steps, however near
    // its goal (its rows of bits are a word or so each).
    Search& search = map.search_;
    const int words = map.row_words_;
    // A walker tries goal after goal from where it stands (a wandering bug up to 20), on a grid nothing changes
    // meanwhile: once one search from here has run its wave out without reaching its goal, that wave holds every
    // node reachable from here with its distance, and the next goals are read from it. Without this, each goal
    // walled in from the walker cost a flood of its whole part of the field, and a crowded field's update grew
    // with the square of its bugs.
    const bool whole_wave = search.valid && search.whole_wave && search.version == map.version_ && search.from == from;
    // The ring the goal lies in: its step, less one.
    std::size_t goal_ring = 0;
    if (whole_wave) {
        const std::uint64_t word = search.reached[static_cast<std::size_t>(to.y + 1) * words + to.x / 64];
        if (((word >> (to.x % 64)) & 1u) == 0)
            return false;
        while (!map.in_ring(goal_ring, to.x, to.y))
            ++goal_ring;
    } else {
        search.rings.assign(1, Search::Ring{from.y, from.y, 0});
        std::uint64_t* const first_ring = search.take_rows(0, static_cast<std::size_t>(words));
        std::fill_n(first_ring, words, std::uint64_t{0});
        first_ring[from.x / 64] = std::uint64_t{1} << (from.x % 64);
        search.rows_used = static_cast<std::size_t>(words);
        // A row of zeros above and below the grid's rows, so that the wave's rows need no test at the edges.
        search.reached.assign(map.free_bits_.size() + 2 * static_cast<std::size_t>(words), 0);
        search.reached[static_cast<std::size_t>(from.y + 1) * words + from.x / 64] = std::uint64_t{1} << (from.x % 64);
        search.from = from;
        search.version = map.version_;
        search.valid = true;
        // Steps are distances from `from`, final once given: when the goal has one, every node the walk back reads
        // (those nearer than the goal) has its own, so the wave stops there and the path is the one a full wave
        // gives. A wave stopped at its goal may leave nodes unreached that another goal needs.
        const bool reached = from == to || (words == 1 ? map.grow_narrow_wave(to) : map.grow_wave(to));
        search.whole_wave = !reached;
        if (!reached)
            return false;
        goal_ring = search.rings.size() - 1;
    }

    // From the goal back, always to the first neighbour in the ring before. Which of the eight lie in it is read at
    // once, and the first of them in the walk-back order is the lowest bit: the neighbour a step takes follows the
    // field's shape, and a test of each neighbour in turn left the processor guessing at every step.
    NodeIndex current = to;
    path.push_front(current);
    for (std::size_t k = goal_ring; k > 0; --k) {
        const std::uint32_t above = map.ring_triple(k - 1, current.x, current.y - 1);
        const std::uint32_t here = map.ring_triple(k - 1, current.x, current.y);
        const std::uint32_t below = map.ring_triple(k - 1, current.x, current.y + 1);
        // Bit n for neighbour n: west, north-west, north, north-east, east, south-east, south, south-west.
        const std::uint32_t around = (here & 1u) | (above & 7u) << 1 | (here & 4u) << 2 | (below & 4u) << 3 |
                                     (below & 2u) << 5 | (below & 1u) << 7;
        if (around == 0) {
            path.clear();
            return false;
        }
        const int n = std::countr_zero(around);
        current = NodeIndex(current.x + neighbour_dx[n], current.y + neighbour_dy[n]);
        path.push_front(current);
    }
    return true;
}

// The wave grows a ring at a time over whole rows: the last ring's nodes spread to their left and right
// neighbours, and each row of the next ring is what the spread rows above, at and below it reach of the free nodes
// not reached yet. Every node of a ring has the ring's step, its distance from `from`, so the walk back finds the
// path a node-by-node wave gives.
bool WayMap::grow_wave(const NodeIndex& to) const
{
    Search& search = search_;
    const std::size_t words = static_cast<std::size_t>(row_words_);
    for (;;) {
        const Search::Ring last = search.rings.back();
        const std::size_t rows = static_cast<std::size_t>(last.bottom - last.top + 1);
        search.spread.resize(rows * words);
        const std::uint64_t* ring = search.ring_rows.data() + last.offset;
        for (std::size_t r = 0; r < rows; ++r) {
            const std::uint64_t* row = ring + r * words;
            std::uint64_t* spread = search.spread.data() + r * words;
            for (std::size_t w = 0; w < words; ++w) {
                const std::uint64_t left = w > 0 ? row[w - 1] >> 63 : 0;
                const std::uint64_t right = w + 1 < words ? row[w + 1] << 63 : 0;
                spread[w] = row[w] | (row[w] << 1) | left | (row[w] >> 1) | right;
            }
        }
        const int first = std::max(0, last.top - 1), final = std::min(size_y_ - 1, last.bottom + 1);
        const std::size_t base = search.rows_used;
        std::uint64_t* out = search.take_rows(base, static_cast<std::size_t>(final - first + 1) * words);
        int new_top = final + 1, new_bottom = first - 1;
        for (int y = first; y <= final; ++y) {
            const std::size_t row = static_cast<std::size_t>(y) * words;
            std::uint64_t* fresh_row = out + static_cast<std::size_t>(y - first) * words;
            bool any = false;
            for (std::size_t w = 0; w < words; ++w) {
                std::uint64_t around = 0;
                for (int near = y - 1; near <= y + 1; ++near)
                    if (near >= last.top && near <= last.bottom)
                        around |= search.spread[static_cast<std::size_t>(near - last.top) * words + w];
                std::uint64_t& reached = search.reached[row + words + w];
                const std::uint64_t fresh = around & free_bits_[row + w] & ~reached;
                fresh_row[w] = fresh;
                reached |= fresh;
                any = any || fresh != 0;
            }
            if (any) {
                new_top = std::min(new_top, y);
                new_bottom = y;
            }
        }
        if (new_top > new_bottom)
            return false;
        const bool reached =
            to.y >= new_top && to.y <= new_bottom &&
            ((out[static_cast<std::size_t>(to.y - first) * words + static_cast<std::size_t>(to.x / 64)] >>
              (to.x % 64)) &
             1u) != 0;
        search.rings.push_back(
            Search::Ring{new_top, new_bottom, base + static_cast<std::size_t>(new_top - first) * words});
        search.rows_used = base + static_cast<std::size_t>(new_bottom - first + 1) * words;
        if (reached)
            return true;
    }
}

// A field of at most 64 columns (the farm's): a row is one word. Every node next to one the wave has reached is
// reached by now or lies in the next ring (the rings are the wave's distances), so the next ring's row is what the
// reached rows above, at and below it spread to, less what is reached or not free. The rows are read from the
// reached rows before any of them takes its new nodes, without a branch, so that the compiler may take several
// rows at a time.
bool WayMap::grow_narrow_wave(const NodeIndex& to) const
{
    Search& search = search_;
    const std::uint64_t* const free_rows = free_bits_.data();
    // Row y of the wave is reached[y + 1].
    std::uint64_t* const reached = search.reached.data() + 1;
    const std::uint64_t to_bit = std::uint64_t{1} << to.x;
    for (;;) {
        const Search::Ring last = search.rings.back();
        const int first = std::max(0, last.top - 1), final = std::min(size_y_ - 1, last.bottom + 1);
        const int rows = final - first + 1;
        const std::size_t base = search.rows_used;
        std::uint64_t* const out = search.take_rows(base, static_cast<std::size_t>(rows));
        const std::uint64_t* const near = reached + first;
        const std::uint64_t* const free_here = free_rows + first;
        std::uint64_t any = 0;
        for (int i = 0; i < rows; ++i) {
            const std::uint64_t around = near[i - 1] | near[i] | near[i + 1];
            const std::uint64_t fresh = (around | (around << 1) | (around >> 1)) & free_here[i] & ~near[i];
            out[i] = fresh;
            any |= fresh;
        }
        if (any == 0)
            return false;
        for (int i = 0; i < rows; ++i)
            reached[first + i] |= out[i];
        int top = 0, bottom = rows - 1;
        while (out[top] == 0)
            ++top;
        while (out[bottom] == 0)
            --bottom;
        search.rings.push_back(Search::Ring{first + top, first + bottom, base + static_cast<std::size_t>(top)});
        search.rows_used = base + static_cast<std::size_t>(bottom + 1);
        if (to.y >= first + top && to.y <= first + bottom && (out[to.y - first] & to_bit) != 0)
            return true;
    }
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
