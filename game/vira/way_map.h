#pragma once
// The walkable grid of the farm field: a grid of nodes, each with a counter of what covers it, the registrations
// of walkers and lying things by object id, and the breadth-first path search every walker uses.
//
// The grid keeps counters rather than flags, so that overlapping marks (two obstacles sharing a node, a walker
// standing next to a ridge) stay independent: every mark adds one, its removal takes one away, and a node is free
// only while its counter is 0. The grid and its registrations are rebuilt after loading, never saved; the record
// that older farm saves hold is read only to be stepped over.
#include <algorithm>
#include <cstdint>
#include <cstddef>
#include <deque>
#include <utility>
#include <vector>

#include "oxlin/utils/math.h"

namespace oxlin::io {
class IStream;
}

namespace oxlin::brackenfold {

class WayMap {
public:
    struct NodeIndex {
        std::int32_t x = 0;
        std::int32_t y = 0;

        NodeIndex() = default;
        NodeIndex(std::int32_t x_, std::int32_t y_) : x(x_), y(y_) {}

        friend bool operator==(const NodeIndex&, const NodeIndex&) = default;
        // Row first, then column.
        friend bool operator<(const NodeIndex& a, const NodeIndex& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; }
    };
    // A deque: a search writes its path into blocks of many nodes, and a walker reads its next node from them.
    using Path = std::deque<NodeIndex>;

    // No nodes; every query answers "not free".
    WayMap();

    // Nodes of node_width x node_height pixels over a width x height field, reaching one node past its right and
    // bottom edges; every counter 0, no registrations, ids counted again from 0. A node size below 1, or more than
    // 65535 nodes a side, leaves the map without nodes.
    void init(int width, int height, int node_width, int node_height);

    int size_x() const { return size_x_; }
    int size_y() const { return size_y_; }
    int node_width() const { return node_width_; }
    int node_height() const { return node_height_; }

    // The node nearest a pixel point (not clamped: it may lie outside the map).
    NodeIndex node_at(int x, int y) const;
    // The pixel point a node stands for.
    math::Point2<int> node_position(int x, int y) const;

    bool is_free(int x, int y) const;
    bool is_free(const NodeIndex& node) const { return is_free(node.x, node.y); }
    // Whether every node of the square reaching radius / (the larger node side) nodes around the node is free;
    // false when the square does not lie wholly inside the map.
    bool is_area_free(int x, int y, int radius) const;
    // The counter of a node inside the map (0 outside it).
    std::int32_t counter(int x, int y) const;

    // Marks and unmarks every node whose point lies in the closed rectangle at position (top-left) of that size.
    void occupy(const math::Point2<int>& position, const math::Dimensions2<int>& size);
    void release(const math::Point2<int>& position, const math::Dimensions2<int>& size);

    // Registers the square of nodes around the point's node (radius in pixels); the new id, or -1 when the point's
    // node is outside the map or not free.
    int add_object(const math::Point2<int>& point, int radius);
    // Gives a registration back; unknown ids are ignored.
    void release_object(int id);

    // A shortest chain of free 8-connected nodes from `from` to `to`, both included; false and an empty path when
    // there is none.
    static bool find_path(Path& path, const WayMap& map, const NodeIndex& from, const NodeIndex& to);
    // The first free node on the eight rays around the node, at distances 0 up to max_distance.
    static bool nearest_free_node(const WayMap& map, const NodeIndex& node, int max_distance, NodeIndex& found);

    // Steps over the grid record of older farm saves; what it holds is dropped and this map is left as it was.
    // Reading stops at the stream's first failure.
    void load(io::IStream& stream);

private:
    void mark_rectangle(const math::Point2<int>& position, const math::Dimensions2<int>& size, int delta);
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < size_x_ && y < size_y_; }
    std::int32_t at(int x, int y) const { return counters_[static_cast<std::size_t>(x) * size_y_ + y]; }
    // Changes a node's counter and keeps its bit of free_bits_.
    void add_to(int x, int y, std::int32_t delta);
    // Grow the search's wave from `from` (its first ring set) until it reaches `to` or runs out; whether it
    // reached `to`.
    bool grow_wave(const NodeIndex& to) const;
    bool grow_narrow_wave(const NodeIndex& to) const;
    // Whether the node is in the ring of the wave's step k + 1.
    bool in_ring(std::size_t k, int x, int y) const;
    // Whether nodes (x - 1, y), (x, y) and (x + 1, y) are in that ring, as bits 0, 1 and 2.
    std::uint32_t ring_triple(std::size_t k, int x, int y) const;

    // Column by column: node (x, y) is counters_[x * size_y_ + y].
    std::vector<std::int32_t> counters_;
    // Row by row, row_words_ words a row: bit x % 64 of word y * row_words_ + x / 64 is set while node (x, y) is
    // free, so that a search's wave grows by a whole row of nodes at a time.
    std::vector<std::uint64_t> free_bits_;
    std::int32_t row_words_ = 0;
    std::int32_t size_x_ = 0;
    std::int32_t size_y_ = 0;
    std::int32_t node_width_ = 0;
    std::int32_t node_height_ = 0;
    std::int32_t next_object_id_ = 0;
    // The nodes each registration raised: a rectangle of nodes inside the map.
    struct Rectangle {
        std::int32_t x0, y0, x1, y1;
    };
    // The registrations in an open-addressed table keyed by id (linear probing, at most half full): every walker
    // gives its square back and takes a new one each frame, so a registration must neither allocate nor lead
    // through a pointer to a node of its own. Ids are handed out in order, so the live ones spread over the slots.
    // Twelve bytes a slot, so that the table of a crowd takes little of the nearest cache from the walkers: the
    // corners in 16 bits (a grid has at most 65535 nodes a side), a first column of 0xFFFF marking a free slot.
    struct Slot {
        static constexpr std::uint16_t free_mark = 0xFFFF;
        std::int32_t id = 0;
        std::uint16_t x0 = free_mark, y0 = 0, x1 = 0, y1 = 0;

        Slot() = default;
        Slot(std::int32_t id_, const Rectangle& r)
            : id(id_), x0(static_cast<std::uint16_t>(r.x0)), y0(static_cast<std::uint16_t>(r.y0)),
              x1(static_cast<std::uint16_t>(r.x1)), y1(static_cast<std::uint16_t>(r.y1))
        {
        }
        bool used() const { return x0 != free_mark; }
        Rectangle nodes() const { return Rectangle{x0, y0, x1, y1}; }
    };
    static constexpr std::int32_t max_side = 65535;
    std::vector<Slot> slots_;
    int slot_bits_ = 0;
    std::size_t live_objects_ = 0;
    // Rectangles registered under an id still held when the ids ran round to it again (after 2^32 registrations).
    std::vector<std::pair<std::int32_t, Rectangle>> reused_ids_;
    std::size_t home_slot(std::int32_t id) const;
    Slot* find_slot(std::int32_t id);
    void insert_slot(std::int32_t id, const Rectangle& nodes);
    void erase_slot(Slot* slot);
    void change_nodes(const Rectangle& nodes, std::int32_t delta);
    // Counts every change of the counters, so that a search can tell the grid its last wave ran on.
    std::uint64_t version_ = 0;
    // The path search's buffers, kept between searches (a search on one map at a time, as the farm's update makes
    // them). The wave is kept as its rings, each the rows (row_words_ words each) from its top to its bottom row
    // with a bit for every node of that step: the walk back reads a node's step from them, so a search writes no
    // step per node.
    struct Search {
        struct Ring {
            std::int32_t top = 0;
            std::int32_t bottom = -1;
            std::size_t offset = 0;
        };
        std::vector<Ring> rings;
        // The rings' rows, rows_used words of them; beyond that, room kept for the next ones (never cleared: a
        // ring writes every word of its rows).
        std::vector<std::uint64_t> ring_rows;
        std::size_t rows_used = 0;
        // Room for `count` words from `at` on.
        std::uint64_t* take_rows(std::size_t at, std::size_t count)
        {
            if (ring_rows.size() < at + count)
                ring_rows.resize(std::max(at + count, 2 * ring_rows.size()));
            return ring_rows.data() + at;
        }
        // The wave's nodes so far, in the rows of free_bits_; and the last ring's nodes of each row spread to their
        // left and right neighbours (grids of several words a row).
        std::vector<std::uint64_t> reached;
        std::vector<std::uint64_t> spread;
        // Where the wave started, on which grid, and whether it ran out (holds every node reachable).
        NodeIndex from;
        std::uint64_t version = 0;
        bool valid = false;
        bool whole_wave = false;
    };
    mutable Search search_;
};

} // namespace oxlin::brackenfold
