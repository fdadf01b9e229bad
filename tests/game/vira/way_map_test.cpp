#include <gtest/gtest.h>

#include <deque>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "game/vira/way_map.h"
#include "oxlin/core/exception.h"
#include "oxlin/io/stream.h"
#include "tests/game/vira/field_support.h"

namespace {

using field_test::i32s;
using oxlin::brackenfold::WayMap;
using oxlin::math::Dimensions2;
using oxlin::math::Point2;
using Node = WayMap::NodeIndex;
using Path = WayMap::Path;

WayMap farm_map()
{
    WayMap map;
    map.init(800, 600, 25, 15);
    return map;
}

// A map of 1 x 1 pixel nodes, blocked where the picture has a '#' (rows top down).
WayMap picture_map(const std::vector<std::string>& rows)
{
    WayMap map;
    map.init(static_cast<int>(rows[0].size()) - 1, static_cast<int>(rows.size()) - 1, 1, 1);
    for (int y = 0; y < static_cast<int>(rows.size()); ++y)
        for (int x = 0; x < static_cast<int>(rows[y].size()); ++x)
            if (rows[y][x] == '#')
                map.occupy(Point2<int>(x, y), Dimensions2<int>(0, 0));
    return map;
}

std::string text(const Path& path)
{
    std::string out;
    for (const Node& n : path)
        out += "(" + std::to_string(n.x) + "," + std::to_string(n.y) + ")";
    return out;
}

TEST(WayMapGrid, FarmSizeAndNodePoints)
{
    const WayMap map = farm_map();
    EXPECT_EQ(map.size_x(), 33);
    EXPECT_EQ(map.size_y(), 41);
    EXPECT_EQ(map.node_position(32, 40), Point2<int>(800, 600));
    struct Case {
        int x, y;
        Node node;
    };
    for (const Case& c : {Case{12, 7, Node(0, 0)}, Case{13, 8, Node(1, 1)}, Case{-20, 0, Node(0, 0)},
                          Case{800, 600, Node(32, 40)}, Case{-40, 0, Node(-1, 0)}})
        EXPECT_EQ(map.node_at(c.x, c.y), c.node) << c.x << "," << c.y;
}

TEST(WayMapGrid, RectangleMarksCoverTheNodePointsInside)
{
    WayMap map = farm_map();
    map.occupy(Point2<int>(30, 20), Dimensions2<int>(40, 10));
    int marked = 0;
    for (int x = 0; x < map.size_x(); ++x)
        for (int y = 0; y < map.size_y(); ++y)
            marked += map.counter(x, y);
    EXPECT_EQ(marked, 1);
    EXPECT_EQ(map.counter(2, 2), 1);

    WayMap small = farm_map();
    small.occupy(Point2<int>(1, 1), Dimensions2<int>(10, 10));
    for (int x = 0; x < small.size_x(); ++x)
        for (int y = 0; y < small.size_y(); ++y)
            ASSERT_EQ(small.counter(x, y), 0);
}

TEST(WayMapGrid, OverlappingMarksAreCountedAndReleasedExactly)
{
    WayMap map = farm_map();
    map.occupy(Point2<int>(0, 0), Dimensions2<int>(50, 30));   // columns 0-2, rows 0-2
    map.occupy(Point2<int>(50, 30), Dimensions2<int>(25, 15)); // columns 2-3, rows 2-3
    EXPECT_EQ(map.counter(2, 2), 2);
    map.release(Point2<int>(50, 30), Dimensions2<int>(25, 15));
    EXPECT_FALSE(map.is_free(2, 2));
    EXPECT_TRUE(map.is_free(3, 3));

    // At the clamped edges release takes away exactly what occupy put there.
    const WayMap empty = farm_map();
    for (const auto& [p, d] : {std::pair{Point2<int>(-100, -100), Dimensions2<int>(150, 120)},
                               std::pair{Point2<int>(780, 590), Dimensions2<int>(500, 500)},
                               std::pair{Point2<int>(-5000, 100), Dimensions2<int>(10000, 1)}}) {
        map.occupy(p, d);
        map.release(p, d);
    }
    map.release(Point2<int>(0, 0), Dimensions2<int>(50, 30));
    for (int x = 0; x < map.size_x(); ++x)
        for (int y = 0; y < map.size_y(); ++y)
            ASSERT_EQ(map.counter(x, y), empty.counter(x, y)) << x << "," << y;
}

TEST(WayMapGrid, ObjectRegistrations)
{
    WayMap map = farm_map();
    map.occupy(Point2<int>(100, 150), Dimensions2<int>(0, 0)); // node (4, 10)
    EXPECT_EQ(map.add_object(Point2<int>(100, 150), 0), -1);
    EXPECT_EQ(map.counter(4, 10), 1);

    EXPECT_EQ(map.add_object(Point2<int>(250, 300), 24), 0); // node (10, 20) alone
    EXPECT_EQ(map.counter(10, 20), 1);
    EXPECT_EQ(map.counter(11, 20), 0);

    EXPECT_EQ(map.add_object(Point2<int>(0, 0), 25), 1); // 3 x 3 clamped at the corner: 2 x 2
    EXPECT_EQ(map.counter(0, 0) + map.counter(1, 0) + map.counter(0, 1) + map.counter(1, 1), 4);

    // Only the centre has to be free: the rest of the square is counted again.
    EXPECT_EQ(map.add_object(Point2<int>(275, 300), 25), 2); // node (11, 20), square reaches (10, 20)
    EXPECT_EQ(map.counter(10, 20), 2);

    map.release_object(7);
    map.release_object(-1);
    map.release_object(0);
    EXPECT_EQ(map.counter(10, 20), 1);
    map.release_object(0);
    EXPECT_EQ(map.counter(10, 20), 1);
    map.release_object(2);
    map.release_object(1);
    for (int x = 0; x < map.size_x(); ++x)
        for (int y = 0; y < map.size_y(); ++y)
            ASSERT_EQ(map.counter(x, y), x == 4 && y == 10 ? 1 : 0);
}

TEST(WayMapGrid, ManyRegistrationsComeAndGoAsAWalkingCrowdMakesThem)
{
    // A crowd that gives its squares back and takes new ones in every frame, some holding theirs for long: each id
    // must give back exactly its own square, whatever was registered and released around it.
    std::mt19937 random(12);
    WayMap map = farm_map();
    struct Held {
        int id;
        Node node;
        int radius;
    };
    std::vector<Held> held;
    std::vector<std::vector<int>> expected(map.size_x(), std::vector<int>(map.size_y(), 0));
    const auto apply = [&](const Held& h, int delta) {
        const int r = h.radius / 25;
        for (int x = std::max(0, h.node.x - r); x <= std::min(map.size_x() - 1, h.node.x + r); ++x)
            for (int y = std::max(0, h.node.y - r); y <= std::min(map.size_y() - 1, h.node.y + r); ++y)
                expected[x][y] += delta;
    };
    int next_id = 0;
    for (int frame = 0; frame < 400; ++frame) {
        // Most of the crowd moves on each frame; about one in eight stays registered.
        for (std::size_t i = 0; i < held.size();) {
            if (random() % 8 == 0) {
                ++i;
                continue;
            }
            map.release_object(held[i].id);
            apply(held[i], -1);
            held[i] = held.back();
            held.pop_back();
        }
        while (held.size() < 300) {
            const Node node(static_cast<int>(random() % map.size_x()), static_cast<int>(random() % map.size_y()));
            const int radius = random() % 5 == 0 ? 25 : 1;
            const int id = map.add_object(map.node_position(node.x, node.y), radius);
            if (id == -1) {
                ASSERT_GT(expected[node.x][node.y], 0) << frame; // refused only on a taken node
                continue;
            }
            ASSERT_EQ(id, next_id++) << frame;
            held.push_back(Held{id, node, radius});
            apply(held.back(), 1);
        }
        map.release_object(next_id + 5); // never handed out
    }
    for (int x = 0; x < map.size_x(); ++x)
        for (int y = 0; y < map.size_y(); ++y)
            ASSERT_EQ(map.counter(x, y), expected[x][y]) << x << "," << y;
    for (const Held& h : held)
        map.release_object(h.id);
    for (const Held& h : held)
        map.release_object(h.id); // a second release finds nothing
    for (int x = 0; x < map.size_x(); ++x)
        for (int y = 0; y < map.size_y(); ++y)
            ASSERT_EQ(map.counter(x, y), 0) << x << "," << y;
}

TEST(WayMapGrid, InitDropsRegistrations)
{
    WayMap map = farm_map();
    ASSERT_EQ(map.add_object(Point2<int>(100, 100), 0), 0);
    map.init(800, 600, 25, 15);
    ASSERT_EQ(map.add_object(Point2<int>(200, 200), 0), 0);
    map.release_object(0);
    EXPECT_TRUE(map.is_free(8, 13));
    EXPECT_TRUE(map.is_free(4, 7)); // the stale node is not released a second time
    EXPECT_EQ(map.counter(4, 7), 0);
}

TEST(WayMapGrid, AreaFreeNeedsTheWholeSquareInsideAndUncovered)
{
    WayMap map = farm_map();
    // r = 25 / 25 = 1 node.
    EXPECT_FALSE(map.is_area_free(0, 5, 25));
    EXPECT_FALSE(map.is_area_free(5, 0, 25));
    EXPECT_FALSE(map.is_area_free(32, 5, 25));
    EXPECT_FALSE(map.is_area_free(5, 40, 25));
    EXPECT_TRUE(map.is_area_free(1, 1, 25));
    EXPECT_TRUE(map.is_area_free(31, 39, 25));
    EXPECT_TRUE(map.is_area_free(0, 0, 24));

    map.occupy(Point2<int>(50, 30), Dimensions2<int>(0, 0)); // node (2, 2)
    EXPECT_FALSE(map.is_area_free(1, 1, 25));
    EXPECT_TRUE(map.is_area_free(4, 4, 25));

    // A negative counter is not free either.
    map.release(Point2<int>(100, 60), Dimensions2<int>(0, 0)); // node (4, 4)
    EXPECT_EQ(map.counter(4, 4), -1);
    EXPECT_FALSE(map.is_free(4, 4));
    EXPECT_FALSE(map.is_area_free(4, 4, 0));
}

TEST(WayMapGrid, EmptyMapAnswersNothing)
{
    WayMap map;
    EXPECT_EQ(map.size_x(), 0);
    EXPECT_EQ(map.add_object(Point2<int>(0, 0), 100), -1);
    EXPECT_FALSE(map.is_free(0, 0));
    EXPECT_FALSE(map.is_area_free(0, 0, 0));
    map.occupy(Point2<int>(0, 0), Dimensions2<int>(10, 10));
    map.release_object(0);
    Path path{Node(3, 3)};
    EXPECT_FALSE(WayMap::find_path(path, map, Node(0, 0), Node(0, 0)));
    EXPECT_TRUE(path.empty());
    Node found(9, 9);
    EXPECT_FALSE(WayMap::nearest_free_node(map, Node(0, 0), 5, found));

    // Far-off points and rectangles neither overflow nor reach outside the map.
    WayMap farm = farm_map();
    const int big = std::numeric_limits<int>::max(), small = std::numeric_limits<int>::min();
    EXPECT_EQ(farm.add_object(Point2<int>(big, small), big), -1);
    EXPECT_GT(farm.node_at(big, small).x, 85000000);
    EXPECT_LT(farm.node_at(big, small).y, -143000000);
    farm.occupy(Point2<int>(small, small), Dimensions2<int>(big, big));
    EXPECT_EQ(farm.counter(0, 0), 1);
    farm.release(Point2<int>(small, small), Dimensions2<int>(big, big));
    farm.occupy(Point2<int>(big, big), Dimensions2<int>(big, big));
    EXPECT_TRUE(farm.is_area_free(16, 20, 375));

    // A node size of 0 makes no nodes rather than dividing by it; nor does a side of more than 65535 nodes, which
    // a registration could not hold. One of 65535 is a map.
    map.init(800, 600, 0, 15);
    EXPECT_EQ(map.size_x(), 0);
    EXPECT_EQ(map.add_object(Point2<int>(0, 0), 10), -1);
    map.init(65535, 0, 1, 1);
    EXPECT_EQ(map.size_x(), 0);
    map.init(0, 65534, 1, 1);
    EXPECT_EQ(map.size_y(), 65535);
    EXPECT_EQ(map.add_object(Point2<int>(0, 65534), 0), 0);
    EXPECT_EQ(map.counter(0, 65534), 1);
    map.release_object(0);
    EXPECT_EQ(map.counter(0, 65534), 0);
}

TEST(WayMapPath, SimpleCases)
{
    WayMap map = picture_map({".#..", "#...", "..#.", "..#."});
    Path path;
    EXPECT_TRUE(WayMap::find_path(path, map, Node(3, 0), Node(3, 0)));
    EXPECT_EQ(text(path), "(3,0)");

    EXPECT_FALSE(WayMap::find_path(path, map, Node(1, 0), Node(3, 3)));
    EXPECT_TRUE(path.empty());
    path.push_back(Node(0, 0));
    EXPECT_FALSE(WayMap::find_path(path, map, Node(3, 3), Node(2, 2)));
    EXPECT_TRUE(path.empty());
    EXPECT_FALSE(WayMap::find_path(path, map, Node(3, 3), Node(4, 0)));

    // Through the diagonal gap between two blocked nodes.
    EXPECT_TRUE(WayMap::find_path(path, map, Node(0, 0), Node(1, 1)));
    EXPECT_EQ(text(path), "(0,0)(1,1)");

    WayMap walled = picture_map({".#.", "##.", "..."});
    EXPECT_FALSE(WayMap::find_path(path, walled, Node(0, 0), Node(2, 2)));
    EXPECT_TRUE(path.empty());
}

TEST(WayMapPath, GoldenPathsShowTheWalkBackPreference)
{
    Path path;
    // West before north at every step back.
    const WayMap one = picture_map({"....", ".#..", "....", "...."});
    ASSERT_TRUE(WayMap::find_path(path, one, Node(0, 0), Node(3, 3)));
    EXPECT_EQ(text(path), "(0,0)(0,1)(1,2)(2,3)(3,3)");

    // Round a wall: south before south-west, south-west before the rest.
    const WayMap two = picture_map({"..#..", "..#..", "..#..", "..#..", "....."});
    ASSERT_TRUE(WayMap::find_path(path, two, Node(0, 0), Node(4, 0)));
    EXPECT_EQ(text(path), "(0,0)(0,1)(0,2)(1,3)(2,4)(3,3)(4,2)(4,1)(4,0)");
}

// Breadth-first distances in steps, -1 where unreachable, computed here without the map's search.
std::vector<std::vector<int>> distances(const WayMap& map, const Node& from)
{
    std::vector<std::vector<int>> d(map.size_x(), std::vector<int>(map.size_y(), -1));
    std::deque<Node> queue{from};
    d[from.x][from.y] = 0;
    while (!queue.empty()) {
        const Node n = queue.front();
        queue.pop_front();
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                const int x = n.x + dx, y = n.y + dy;
                if (map.is_free(x, y) && d[x][y] < 0) {
                    d[x][y] = d[n.x][n.y] + 1;
                    queue.emplace_back(x, y);
                }
            }
    }
    return d;
}

TEST(WayMapPath, RandomGridsGiveShortestChainsOfFreeNeighbours)
{
    std::mt19937 random(55);
    int found_paths = 0;
    for (int round = 0; round < 30; ++round) {
        WayMap map;
        map.init(11, 8, 1, 1);
        for (int x = 0; x < map.size_x(); ++x)
            for (int y = 0; y < map.size_y(); ++y)
                if (random() % 100 < 35)
                    map.occupy(Point2<int>(x, y), Dimensions2<int>(0, 0));
        for (int pair = 0; pair < 10; ++pair) {
            const Node from(random() % map.size_x(), random() % map.size_y());
            const Node to(random() % map.size_x(), random() % map.size_y());
            Path path;
            const bool found = WayMap::find_path(path, map, from, to);
            if (!map.is_free(from) || !map.is_free(to)) {
                EXPECT_FALSE(found);
                continue;
            }
            const int distance = distances(map, from)[to.x][to.y];
            ASSERT_EQ(found, distance >= 0) << round << ": " << text(path);
            if (!found) {
                EXPECT_TRUE(path.empty());
                continue;
            }
            ++found_paths;
            ASSERT_EQ(static_cast<int>(path.size()), distance + 1);
            EXPECT_EQ(path.front(), from);
            EXPECT_EQ(path.back(), to);
            Node previous = path.front();
            for (const Node& n : path) {
                EXPECT_TRUE(map.is_free(n));
                EXPECT_LE(std::abs(n.x - previous.x), 1);
                EXPECT_LE(std::abs(n.y - previous.y), 1);
                previous = n;
            }
        }
    }
    EXPECT_GT(found_paths, 60); // the grids are open enough for the check to mean something
}

// The path a wave over the whole grid gives: from the goal back, always to the first neighbour one step nearer, in
// the order west, north-west, north, north-east, east, south-east, south, south-west.
Path walked_back(const WayMap& map, const Node& from, const Node& to)
{
    const std::vector<std::vector<int>> d = distances(map, from);
    if (!map.is_free(from) || !map.is_free(to) || d[to.x][to.y] < 0)
        return {};
    static constexpr int dx[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    static constexpr int dy[8] = {0, -1, -1, -1, 0, 1, 1, 1};
    Path path{to};
    Node current = to;
    while (!(current == from)) {
        for (int k = 0; k < 8; ++k) {
            const int x = current.x + dx[k], y = current.y + dy[k];
            if (x >= 0 && y >= 0 && x < map.size_x() && y < map.size_y() && d[x][y] == d[current.x][current.y] - 1) {
                current = Node(x, y);
                break;
            }
        }
        path.push_front(current);
    }
    return path;
}

TEST(WayMapPath, SearchesOnOneMapWalkTheWholeWavesPathWhileTheMapChanges)
{
    // One map for every search, as a farm has: the buffers of the searches before (and goals near and far, where a
    // search may stop early) must not change which path is taken, nor may marks made between searches. The wave
    // grows over rows of 64 nodes to a word: grids narrower than a word, of exactly one, and of several words whose
    // paths cross from word to word.
    const struct {
        int width, height, searches; // a node a pixel: width + 1 columns
    } grids[] = {{23, 17, 300}, {63, 8, 150}, {64, 8, 150}, {149, 11, 150}};
    for (const auto& grid : grids) {
        std::mt19937 random(7);
        WayMap map;
        map.init(grid.width, grid.height, 1, 1);
        for (int x = 0; x < map.size_x(); ++x)
            for (int y = 0; y < map.size_y(); ++y)
                if (random() % 100 < 25)
                    map.occupy(Point2<int>(x, y), Dimensions2<int>(0, 0));
        int found_paths = 0;
        for (int search = 0; search < grid.searches; ++search) {
            const Point2<int> block(static_cast<int>(random() % map.size_x()),
                                    static_cast<int>(random() % map.size_y()));
            if (search % 2)
                map.occupy(block, Dimensions2<int>(0, 0));
            else if (map.counter(block.x, block.y) > 0)
                map.release(block, Dimensions2<int>(0, 0));
            const Node from(random() % map.size_x(), random() % map.size_y());
            const Node to = search % 3 ? Node(random() % map.size_x(), random() % map.size_y())
                                       : Node(std::min(from.x + 1, map.size_x() - 1), from.y);
            Path path;
            const bool found = WayMap::find_path(path, map, from, to);
            const Path expected = walked_back(map, from, to);
            ASSERT_EQ(found, !expected.empty()) << map.size_x() << " columns, search " << search;
            ASSERT_EQ(text(path), text(expected)) << map.size_x() << " columns, search " << search;
            found_paths += found ? 1 : 0;
        }
        EXPECT_GT(found_paths, grid.searches / 3) << map.size_x() << " columns";
    }
}

TEST(WayMapPath, GoalAfterGoalFromOneNodeTakesTheWholeWavesPathUntilTheMapChanges)
{
    // A wandering bug tries goal after goal from where it stands: after a goal walled in from it, the next ones are
    // read from the wave that search ran out. Every kind of change (a mark, its release, a registration and its
    // release), made on the path just found and followed by a search for that goal again from the same node, must
    // be seen by that search.
    std::mt19937 random(31);
    WayMap map;
    map.init(19, 13, 1, 1);
    for (int x = 0; x < map.size_x(); ++x)
        for (int y = 0; y < map.size_y(); ++y)
            if (random() % 100 < 25 && !(x == 16 && y == 10))
                map.occupy(Point2<int>(x, y), Dimensions2<int>(0, 0));
    // A pocket no walker reaches: node (16, 10) inside a ring of marks.
    for (int x = 15; x <= 17; ++x)
        for (int y = 9; y <= 11; ++y)
            if (!(x == 16 && y == 10))
                map.occupy(Point2<int>(x, y), Dimensions2<int>(0, 0));
    int found_paths = 0, reused_waves = 0;
    bool ran_out = false;
    for (int walker = 0; walker < 60; ++walker) {
        const Node from(random() % map.size_x(), random() % map.size_y());
        if (!map.is_free(from))
            continue;
        ran_out = false;
        Path probe_path;
        Node probe;
        int registration = -1;
        Point2<int> marked;
        // Four changes, each followed by a batch of searches.
        for (int change = 0; change < 5; ++change) {
            std::vector<Node> goals;
            if (!probe_path.empty())
                goals.push_back(probe);
            for (int k = 0; k < 6; ++k)
                goals.emplace_back(random() % map.size_x(), random() % map.size_y());
            // Last a goal walled in from the walker, so that the next search may read its wave.
            goals.emplace_back(16, 10);
            for (const Node& to : goals) {
                Path path;
                reused_waves += ran_out ? 1 : 0;
                const bool found = WayMap::find_path(path, map, from, to);
                const Path expected = walked_back(map, from, to);
                ASSERT_EQ(found, !expected.empty()) << walker << "/" << change;
                ASSERT_EQ(text(path), text(expected)) << walker << "/" << change;
                found_paths += found ? 1 : 0;
                ran_out = !found && map.is_free(to);
                if (found && path.size() >= 3 && (change % 2 == 0 || probe_path.empty())) {
                    probe = to;
                    probe_path = path;
                }
            }
            if (probe_path.empty())
                break;
            // A node in the middle of the probe's path: blocked, the probe's path must go round it.
            const Node middle = *std::next(probe_path.begin(), static_cast<long>(probe_path.size() / 2));
            switch (change) {
            case 0:
                marked = Point2<int>(middle.x, middle.y);
                map.occupy(marked, Dimensions2<int>(0, 0));
                break;
            case 1:
                map.release(marked, Dimensions2<int>(0, 0));
                break;
            case 2:
                registration = map.add_object(Point2<int>(middle.x, middle.y), 0);
                break;
            case 3:
                map.release_object(registration);
                break;
            default:
                break;
            }
        }
    }
    EXPECT_GT(found_paths, 200);
    EXPECT_GT(reused_waves, 40); // enough searches after a run-out wave for its reuse to be seen
}

TEST(WayMapNearest, RayOrder)
{
    WayMap map;
    map.init(10, 10, 1, 1);
    Node found;
    ASSERT_TRUE(WayMap::nearest_free_node(map, Node(5, 5), 0, found));
    EXPECT_EQ(found, Node(5, 5));

    // Block the start and open the rays one by one from the back of the order.
    const std::vector<Node> order = {Node(5, 7), Node(3, 5), Node(7, 5), Node(5, 3),
                                     Node(3, 7), Node(7, 7), Node(3, 3), Node(7, 3)};
    map.occupy(Point2<int>(0, 0), Dimensions2<int>(10, 10));
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        map.release(Point2<int>(it->x, it->y), Dimensions2<int>(0, 0));
        ASSERT_TRUE(WayMap::nearest_free_node(map, Node(5, 5), 2, found));
        EXPECT_EQ(found, *it);
    }
    // Nodes between the rays are never answered.
    map.occupy(Point2<int>(0, 0), Dimensions2<int>(10, 10));
    map.release(Point2<int>(6, 7), Dimensions2<int>(0, 0));
    EXPECT_FALSE(WayMap::nearest_free_node(map, Node(5, 5), 3, found));
    EXPECT_FALSE(WayMap::nearest_free_node(map, Node(5, 5), 0, found));
    EXPECT_FALSE(WayMap::nearest_free_node(map, Node(5, 5), -1, found));
    map.release(Point2<int>(5, 5), Dimensions2<int>(0, 0));
    EXPECT_FALSE(WayMap::nearest_free_node(map, Node(5, 5), -1, found));
    // A huge distance on a full map ends.
    map.occupy(Point2<int>(5, 5), Dimensions2<int>(0, 0));
    EXPECT_FALSE(WayMap::nearest_free_node(map, Node(5, 5), 2000000000, found));
}

// Little-endian 32-bit values as bytes.
TEST(WayMapLegacy, RecordsAreReadAndDropped)
{
    const std::string sizes = i32s({3, 25, 15, 33, 41});
    const std::string registry = i32s({2, 0, 1, 4, 5, 1, -2, 2, 6, 7, 6, 8});
    const std::string version0 = i32s({0, -2, 2, 3, 1, 2, 3, -2, 1, 9}) + sizes + registry;
    const std::string version1 = i32s({1}) + sizes + registry;
    for (const std::string& bytes : {version0, version1}) {
        std::stringbuf buffer(bytes + "tail");
        oxlin::io::IStream stream(&buffer);
        WayMap map;
        map.init(100, 100, 10, 10);
        map.load(stream);
        EXPECT_TRUE(stream.good());
        EXPECT_EQ(stream.tell(), static_cast<std::int64_t>(bytes.size()));
        EXPECT_EQ(map.size_x(), 11); // the record does not replace the grid
    }
}

TEST(WayMapLegacy, HostileEntryCountFailsTheStream)
{
    const std::string bytes = i32s({1, 3, 25, 15, 33, 41, 4000000000, 0, 1, 4, 5});
    {
        std::stringbuf buffer(bytes);
        oxlin::io::IStream stream(&buffer);
        WayMap map;
        map.load(stream);
        EXPECT_TRUE(stream.failed());
    }
    std::stringbuf buffer(bytes);
    oxlin::io::IStream stream(&buffer);
    stream.exceptions(oxlin::io::state_failed);
    WayMap map;
    EXPECT_THROW(map.load(stream), oxlin::io::Failure);
}

} // namespace
