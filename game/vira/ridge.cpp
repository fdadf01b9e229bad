#include "game/vira/ridge.h"

#include "game/vira/vegetation.h"
#include "game/items/farm_game.h"
#include "game/vira/obstacle.h"
#include "game/vira/ridge_rectangle_holder.h"
#include "game/vira/vira.h"
#include "oxlin/io/boost_registry.h"
#include "oxlin/io/stream.h"
#include "kite_base/properties/value_updater.h"

namespace oxlin::brackenfold {

namespace {

math::Vector2<int> half(const math::Dimensions2<int>& d) { return math::Vector2<int>(d.width / 2, d.height / 2); }

} // namespace

Ridge::Ridge() : picture_(boost::shared_ptr<Obstacle>(new Obstacle())) {}

Ridge::Ridge(const math::Point2<int>& position, const math::Dimensions2<int>& dimensions,
             const boost::shared_ptr<Obstacle>& picture, const std::string& path)
    : position_(position), dimensions_(dimensions), picture_(picture), path_(path)
{
    if (!picture_)
        picture_.reset(new Obstacle());
}

Ridge::~Ridge()
{
    // A plant that outlives its ridge (held elsewhere) must not point at it.
    if (vegetation_ && vegetation_->ridge() == this)
        vegetation_->set_ridge(nullptr);
}

math::Point2<int> Ridge::top_left() const { return position_ - half(dimensions_); }

void Ridge::bind_properties(Vira* vira)
{
    vira_ = vira;
    // A ridge bound or loaded before holds its centre: a missing "position" is offered as its top-left corner, so
    // the ridge does not drift by half its size at every load.
    const math::Point2<int> corner = position_is_centre_ ? top_left() : position_;
    holder_.reset();
    holder_ = std::make_unique<RidgeRectangleHolder>(path_, corner, dimensions_, vira ? vira->name() : std::string());

    using properties::make_property_value_updater;
    holder_->get_position(
        "position", corner,
        make_property_value_updater<const math::Point2<int>&>([this](const math::Point2<int>& p) { set_position(p); }));
    holder_->get_dimensions("dimensions", dimensions_,
                            make_property_value_updater<const math::Dimensions2<int>&>(
                                [this](const math::Dimensions2<int>& d) { set_dimensions(d); }));
    const boost::shared_ptr<Obstacle> picture = picture_;
    holder_->get_string("image", picture->name(),
                        make_property_value_updater<const std::string&>(
                            [picture](const std::string& name) { picture->set_image(name); }));
    holder_->get_position("image_offset", math::Point2<int>(0, 0),
                          make_property_value_updater<const math::Point2<int>&>(
                              [picture](const math::Point2<int>& offset) { picture->set_image_offset(offset); }));
}

void Ridge::mark_picture(int delta)
{
    if (!installed_ || !vira_)
        return;
    if (delta > 0)
        vira_->way_map().occupy(picture_->position(), picture_->dimensions());
    else
        vira_->way_map().release(picture_->position(), picture_->dimensions());
}

void Ridge::set_position(const math::Point2<int>& p)
{
    position_ = p + half(dimensions_);
    position_is_centre_ = true;
    mark_picture(-1);
    picture_->set_position(p);
    mark_picture(+1);
}

void Ridge::set_dimensions(const math::Dimensions2<int>& d)
{
    const math::Point2<int> corner = position_is_centre_ ? top_left() : position_;
    dimensions_ = d;
    position_ = corner + half(d);
    position_is_centre_ = true;
    mark_picture(-1);
    picture_->set_dimensions(d);
    mark_picture(+1);
}

void Ridge::clear_vegetation()
{
    if (!vegetation_)
        return;
    vegetation_->mark_removed();
    // A plant taken away is no longer the tutorial's plant; held by nothing else it goes right here.
    if (vira_ && vira_->farm_game() && vira_->farm_game()->tutorial_vegetation() == vegetation_.get())
        vira_->farm_game()->set_tutorial_vegetation(nullptr);
    // The plant stands on no ridge any more; it must not keep a pointer to this one.
    if (vegetation_->ridge() == this)
        vegetation_->set_ridge(nullptr);
    vegetation_.reset();
}

void Ridge::save(io::OStream& stream) const
{
    stream.write_pod(std::int32_t{0});
    stream.write_pod(std::int32_t{position_.x}).write_pod(std::int32_t{position_.y});
    stream.write_pod(std::int32_t{dimensions_.width}).write_pod(std::int32_t{dimensions_.height});
    stream.write_pod(installed_);
    io::write_chars(stream, path_);
    io::write_shared_ptr(stream, vegetation_);
    picture_->save(stream);
}

void Ridge::load(io::IStream& stream)
{
    stream.read_pod<std::int32_t>(); // every version so far has the same fields
    stream.read_pod(position_.x).read_pod(position_.y);
    stream.read_pod(dimensions_.width).read_pod(dimensions_.height);
    stream.read_pod(installed_);
    io::read_string(stream, path_);
    io::read_shared_ptr(stream, vegetation_);
    // A loaded plant stands on this ridge again.
    if (vegetation_)
        vegetation_->set_ridge(this);
    picture_.reset(new Obstacle());
    picture_->load(stream);
    position_is_centre_ = true;
}

} // namespace oxlin::brackenfold
