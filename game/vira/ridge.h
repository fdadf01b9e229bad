#pragma once
// A ridge: a bed of the farm field on which one plant grows. It has a rectangle, a picture (an obstacle whose
// rectangle blocks walkers while the ridge stands on the field), the plant, and the property path under which its
// layout is kept.
//
// The layout (position, size, picture and picture offset) follows the property tree: binding makes the ridge's
// entry for the layout editor and binds the four properties to the ridge, so every later change of them moves the
// ridge at once and, while it is installed, gives the old rectangle back to the walkable grid and marks the new one.
// `position` is the rectangle's centre; the properties and the picture keep the top-left corner.
#include <cstdint>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "oxlin/utils/math.h"

namespace oxlin::io {
class IStream;
class OStream;
} // namespace oxlin::io

namespace oxlin::brackenfold {

class Obstacle;
class RidgeRectangleHolder;
class Vegetation;
class Vira;

class Ridge {
public:
    // Empty, for loading.
    Ridge();
    // Not yet bound: no farm, no plant, not installed, no layout entry.
    Ridge(const math::Point2<int>& position, const math::Dimensions2<int>& dimensions,
          const boost::shared_ptr<Obstacle>& picture, const std::string& path);
    ~Ridge();
    Ridge(const Ridge&) = delete;
    Ridge& operator=(const Ridge&) = delete;

    // Binds the layout properties at `path` to the ridge, on the farm's grid and under its location's name.
    void bind_properties(Vira* vira);

    Vira* vira() const { return vira_; }
    // The centre of the rectangle.
    const math::Point2<int>& position() const { return position_; }
    const math::Dimensions2<int>& dimensions() const { return dimensions_; }
    const boost::shared_ptr<Obstacle>& obstacle() const { return picture_; }
    const boost::shared_ptr<Vegetation>& vegetation() const { return vegetation_; }
    const std::string& path() const { return path_; }
    bool installed() const { return installed_; }
    RidgeRectangleHolder* holder() const { return holder_.get(); }

    // Only the flag: the caller marks or unmarks the picture's rectangle.
    void set_installed(bool installed) { installed_ = installed; }
    // The ridge now carries the plant (the caller tells the plant its ridge).
    void set_vegetation(const boost::shared_ptr<Vegetation>& vegetation) { vegetation_ = vegetation; }
    // Marks the plant removed (the next purge drops it from the inventory) and drops the ridge's hold on it.
    void clear_vegetation();

    // The updaters of the "position" (top-left corner) and "dimensions" properties.
    void set_position(const math::Point2<int>& top_left);
    void set_dimensions(const math::Dimensions2<int>& dimensions);

    // The record: i32 version 0, centre, dimensions, installed byte, path, the plant as an object reference, the
    // picture's record in place.
    void save(io::OStream& stream) const;
    void load(io::IStream& stream);

private:
    math::Point2<int> top_left() const;
    void mark_picture(int delta);

    Vira* vira_ = nullptr;
    math::Point2<int> position_;
    math::Dimensions2<int> dimensions_;
    boost::shared_ptr<Obstacle> picture_;
    boost::shared_ptr<Vegetation> vegetation_;
    std::string path_;
    bool installed_ = false;
    // Whether position_ holds the centre (after binding or loading) rather than the corner it was made with.
    bool position_is_centre_ = false;
    std::unique_ptr<RidgeRectangleHolder> holder_;
};

} // namespace oxlin::brackenfold
