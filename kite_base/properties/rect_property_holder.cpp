/*
 * Reads and writes a rectangle kept as two text properties of a node, "position" and "dimensions".
 * Construction announces the holder to the layout editor, if one is active, and then reads both
 * properties with their defaults; destruction withdraws it. Nothing is cached here: position() and
 * dimensions() parse the text on each call, so they follow changes made elsewhere.
 */
#include "kite_base/properties/rect_property_holder.h"

#include "kite_base/properties/rect_holder_registry.h"

namespace oxlin::kite {

namespace {

const math::Point2<int> default_position(0, 0);
const math::Dimensions2<int> default_dimensions(50, 50);

math::Dimensions2<int> at_least_one(const math::Dimensions2<int>& d)
{
    // Each side is judged alone: 0 by 30 becomes 50 by 30. Only defaults given to the constructors
    // pass through here; set_dimensions writes its numbers as they are.
    return math::Dimensions2<int>(d.width < 1 ? 50 : d.width, d.height < 1 ? 50 : d.height);
}

// The first two numbers of the property's run; zeros when the node has no such property or it holds fewer.
template <class T>
T read_pair(properties::Properties* node, const char* name)
{
    properties::Property* property = node ? node->property(name) : nullptr;
    if (!property)
        return T();
    const std::vector<int> n = properties::read_number_run(property->value());
    return n.size() < 2 ? T() : T(n[0], n[1]);
}

} // namespace

RectanglePropertyHolder::RectanglePropertyHolder(const std::string& path, bool common)
    : RectanglePropertyHolderBase(path, common)
{
    register_rectangle(default_position, default_dimensions);
}

RectanglePropertyHolder::RectanglePropertyHolder(const std::string& path, const math::Point2<int>& position,
                                                 const math::Dimensions2<int>& dimensions, bool common)
    : RectanglePropertyHolderBase(path, common)
{
    register_rectangle(position, at_least_one(dimensions));
}

RectanglePropertyHolder::RectanglePropertyHolder(const std::string& path, const std::string& manager_id)
    : RectanglePropertyHolderBase(path, manager_id)
{
    register_rectangle(default_position, default_dimensions);
}

RectanglePropertyHolder::RectanglePropertyHolder(const std::string& path, const math::Point2<int>& position,
                                                 const math::Dimensions2<int>& dimensions,
                                                 const std::string& manager_id)
    : RectanglePropertyHolderBase(path, manager_id)
{
    register_rectangle(position, at_least_one(dimensions));
}

RectanglePropertyHolder::~RectanglePropertyHolder()
{
    // The editor active now may not be the one this holder was added to, so remove_holder has to
    // accept a holder it does not know.
    if (RectangleHolderRegistry* editor = rectangle_holder_registry())
        editor->remove_holder(this);
}

void RectanglePropertyHolder::register_rectangle(const math::Point2<int>& position,
                                                 const math::Dimensions2<int>& dimensions)
{
    // The holder is announced while its constructor runs, before the two properties are read, so
    // the editor must not count on them or on overrides of a derived class yet.
    if (RectangleHolderRegistry* editor = rectangle_holder_registry())
        editor->add_holder(this);
    get_position("position", position);
    get_dimensions("dimensions", dimensions);
}

math::Point2<int> RectanglePropertyHolder::position() { return read_pair<math::Point2<int>>(properties(), "position"); }

math::Dimensions2<int> RectanglePropertyHolder::dimensions()
{
    return read_pair<math::Dimensions2<int>>(properties(), "dimensions");
}

void RectanglePropertyHolder::write_pair(const char* name, int a, int b)
{
    properties::Properties* node = properties();
    if (!node)
        return;
    const std::string text = properties::pair_to_text(a, b);
    // The lookup includes inherited properties, so a move can rewrite the text in a linked node
    // and shift other holders that read it from there.
    if (properties::Property* property = node->property(name))
        property->set_value(text);
    else
        get_string(name, text); // removed meanwhile: made again with the new value
}

void RectanglePropertyHolder::set_position(const math::Point2<int>& position)
{
    write_pair("position", position.x, position.y);
}

void RectanglePropertyHolder::set_dimensions(const math::Dimensions2<int>& dimensions)
{
    write_pair("dimensions", dimensions.width, dimensions.height);
}

} // namespace oxlin::kite
