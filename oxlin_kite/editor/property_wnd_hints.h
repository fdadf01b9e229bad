#pragma once
// Editor hints that the program keeps for the external property window beside the property views and the value
// selecters: a style table and an information holder. Both are process-wide and made at start-up only when the
// developers' tools are enabled; the program itself adds nothing to them, it only hands them to the window.
#include <list>
#include <map>
#include <memory>
#include <string>

#include "oxlin_kite/editor/property_wnd_interface.h"

namespace Kite {
class MemoryImage;
}

namespace oxlin::properties {

class PropertyWndStyleHolder {
public:
    using StyleValue = prop_wnd::StyleValue;

    void set_style(const std::string& name, const StyleValue& value) { styles_[name] = value; }
    void set_sub_style(const std::string& name, const std::string& sub_name, const StyleValue& value)
    {
        sub_styles_[name][sub_name] = value;
    }
    // Null when none is stored.
    const StyleValue* style(const std::string& name) const;
    const StyleValue* sub_style(const std::string& name, const std::string& sub_name) const;

private:
    std::map<std::string, StyleValue> styles_;
    std::map<std::string, std::map<std::string, StyleValue>> sub_styles_;
};

// Null until created; a second creation keeps the first.
PropertyWndStyleHolder* property_wnd_style_holder();
void create_property_wnd_style_holder();
void release_property_wnd_style_holder();

// What the window shows beside the trees; its contents are the window's business.
class PropertyWndInfoHolder {
public:
    PropertyWndInfoHolder();
    ~PropertyWndInfoHolder();

    std::map<std::string, std::list<std::string>>& lists() { return lists_; }
    const std::shared_ptr<Kite::MemoryImage>& image() const { return image_; }

private:
    std::map<std::string, std::list<std::string>> lists_;
    std::shared_ptr<Kite::MemoryImage> image_;
};

// Makes the holder only while there is none: a second call keeps the first.
void create_property_wnd_info_holder();
// Null when none was made or after the release.
PropertyWndInfoHolder* property_wnd_info_holder();
// Empties the pointer first, then destroys the holder it held; nothing with none.
void release_property_wnd_info_holder();

} // namespace oxlin::properties
