/*
 * Holds the default answers of the word-list selecters and the registry that finds a selecter by
 * path, then by name. The registry must be created before use, as its accessor gives null until
 * then.
 */
#include "oxlin_kite/editor/value_selecters.h"

namespace oxlin::properties {

void PropertyValueSelecter::attach(void*, const char*, const char*) {}

bool StringListPropertyValueSelecter::is_editable() { return false; }
bool StringListPropertyValueSelecter::is_sorted() { return false; }
bool StringListPropertyValueSelecter::is_multiple() { return false; }
bool StringListPropertyValueSelecter::is_closed() { return true; }

} // namespace oxlin::properties

namespace oxlin::kite {

namespace {
std::unique_ptr<PropertyValueSelecters> registry;
} // namespace

void PropertyValueSelecters::set_selecter(const std::string& path, const std::string& name,
                                          const PropertyValueSelecterPtr& selecter)
{
    selecters_[path][name] = selecter;
}

// Looks up without adding entries. The returned shared pointer keeps the selecter alive even if
// the registry replaces or clears it.
PropertyValueSelecterPtr PropertyValueSelecters::selecter(const std::string& path, const std::string& name) const
{
    const auto at = selecters_.find(path);
    if (at == selecters_.end())
        return nullptr;
    const auto named = at->second.find(name);
    return named == at->second.end() ? nullptr : named->second;
}

PropertyValueSelecters* property_value_selecters() { return registry.get(); }

// Unlike the holders' create functions, this one starts again with an empty registry, so pointers
// from property_value_selecters() must be fetched anew.
void create_property_value_selecters() { registry = std::make_unique<PropertyValueSelecters>(); }

void destroy_property_value_selecters() { registry.reset(); }

} // namespace oxlin::kite
