/*
 * Places, draws and saves a product that moves with a drop animation until the animation finishes.
 * follow_controller copies the animation's point, and both depth and draw call it first, so no
 * separate update step is needed. An empty controller_ is what marks the product as landed; the
 * pointer is saved along with the position.
 */
#include "game/vira/flying_product.h"

#include "appframework/image/graphics.h"
#include "appframework/image/image.h"
#include "game/items/product.h"
#include "game/vira/vegetation.h"
#include "game/vira/controllers.h"
#include "oxlin/io/boost_registry.h"
#include "oxlin/io/stream.h"

namespace oxlin::brackenfold {

FlyingProduct::FlyingProduct() = default;

FlyingProduct::FlyingProduct(std::int32_t way_map_id, const boost::shared_ptr<DropProductController>& controller,
                             const boost::shared_ptr<Product>& product, const Vegetation* source)
    : controller_(controller), product_(product), way_map_id_(way_map_id)
{
    // Without a source the plant copy stays null, as it does if the clone is not a Vegetation.
    if (source)
        source_vegetation_ = boost::dynamic_pointer_cast<Vegetation>(source->clone());
}

void FlyingProduct::follow_controller()
{
    if (!controller_)
        return;
    // The point is taken before the animation is released, so its final point remains as the
    // landing place.
    position_ = controller_->position();
    if (controller_->is_finished())
        controller_.reset();
}

std::int32_t FlyingProduct::depth() const
{
    // Depth and drawing both see the animation's latest point.
    const_cast<FlyingProduct*>(this)->follow_controller();
    // Stays 0 without a product or picture, which makes the depth the position's y. A picture 41
    // high at y 100 gives 41 / 2 = 20, so 120.
    int half_height = 0;
    if (product_)
        if (const auto picture = product_->image(product_->name()))
            half_height = picture->GetHeight() / 2;
    return static_cast<std::int32_t>(position_.y + static_cast<float>(half_height));
}

void FlyingProduct::draw(Kite::Graphics* graphics)
{
    follow_controller();
    if (!product_ || !graphics)
        return;
    const auto picture = product_->image(product_->name());
    if (!picture)
        return;
    // The position is the picture's centre, while drawing starts at its top left corner. The
    // halves are whole numbers: 41 by 30 at (100, 100) is drawn from (80, 85).
    graphics->DrawImageF(picture.get(), position_.x - static_cast<float>(picture->GetWidth() / 2),
                         position_.y - static_cast<float>(picture->GetHeight() / 2));
}

void FlyingProduct::save(io::OStream& stream) const
{
    stream.write_pod(std::int32_t{0});
    io::write_shared_ptr(stream, controller_);
    io::write_shared_ptr(stream, source_vegetation_);
    io::write_shared_ptr(stream, product_);
    stream.write_pod(position_.x).write_pod(position_.y);
    stream.write_pod(way_map_id_);
}

void FlyingProduct::load(io::IStream& stream)
{
    // Read only to move past it; the three references must then follow in the order save wrote
    // them.
    stream.read_pod<std::int32_t>();
    io::read_shared_ptr(stream, controller_);
    io::read_shared_ptr(stream, source_vegetation_);
    io::read_shared_ptr(stream, product_);
    io::read_coordinate(stream, position_.x);
    io::read_coordinate(stream, position_.y);
    stream.read_pod(way_map_id_);
}

} // namespace oxlin::brackenfold
