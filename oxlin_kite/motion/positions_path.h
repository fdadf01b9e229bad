#pragma once
// Polylines of integer points and the mover that walks them at a speed. The farm flies dropped products and quest
// items along two-point paths; a path can also be read from the coloured pixels of an image (in colour order),
// transformed, tested against a rectangle and stored in an object stream.
#include <cstdint>
#include <memory>
#include <vector>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include "oxlin/utils/math.h"

namespace Kite {
class Image;
}

namespace oxlin::io {
class IStream;
class OStream;
} // namespace oxlin::io

namespace oxlin::kite {

class PositionsPath {
public:
    // One coloured pixel collected while a path is read from an image.
    struct PixelPoint {
        std::uint32_t color;
        int x;
        int y;
    };
    using Predicate = boost::function<bool(const PixelPoint&, const PixelPoint&)>;

    PositionsPath();
    explicit PositionsPath(Kite::Image* image);
    PositionsPath(Kite::Image* image, const Predicate& predicate);
    PositionsPath(const PositionsPath& other);
    PositionsPath& operator=(const PositionsPath& other);
    ~PositionsPath();

    // Throws std::runtime_error for an index not below the size.
    const math::Point2<int>& position(unsigned index) const;
    int size() const;
    bool is_empty() const;
    void add_position(const math::Point2<int>& point);
    void add_positions(const math::Point2<int>* points, int count);
    void add_first_position(const math::Point2<int>& point);
    void clear();

    // The image's non-zero pixels, ordered by the predicate (ascending colour by default); a null image changes
    // nothing.
    void build_from_image(Kite::Image* image);
    void build_from_image(const boost::shared_ptr<Kite::Image>& image);
    void build_from_image(Kite::Image* image, const Predicate& predicate);

    // Both ends of the rectangle count as inside.
    bool is_inside(const math::Point2<int>& corner, const math::Dimensions2<int>& size) const;
    void translate(const math::Vector2<int>& offset);
    void rotate(float angle, const math::Point2<int>& centre);
    void scale(float x_factor, float y_factor, const math::Point2<int>& centre);
    // Across the width or height of the image the path was read from (0 for other paths).
    void mirror_horizontally();
    void mirror_vertically();

    void save(io::OStream& stream) const;
    void load(io::IStream& stream);

    int width() const;
    int height() const;

private:
    struct Data;
    std::unique_ptr<Data> data_;
};

class PositionsPathMover {
public:
    // The path must outlive the mover.
    explicit PositionsPathMover(PositionsPath& path);
    ~PositionsPathMover();
    PositionsPathMover(const PositionsPathMover&) = delete;
    PositionsPathMover& operator=(const PositionsPathMover&) = delete;

    void set_speed(float units_per_second);
    float speed() const;
    // Restarts from the first point, or from the last one when reversed; throws on an empty path.
    void start(bool reversed);
    void update(float dt);
    const float* current_position() const;
    bool is_finished() const;
    void finish();
    // Travelled over total length; 1 for a path of no length.
    float progress() const;
    void set_loop(bool loop);
    bool is_reversed() const;
    int next_index() const;

private:
    struct State;
    bool set_up_segment();
    // Places the mover on its segment and returns the time left over past its end.
    float place_on_segment();

    PositionsPath& path_;
    std::unique_ptr<State> state_;
};

} // namespace oxlin::kite
