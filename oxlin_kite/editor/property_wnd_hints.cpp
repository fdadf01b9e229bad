/*
 * Keeps the two process-wide holders, each in a function-local static that is built on first use.
 * The create functions fill a slot only while it is empty, the accessors lend a raw pointer that
 * the slot still owns, and the release functions empty it, after which creation can start afresh.
 * Pointers lent earlier dangle once their holder is released.
 */
#include "oxlin_kite/editor/property_wnd_hints.h"

#include "appframework/image/memory_image.h"

namespace oxlin::properties {

namespace {

std::unique_ptr<PropertyWndStyleHolder>& style_holder()
{
    static std::unique_ptr<PropertyWndStyleHolder> holder;
    return holder;
}

// A holder still present when the process ends is freed with this owner.
struct InfoHolderSlot {
    ~InfoHolderSlot() { delete holder; }
    PropertyWndInfoHolder* holder = nullptr;
};

InfoHolderSlot& info_slot()
{
    static InfoHolderSlot slot;
    return slot;
}

} // namespace

const PropertyWndStyleHolder::StyleValue* PropertyWndStyleHolder::style(const std::string& name) const
{
    // The result points into the map, so a later set_style for the same name changes the text the
    // caller sees.
    const auto at = styles_.find(name);
    return at == styles_.end() ? nullptr : &at->second;
}

const PropertyWndStyleHolder::StyleValue* PropertyWndStyleHolder::sub_style(const std::string& name,
                                                                            const std::string& sub_name) const
{
    const auto at = sub_styles_.find(name);
    if (at == sub_styles_.end())
        return nullptr;
    // An unknown name and an unknown sub-name both end in null; find, unlike operator[], adds no
    // entry on a miss.
    const auto sub = at->second.find(sub_name);
    return sub == at->second.end() ? nullptr : &sub->second;
}

PropertyWndStyleHolder* property_wnd_style_holder() { return style_holder().get(); }

void create_property_wnd_style_holder()
{
    if (!style_holder())
        style_holder() = std::make_unique<PropertyWndStyleHolder>();
}

void release_property_wnd_style_holder() { style_holder().reset(); }

// The image exists from the start, so image() is not null, and a copied pointer can outlive the
// holder.
PropertyWndInfoHolder::PropertyWndInfoHolder() : image_(std::make_shared<Kite::MemoryImage>()) {}

PropertyWndInfoHolder::~PropertyWndInfoHolder() = default;

void create_property_wnd_info_holder()
{
    if (!info_slot().holder)
        info_slot().holder = new PropertyWndInfoHolder();
}

PropertyWndInfoHolder* property_wnd_info_holder() { return info_slot().holder; }

void release_property_wnd_info_holder()
{
    // Anything the holder's destruction reaches sees the pointer already empty.
    PropertyWndInfoHolder* held = info_slot().holder;
    info_slot().holder = nullptr;
    delete held;
}

} // namespace oxlin::properties
